// File downloads of the web control: one question each, offered in the user's download
// folder; the download window follows a download to its end; a cancelled or failed one, and
// one still running when the program ends, leaves no file behind.
#include "WebBrowserTestSupport.h"

#include "platform/Shell.h"
#include "shell/CHILDWIN.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

using namespace platform;
using webtest::waitUntil;

namespace {

// A child run of the full-disk case gets a private mount namespace with a small tmpfs on its
// download folder, made here while the process has one thread only: nothing shows outside
// the child, and it ends with it. 1 = mounted, -1 = not permitted here, 0 = not asked.
const char* const kFullDiskDir = "TARVOLO_TEST_FULL_DISK_DIR";
const int g_fullDisk = [] {
  const char* dir = ::getenv(kFullDiskDir);
  if (!dir || !*dir)
    return 0;
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
    return -1;
  return 1;
}();

const char* const kChildDir = "TARVOLO_TEST_CHILD_DIR";
const char* const kNoMount = "private mount not permitted";

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

QWidget* downloadsWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("downloadsWindow"))
      return w;
  return nullptr;
}

// The window's rows, one per download of the run, the oldest first.
QList<QWidget*> rows() {
  QWidget* window = downloadsWindow();
  return window ? window->findChildren<QWidget*>(QStringLiteral("download")) : QList<QWidget*>();
}

QString rowText(QWidget* row, const char* label) {
  auto* l = row ? row->findChild<QLabel*>(QLatin1String(label)) : nullptr;
  return l ? l->text() : QString();
}

QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// A home of its own, so the download location is a temporary folder.
struct DownloadHome {
  explicit DownloadHome(bool withDownloadFolder) {
    home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    if (withDownloadFolder) {
      folder = home + QStringLiteral("/Fetched");
      QDir().mkpath(folder);
      QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
      dirs.open(QIODevice::WriteOnly);
      dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    } else {
      folder = home; // no Downloads folder: the home folder is offered
    }
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  }
  QTemporaryDir dir;
  QString home;
  QString folder;
};

// Runs the current test again in a child process with the given variables; its output.
QString runThisTestInAChild(const QProcessEnvironment& extra, int* exitCode) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(extra);
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
  if (!child.waitForFinished(150000)) {
    child.kill();
    child.waitForFinished();
  }
  *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  return QString::fromLocal8Bit(child.readAll());
}

class Downloads : public webtest::BrowserTest {
protected:
  void SetUp() override {
    webtest::BrowserTest::SetUp();
    setShellHooks({});
  }
  void TearDown() override {
    setShellHooks({});
    webtest::BrowserTest::TearDown();
  }
  // Downloads every file into `path`, counting the questions.
  void saveInto(const QString& path) {
    TWebBrowser::DialogHooks hooks;
    hooks.saveFileName = [this, path](const QString& s) {
      ++asked;
      suggested = s;
      return path;
    };
    TWebBrowser::setDialogHooks(hooks);
  }
  // Starts a download; its row in the download window once it shows.
  QWidget* download(const QString& path) {
    const qsizetype before = rows().size();
    browser->Navigate(server.url(path));
    waitUntil([&] { return rows().size() > before; });
    return rows().value(before);
  }
  // Waits until the download of `row` has ended; its state text.
  static QString waitForEnd(QWidget* row) {
    QString state;
    waitUntil([&] {
      state = rowText(row, "state");
      return state.startsWith(QLatin1String("Download "));
    });
    return state;
  }
  int asked = 0;
  QString suggested;
};

} // namespace

TEST_F(Downloads, AsksOnceOfferingTheDownloadFolderAndTheServersName) {
  for (const bool withFolder : {true, false}) {
    SCOPED_TRACE(withFolder ? "download folder" : "no download folder");
    DownloadHome home(withFolder);
    const QString expected = QDir(home.folder).filePath(QStringLiteral("report.bin"));
    TWebBrowser::DialogHooks hooks;
    asked = 0;
    hooks.saveFileName = [&](const QString& s) {
      ++asked;
      suggested = s;
      return s; // the user just presses Save
    };
    TWebBrowser::setDialogHooks(hooks);
    const int hits = server.hits(QStringLiteral("/download"));
    rec->clear();
    QWidget* row = download(QStringLiteral("/download"));
    ASSERT_TRUE(row);
    EXPECT_EQ(waitForEnd(row), QStringLiteral("Download complete."));
    EXPECT_EQ(suggested, expected);
    EXPECT_EQ(QFileInfo(expected).size(), 64 * 1024);
    waitUntil([] { return false; }, 1000); // room for a second request, were one to come
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.hits(QStringLiteral("/download")), hits + 1);
    EXPECT_EQ(filesIn(home.folder), QStringList{QStringLiteral("report.bin")});
    // The load that became the download has ended for the window too.
    EXPECT_TRUE(waitUntil([&] { return !browser->Busy() && rec->completes == rec->begins && rec->begins > 0; }));
  }
}

TEST_F(Downloads, WindowFollowsALargeDownloadToItsEnd) {
  const QString name = QStringLiteral("<b>large &amp; copy.bin"); // a name the user chose, shown as typed
  const QString target = tmp.filePath(name);
  saveInto(target);
  QString opened;
  ShellHooks shell;
  shell.open = [&](const QString& t) {
    opened = t;
    return true;
  };
  setShellHooks(shell);
  QWidget* row = download(QStringLiteral("/download-large"));
  ASSERT_TRUE(row);
  const qint64 size = 4 * 1024 * 1024;
  QSet<QString> running;
  QString state;
  bool modal = false;
  ASSERT_TRUE(waitUntil([&] {
    state = rowText(row, "state");
    if (!state.startsWith(QLatin1String("Download ")))
      running << rowText(row, "figures");
    modal = modal || QApplication::activeModalWidget() != nullptr || (downloadsWindow() && downloadsWindow()->isModal());
    return state.startsWith(QLatin1String("Download "));
  }));
  EXPECT_EQ(state, QStringLiteral("Download complete."));
  EXPECT_EQ(rowText(row, "fileName"), name);
  EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("fileName"))->textFormat(), Qt::PlainText);
  EXPECT_EQ(rowText(row, "figures"), QStringLiteral("%1 of %1").arg(sizeText(size)));
  const bool sawSpeed = std::any_of(running.begin(), running.end(), [&](const QString& t) {
    return t.endsWith(QLatin1String("/s")) && t.contains(QStringLiteral(" of %1 at ").arg(sizeText(size)));
  });
  EXPECT_TRUE(sawSpeed) << running.values().join(QStringLiteral(" | ")).toStdString();
  EXPECT_FALSE(modal);
  EXPECT_TRUE(downloadsWindow()->isVisible());
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray data = f.readAll();
  ASSERT_EQ(data.size(), size);
  EXPECT_EQ(static_cast<unsigned char>(data[size - 1]), (size - 1) & 0xff);
  EXPECT_EQ(filesIn(tmp.path()), QStringList{name});
  auto* open = row->findChild<QPushButton*>(QStringLiteral("openFolder"));
  ASSERT_TRUE(open && open->isVisible());
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(QFileInfo(opened), QFileInfo(tmp.path()));
}

// Cancelled by the user mid-way, or the connection lost mid-way.
TEST_F(Downloads, AnEndBeforeTheLastByteLeavesNoFile) {
  struct Case {
    const char* name;
    bool cancel;
    const char* state;
  };
  const Case cases[] = {
      {"cancel", true, "Download cancelled."},
      {"connection lost", false, "Download failed: The connection was lost."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::HttpRoute route = testsupport::HttpRoute::attachment("slow.bin", 4 * 1024 * 1024, 16 * 1024, c.cancel ? 50 : 20);
    if (!c.cancel)
      route.dropAfterBytes = 256 * 1024;
    server.setRoute(QStringLiteral("/slow.bin"), route);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("slow.bin"));
    saveInto(target);
    QWidget* row = download(QStringLiteral("/slow.bin"));
    ASSERT_TRUE(row);
    if (c.cancel) {
      // The engine writes beside the chosen name until the end.
      ASSERT_TRUE(waitUntil([&] {
        return QFileInfo(target + QStringLiteral(".download")).size() > 0 &&
               !rowText(row, "figures").startsWith(QLatin1String("0 bytes"));
      }));
      QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    }
    EXPECT_EQ(waitForEnd(row), QString::fromLatin1(c.state));
    if (c.cancel) { // what had arrived stays shown
      const QString figures = rowText(row, "figures");
      EXPECT_TRUE(figures.endsWith(QStringLiteral(" of %1").arg(sizeText(4 * 1024 * 1024))) &&
                  !figures.startsWith(QLatin1String("0 bytes")))
          << figures.toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return filesIn(dir.path()).isEmpty(); }, 10000)) << filesIn(dir.path()).join(' ').toStdString();
  }
}

// The download folder is a 256 KB tmpfs of a child process's own; the file is 2 MB.
TEST_F(Downloads, AFullDiskIsShownAndLeavesNoFile) {
  if (g_fullDisk == 0) {
    QTemporaryDir dir;
    int code = 0;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kFullDiskDir), dir.path());
    const QString output = runThisTestInAChild(env, &code);
    if (output.contains(QLatin1String(kNoMount)))
      GTEST_SKIP() << "a private tmpfs cannot be mounted here (needs a mount namespace), so no device can be filled";
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()); // the tmpfs was the child's alone
    return;
  }
  if (g_fullDisk < 0) {
    std::printf("%s\n", kNoMount);
    GTEST_SKIP() << kNoMount;
  }
  const QString dir = QString::fromLocal8Bit(qgetenv(kFullDiskDir));
  const QString target = dir + QStringLiteral("/big.bin");
  saveInto(target);
  server.setRoute(QStringLiteral("/big.bin"), testsupport::HttpRoute::attachment("big.bin", 2 * 1024 * 1024, 64 * 1024, 10));
  QWidget* row = download(QStringLiteral("/big.bin"));
  ASSERT_TRUE(row);
  EXPECT_EQ(waitForEnd(row), QStringLiteral("Download failed: The disk is full."));
  EXPECT_TRUE(waitUntil([&] { return filesIn(dir).isEmpty(); }, 10000)) << filesIn(dir).join(' ').toStdString();
}

// The program ends (its loop quits) while a download runs: the child's download is cancelled
// and its file removed.
TEST_F(Downloads, EndingTheProgramCancelsARunningDownload) {
  const QString childDir = QString::fromLocal8Bit(qgetenv(kChildDir));
  if (childDir.isEmpty()) {
    QTemporaryDir dir;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kChildDir), dir.path());
    int code = 0;
    const QString output = runThisTestInAChild(env, &code);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(filesIn(dir.path()).isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    return;
  }
  const QString target = childDir + QStringLiteral("/endless.bin");
  saveInto(target);
  server.setRoute(QStringLiteral("/endless.bin"), testsupport::HttpRoute::attachment("endless.bin", 8 * 1024 * 1024, 16 * 1024, 50));
  ASSERT_TRUE(download(QStringLiteral("/endless.bin")));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(target + QStringLiteral(".download")).size() > 0; }));
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_TRUE(filesIn(childDir).isEmpty()) << filesIn(childDir).join(' ').toStdString();
}

// ---- the whole program --------------------------------------------------------------------

class DownloadInTheProgram : public testsupport::AppFixture {};

// Return typed into the address box starts the download; Return in the real Save As dialog
// saves it. That key's release reaches the address box once the dialog has gone, as the
// window system delivers it, and must not load the file a second time.
TEST_F(DownloadInTheProgram, ReturnInTheSaveDialogAsksOnceAndSavesInTheDownloadFolder) {
  DownloadHome home(true);
  testsupport::LocalHttpServer server;
  createForms();
  MainForm->setGeometry(300, 200, 640, 480);
  MainForm->NewBrowserWindow();
  TMDIChild* c = MainForm->ActiveMDIChild();
  ASSERT_TRUE(c);
  QApplication::setActiveWindow(MainForm);
  QLineEdit* box = c->URLBox->lineEdit();
  box->setFocus();
  int dialogs = 0;
  QString dialogFolder, dialogFile;
  QTimer answer;
  answer.setInterval(50);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->property("answered").toBool() || !dialog->isVisible())
      return;
    dialog->setProperty("answered", true);
    if (++dialogs > 1) {
      dialog->reject(); // the fault: a second question for the same file
      return;
    }
    dialogFolder = dialog->directory().absolutePath();
    dialogFile = dialog->selectedFiles().value(0);
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyPress(focus, Qt::Key_Return);
    QTimer::singleShot(0, box, [box] { QTest::keyRelease(box, Qt::Key_Return); });
  });
  answer.start();
  QTest::keyClicks(box, server.url(QStringLiteral("/download")));
  QTest::keyClick(box, Qt::Key_Return);
  const QString saved = QDir(home.folder).filePath(QStringLiteral("report.bin"));
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(saved).size() == 64 * 1024; }));
  waitUntil([] { return false; }, 1500); // room for a second request, were one to come
  answer.stop();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(server.hits(QStringLiteral("/download")), 1);
  EXPECT_EQ(QFileInfo(dialogFolder), QFileInfo(home.folder));
  EXPECT_EQ(QFileInfo(dialogFile), QFileInfo(saved));
  EXPECT_EQ(filesIn(home.folder), QStringList{QStringLiteral("report.bin")});
  // The download window shows over the frame it came from.
  ASSERT_TRUE(downloadsWindow());
  EXPECT_TRUE(MainForm->frameGeometry().contains(downloadsWindow()->frameGeometry()))
      << downloadsWindow()->frameGeometry().x() << "," << downloadsWindow()->frameGeometry().y();
  // The status bar settles as after any load.
  EXPECT_TRUE(waitUntil([&] { return !c->WebBrowser1->Busy(); }));
  EXPECT_EQ(MainForm->StatusBar->panelText(1), QStringLiteral("Done."));
  EXPECT_EQ(MainForm->StatusBar->panelText(2), QStringLiteral("Document completely loaded."));
}
