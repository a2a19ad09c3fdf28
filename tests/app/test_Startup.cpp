// Program start: the creation order, the splash and its timing, the hidden start, the end
// of the run, and the single-instance rule with the real program.
#include "support/AppFixture.h"
#include "support/StoreFiles.h"
#include "support/UnusableStore.h"
#include "platform/MediaPlayer.h"
#include "platform/Registry.h"
#include "meter/StatUnit.h"
#include "shell/MAIN.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"
#include "tools/SetDNSUnit.h"
#include "records/SettingsUnit.h"
#include "shell/CHILDWIN.h"
#include "support/BoxReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

using namespace platform;
using testsupport::AppFixture;

class Startup : public AppFixture {};

TEST_F(Startup, FormsAreCreatedInTheirOrderWithTheMainFormFirst) {
  createForms(false);
  QStringList names;
  for (const auto& f : Application().forms())
    names << f->objectName();
  EXPECT_EQ(names, (QStringList{"MainForm", "IntroForm", "SettingsForm", "AcceleratorForm", "EnginesForm",
                                "StatForm", "FavouritesForm", "webCaptorForm", "setDNSForm", "InfoForm",
                                "AnalyserForm"}));
  EXPECT_EQ(Application().MainForm(), MainForm);
  for (const auto& f : Application().forms())
    EXPECT_FALSE(f->isVisible()) << f->objectName().toStdString();
}

bool mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A run that plays no sound leaves the audio stack out; the first sound brings it in.
TEST_F(Startup, TheAudioStackIsLoadedOnlyWhenASoundIsPlayed) {
  createForms();
  MainForm->NewBrowserWindow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(mapped("libpulse"));

  // 0.05 s of 8-bit mono silence at 8000 Hz.
  QByteArray wav("RIFF");
  auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
  u32(36 + 400);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
  wav.append("data");
  u32(400);
  wav.append(QByteArray(400, char(0x80)));
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("go.wav")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(wav);
  file.close();

  TMediaPlayer::setBackend(nullptr);
  std::string error;
  try {
    MainForm->playSound(file.fileName());
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Played, or refused by the device (a machine without sound): never a missing module.
  if (!error.empty()) {
    EXPECT_NE(error.find("Cannot play"), std::string::npos) << error;
    EXPECT_EQ(error.find("module"), std::string::npos) << error;
  }
  EXPECT_TRUE(mapped("libQt6Multimedia"));
}

// The forms made at start and not shown hold no text editor and no style sheet: either loads
// a large part of the widget library. The first showing brings them in, as they were.
TEST_F(Startup, HiddenFormsMakeTheirEditorsAndSheetsWhenFirstShown) {
  createForms();
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  for (QWidget* w : QApplication::allWidgets()) {
    EXPECT_FALSE(w->inherits("QTextEdit") || w->inherits("QPlainTextEdit")) << qPrintable(w->objectName());
    EXPECT_FALSE(w->style()->inherits("QStyleSheetStyle")) << qPrintable(w->objectName());
  }

  // The resolver's report is made when it opens, in its place and in its Tab order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
  testsupport::processFor(50);
  ASSERT_TRUE(webCaptorForm->isVisible());
  ASSERT_TRUE(webCaptorForm->CapturedMemo.isMade());
  QTextEdit* memo = webCaptorForm->CapturedMemo;
  EXPECT_TRUE(memo->isVisible());
  EXPECT_GE(memo->width(), 250);
  EXPECT_GE(memo->height(), 270);
  EXPECT_EQ(QApplication::focusWidget(), webCaptorForm->QueryTypeListBox);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), memo);

  // The meter's pages take their flat buttons' look when it is shown.
  StatForm->Show();
  testsupport::processFor(50);
  EXPECT_TRUE(StatForm->PageControl1->tabBar()->style()->inherits("QStyleSheetStyle"));
}

namespace {
QStringList listed(QAbstractItemView* list) {
  QStringList items;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    items << list->model()->index(row, 0).data().toString();
  return items;
}

// The box's open list, as the user's keys reach it; none while no list is open.
QWidget* openList() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : nullptr;
}

void focusInto(TForm* form, QWidget* w) {
  QApplication::setActiveWindow(form->window());
  w->setFocus();
  ASSERT_TRUE(testsupport::waitFor([&] { return w->hasFocus(); }, 2000));
}
} // namespace

TEST_F(Startup, ComboBoxesMakeTheirListsWhenTheUserFirstOpensThem) {
  // The drop-downs of the main window are filled from the store on its activation.
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    testsupport::writeKey(keys::Engines, [&](TRegistry& r) { r.WriteString(name, "http://127.0.0.1:9/"); });
  for (const char* name : {"Home page", "News"}) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, name, true));
    reg.WriteString("url", "http://127.0.0.1:9/");
  }
  createForms();
  SettingsForm->AutoCompleteCheckBox->setChecked(true);
  SettingsForm->AutoDropCheckBox->setChecked(true);
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  TMDIChild* child = MainForm->ActiveMDIChild();
  ASSERT_NE(child, nullptr);
  for (QWidget* w : QApplication::allWidgets()) {
    EXPECT_FALSE(w->inherits("QComboBoxPrivateContainer")) << qPrintable(w->parentWidget()->objectName());
    EXPECT_FALSE(w->inherits("QAbstractItemView") && w->window()->windowType() == Qt::Popup)
        << "no list of a box or of its completion";
  }

  // A pick-only box: Alt+Down opens its list, typing searches in it, Return takes the match.
  TComboBox* engines = MainForm->EnginesComboBox;
  focusInto(MainForm, engines);
  ASSERT_EQ(engines->count(), 3);
  QTest::keyClick(engines, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(engines->view()), engines->Items());
  QTest::keyClick(openList(), 'g');
  EXPECT_EQ(engines->view()->currentIndex().data().toString(), "Gamma");
  QTest::keyClick(openList(), Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitFor([&] { return !engines->view()->isVisible(); }, 2000));
  EXPECT_EQ(engines->Text(), "Gamma");

  // A click opens the other one; Escape closes it and leaves the choice.
  TComboBox* favourites = MainForm->FavoritesComboBox;
  ASSERT_EQ(favourites->count(), 2);
  QTest::mouseClick(favourites, Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(favourites->view()), favourites->Items());
  QTest::keyClick(openList(), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::waitFor([&] { return !favourites->view()->isVisible(); }, 2000));
  EXPECT_EQ(favourites->currentIndex(), -1);

  // The address box drops its list at a typed character and the typing goes on in its
  // text; the list has the font the box took from the main window.
  TComboBox* address = child->URLBox;
  address->setItems({"http://127.0.0.1:9/a", "ftp://127.0.0.1:9/b"});
  focusInto(MainForm, address->lineEdit());
  QTest::keyClick(address->lineEdit(), 'h');
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(address->view()), (QStringList{"http://127.0.0.1:9/a", "ftp://127.0.0.1:9/b"}));
  EXPECT_EQ(address->view()->font(), address->font());
  EXPECT_EQ(address->font().pixelSize(), 11);
  for (char c : std::string("ttp://127.0.0.1:9/"))
    QTest::keyClick(openList(), c);
  EXPECT_EQ(address->currentText(), "http://127.0.0.1:9/a") << "completed from the list";
  EXPECT_EQ(address->lineEdit()->selectedText(), "a");
  QTest::keyClick(openList(), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::waitFor([&] { return !address->view()->isVisible(); }, 2000));
  EXPECT_EQ(address->currentText(), "http://127.0.0.1:9/a");

  // A font given to a box before its list exists and one given after both reach the list.
  setDNSForm->Show();
  TComboBox* dns = setDNSForm->DNSEdit;
  QFont before("DejaVu Serif");
  before.setPixelSize(15);
  dns->setFont(before);
  dns->setItems({"127.0.0.1", "127.0.0.2"});
  focusInto(setDNSForm, dns->lineEdit());
  QTest::keyClick(dns->lineEdit(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(dns->view()->font(), before);
  QTest::keyClick(openList(), Qt::Key_Escape);
  QFont after("DejaVu Sans Mono");
  after.setPixelSize(13);
  dns->setFont(after);
  EXPECT_EQ(dns->view()->font(), after);

  // A click on the arrow of an editable box opens its list too.
  AnalyserForm->Show();
  TComboBox* urls = AnalyserForm->URLsComboBox;
  urls->setItems({"http://127.0.0.1/x"});
  focusInto(AnalyserForm, urls->lineEdit());
  QTest::mouseClick(urls, Qt::LeftButton, {}, QPoint(urls->width() - 6, urls->height() / 2));
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(urls->view()), QStringList{"http://127.0.0.1/x"});
  QTest::keyClick(openList(), Qt::Key_Escape);
  webCaptorForm->Show();
  testsupport::processFor(50);
  ASSERT_TRUE(webCaptorForm->CaptBox->isVisible());
  EXPECT_FALSE(webCaptorForm->CaptBox->findChild<QAbstractItemView*>()) << "a shown box not opened has none";
}

// Samples the windows' visibility on a timer, which also runs inside the splash's modal loop.
struct VisibilitySampler {
  QElapsedTimer clock;
  QTimer timer;
  qint64 splashAt = -1, mainAt = -1, splashGoneAt = -1;
  VisibilitySampler() {
    clock.start();
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 t = clock.elapsed();
      if (splashAt < 0 && IntroForm && IntroForm->isVisible())
        splashAt = t;
      if (mainAt < 0 && MainForm && MainForm->isVisible())
        mainAt = t;
      if (splashAt >= 0 && splashGoneAt < 0 && !IntroForm->isVisible())
        splashGoneAt = t;
    });
    timer.start();
  }
};

TEST_F(Startup, SplashShowsAtHalfASecondAndTheMainWindowAboutThreePointThreeLater) {
  VisibilitySampler s;
  createForms(false);
  ASSERT_TRUE(testsupport::waitFor([&] { return s.mainAt >= 0 && s.splashGoneAt >= 0; }, 12000));
  // Wide tolerances: a loaded machine delays timers, never hastens them.
  EXPECT_GE(s.splashAt, 450);
  EXPECT_LE(s.splashAt, 2000);
  EXPECT_GE(s.mainAt, 3700);
  EXPECT_LE(s.mainAt, 7000);
  EXPECT_GE(s.mainAt - s.splashAt, 3200);
  EXPECT_LE(std::abs(s.splashGoneAt - s.mainAt), 300);
  EXPECT_EQ(IntroForm->Waiting->text(), "0");
  EXPECT_FALSE(IntroForm->WaitingTimer->Enabled());
  EXPECT_FALSE(MainForm->ShowIntroFormTimer->Enabled());
}

TEST_F(Startup, SplashClosedEarlyStillShowsTheMainWindowOnTime) {
  VisibilitySampler s;
  createForms(false);
  bool closedEarly = false;
  QTimer::singleShot(1200, [&] {
    closedEarly = IntroForm->isVisible();
    IntroForm->Close();
    EXPECT_FALSE(IntroForm->isVisible());
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return s.mainAt >= 0; }, 12000));
  EXPECT_TRUE(closedEarly);
  EXPECT_GE(s.mainAt, 3700);
}

TEST_F(Startup, NoTimerHandlerRunsBeforeEveryFormExists) {
  // A failing creation step shows its error box; its message loop would run timers.
  messages.install();
  TApplication::setTitle("Tarvolini");
  int ticks = 0;
  auto* early = new TTimer(nullptr, 1, true);
  early->OnTimer = [&] { ++ticks; };
  testsupport::processFor(50);
  EXPECT_EQ(ticks, 0);
  startup::CreateForms();
  MainForm->ShowIntroFormTimer->setEnabled(false);
  EXPECT_EQ(ticks, 0) << "held back until the message loop runs";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ticks, 1) << "the held-back tick is delivered once the forms exist";
  testsupport::processFor(30);
  EXPECT_GT(ticks, 1);
  delete early;
}

namespace {
// Records each form's hide and destruction, in the order they come. A hide counts only
// while the form is still whole (a widget's destructor hides it too, but no hide handler of
// the form can run then).
struct EndRecorder : QObject {
  std::vector<QString> events;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && !e->spontaneous() && qobject_cast<TForm*>(o))
      events.push_back("hide " + o->objectName());
    return false;
  }
};
} // namespace

TEST_F(Startup, EndOfRunHidesShownFormsBeforeDestroyingThemNewestFirst) {
  createForms(); // the main window is shown
  StatForm->show();
  webCaptorForm->show();
  AnalyserForm->show();
  const QStringList shown{"MainForm", "StatForm", "webCaptorForm", "AnalyserForm"};
  EndRecorder rec;
  QStringList created;
  for (const auto& f : Application().forms()) {
    created << f->objectName();
    f->installEventFilter(&rec);
    QObject::connect(f.data(), &QObject::destroyed,
                     [&rec, name = f->objectName()] { rec.events.push_back("destroy " + name); });
  }
  ASSERT_EQ(created.size(), 11);
  std::vector<QString> expected;
  for (auto it = created.crbegin(); it != created.crend(); ++it) {
    if (shown.contains(*it))
      expected.push_back("hide " + *it);
    expected.push_back("destroy " + *it);
  }
  Application().destroyForms();
  EXPECT_EQ(rec.events, expected);
}

// ---- the whole start path, with boxes that a person reads ----

namespace {
struct StartWatch {
  bool formsAllExistedAtSplash = false;
  int splashShowings = 0;
  bool countdownAfterMain = false; // the splash's timers running again once the main window shows
  bool mainEverShown = false;
  bool mainShownAtEnd = false;
  bool nothingModalAtEnd = false;
  bool endedByClose = false; // the main window was closed after it had stayed shown
};
} // namespace

TEST(StartWithABadStoredValue, TheErrorShowsOnceTheSplashRunsOnceAndTheMainWindowStaysShown) {
  struct Case {
    const char* value;
    const char* error;
    const char* blocked; // the window the box belongs to: none while nothing is shown
  };
  const Case cases[] = {
      {"Left", "Invalid data type for 'Left'", ""},          // the main window's creation
      {"Clock", "Invalid data type for 'Clock'", "MainForm"}, // its first activation
  };
  // A runtime folder of its own: no other copy on this machine holds the lock there.
  const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testsupport::TempStore store;
    testsupport::writeKey(keys::Setup, [&](TRegistry& r) { r.WriteString(QString::fromLatin1(c.value), "text"); });
    setMessageResponder({});
    TApplication::setTitle("Tarvolini");
    // Each box stays open three times as long as the splash timer.
    testsupport::BoxReader boxes(1500);
    StartWatch w;
    bool splashWasVisible = false;
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      const bool splash = IntroForm && IntroForm->isVisible();
      if (splash && !splashWasVisible) {
        ++w.splashShowings;
        w.formsAllExistedAtSplash = AnalyserForm != nullptr;
      }
      splashWasVisible = splash;
      if (!MainForm || !IntroForm)
        return;
      if (MainForm->isVisible())
        w.mainEverShown = true;
      if (w.mainEverShown && (IntroForm->IntroTimer->Enabled() || IntroForm->WaitingTimer->Enabled()))
        w.countdownAfterMain = true;
      // Long enough after the last box for a second countdown to have shown itself.
      if (w.mainEverShown && !boxes.anyOpen() && boxes.sinceLastAnswer() > 5000 && !w.endedByClose) {
        w.mainShownAtEnd = MainForm->isVisible();
        w.nothingModalAtEnd = QApplication::activeModalWidget() == nullptr;
        w.endedByClose = true;
        MainForm->Close();
      }
    });
    sampler.start();
    bool deadlineHit = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      deadlineHit = true;
      Application().Terminate();
    });
    deadline.start(30000);
    EXPECT_EQ(startup::Run(), 0);
    sampler.stop();
    deadline.stop();
    ASSERT_EQ(boxes.seen().size(), 1u) << "each start-up error is shown once";
    EXPECT_EQ(boxes.seen()[0].text, c.error);
    EXPECT_EQ(boxes.seen()[0].parent, c.blocked);
    if (*c.blocked) {
      EXPECT_TRUE(boxes.seen()[0].transientForParent);
    }
    EXPECT_EQ(w.splashShowings, 1);
    EXPECT_TRUE(w.formsAllExistedAtSplash);
    EXPECT_FALSE(w.countdownAfterMain);
    EXPECT_TRUE(w.endedByClose) << "the run never reached a shown main window";
    EXPECT_FALSE(deadlineHit) << "closing the main window ends the run";
    EXPECT_TRUE(w.mainShownAtEnd);
    EXPECT_TRUE(w.nothingModalAtEnd);
    EXPECT_EQ(MainForm, nullptr);
  }
  if (runtimeBefore.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

// ---- the real program ----

namespace {
QString programPath() {
  return QCoreApplication::applicationDirPath() + "/../../src/tarvolini";
}
QProcessEnvironment isolatedEnv(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
  QDir().mkpath(dir.filePath("run"));
  return env;
}
} // namespace

TEST(SingleInstance, SecondStartExitsSilentlyDuringTheSplashAndLaterAndAfterAKill) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFileInfo::exists(programPath())) << programPath().toStdString();
  const auto env = isolatedEnv(dir);
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  testsupport::processFor(700); // the first copy is in its splash

  auto secondStart = [&] {
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(programPath(), {});
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
  };
  secondStart();
  testsupport::processFor(3500); // the first copy now shows its main window
  secondStart();
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(pid_t(first.processId()), SIGKILL);
  first.waitForFinished(5000);
  QProcess third;
  third.setProcessEnvironment(env);
  third.start(programPath(), {});
  ASSERT_TRUE(third.waitForStarted(5000));
  EXPECT_FALSE(third.waitForFinished(2500)) << "a killed copy does not block a new start";
  third.kill();
  third.waitForFinished(5000);
}

TEST(SingleInstance, TwoStartsWithDifferentRuntimeFoldersOnOneStoreRunOneCopy) {
  QTemporaryDir dir;
  QProcessEnvironment env = isolatedEnv(dir);
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  testsupport::processFor(700);
  // Another session's runtime folder (an ssh or cron start), and none at all.
  for (const QString& runtime : {dir.filePath("other-run"), QString()}) {
    QDir().mkpath(dir.filePath("other-run"));
    QProcessEnvironment other = env;
    if (runtime.isEmpty())
      other.remove("XDG_RUNTIME_DIR");
    else
      other.insert("XDG_RUNTIME_DIR", runtime);
    QProcess second;
    second.setProcessEnvironment(other);
    second.start(programPath(), {});
    EXPECT_TRUE(second.waitForFinished(10000)) << runtime.toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}

// ---- the start on a store that cannot be used ----

namespace {
// Runs the program's whole start in this process with every box answered and recorded; once
// the main window is shown, `atMain` runs and the user chooses File Exit from the menu.
// Run()'s exit code, or -1 when the program did not end.
int runToFileExit(testsupport::Messages& messages, const std::function<void()>& atMain) {
  messages.install();
  TIdIPWatch::setProbe([] { return QString(); });
  bool chosen = false, hung = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (chosen || !MainForm || !MainForm->isVisible() || QApplication::activeModalWidget())
      return;
    // The keys go where the user's would: to the main window once it is the active one.
    if (QApplication::activeWindow() != MainForm) {
      MainForm->activateWindow();
      return;
    }
    chosen = true;
    atMain();
    QTest::keyClick(MainForm, Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      ADD_FAILURE() << "the File menu did not open";
      MainForm->FileExit1->trigger();
      return;
    }
    QTest::keyClick(menu, Qt::Key_X);
  });
  poll.start();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    hung = true;
    QApplication::exit(99);
  });
  watchdog.start(30000);
  const int code = startup::Run();
  // A quit the window system asked for as the last window went is not for the next test.
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
  setMessageResponder({});
  TIdIPWatch::setProbe({});
  ConnectionStart = 0;
  ConnectedSeconds = 0;
  return hung ? -1 : code;
}
} // namespace

TEST(StoreAtStart, EachUnusableStoreIsReportedOnceLeftAsItIsAndFileExitEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void(const QString& file)> make;
    bool unwritableFile, unwritableFolder, locked;
    const char* reason;
    bool settingsApply;
  };
  const Case cases[] = {
      {"random bytes", [](const QString& f) { testsupport::writeRandomBytes(f); }, false, false, false,
       "is not a store of Tarvolini", false},
      {"an SQLite file with a damaged page",
       [](const QString& f) {
         testsupport::writeSoundStore(f);
         testsupport::damagePage(f);
       },
       false, false, false, "is damaged", false},
      {"another program's database", testsupport::writeForeignDatabase, false, false, false,
       "is not a store of Tarvolini", false},
      {"a read-only file", testsupport::writeSoundStore, true, false, false, "is read-only", true},
      {"a folder the user cannot write", testsupport::writeSoundStore, false, true, false,
       "is in a folder that cannot be written", true},
      {"a file locked by another process", testsupport::writeSoundStore, false, false, true,
       "is locked by another program", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::UnusableStore store(c.make, c.unwritableFile, c.unwritableFolder, c.locked);
    ASSERT_TRUE(store.ok());
    const QString& file = store.file();
    const QByteArray before = store.hashBefore();

    testsupport::Messages messages;
    bool clockShown = true;
    EXPECT_EQ(runToFileExit(messages, [&] { clockShown = SettingsForm->ShowClockCheckBox->Checked(); }), 0);

    ASSERT_EQ(messages.shown.size(), 1u) << "one message, and no error at File Exit";
    const MessageRecord& m = messages.shown.front();
    EXPECT_EQ(m.kind, MsgKind::Warning);
    EXPECT_EQ(m.caption, "Tarvolini");
    EXPECT_TRUE(m.text.contains(file)) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromLatin1(c.reason))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("nothing you change in this run is saved")) << m.text.toStdString();
    EXPECT_EQ(clockShown, !c.settingsApply) << "the stored Clock option (off) applies only when the file is read";
    EXPECT_EQ(testsupport::hashOf(file), before) << "the file was written";
  }
  RegistryStore::setFilePath(QString());
}
