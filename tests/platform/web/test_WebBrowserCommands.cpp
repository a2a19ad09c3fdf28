// The document commands of the web browser control (status and execution) and the
// Internet settings dialog.
#include "WebBrowserTestSupport.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineView>

using namespace platform;
using webtest::BrowserTest;
using webtest::waitUntil;

namespace {

// A command that is known but greyed out reports OLECMDF_SUPPORTED alone, and an unknown one
// reports 0. The tests compare whole values, so a stray extra flag fails them too.
constexpr int kReady = OLECMDF_SUPPORTED | OLECMDF_ENABLED;

// A file that is missing or cannot be opened reads as empty, so a caller can poll with this before
// the file has been written.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The printer is shared by every control of the program; each test leaves it as it was.
struct PrinterToPdf {
  // The format and the file name stay set on the shared printer until the destructor runs, so the
  // object has to outlive the print job.
  explicit PrinterToPdf(const QString& path) {
    QPrinter& p = TWebBrowser::sharedPrinter();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
  }
  ~PrinterToPdf() {
    QPrinter& p = TWebBrowser::sharedPrinter();
    // An empty name ends printing to a file, so that a later job does not land in this test's PDF.
    p.setOutputFileName(QString());
    // The orientation is not saved beforehand but set to portrait outright. It has to be put back
    // because the page setup hook of the print test turns the shared printer to landscape.
    p.setPageOrientation(QPageLayout::Portrait);
  }
};

} // namespace

// Asks for the status of each command twice, before and after a page is loaded. Page setup is
// ready even without a document, while copy stays disabled after the load because nothing is
// selected. 2 and 99 stand for commands the control does not know.
TEST_F(BrowserTest, CommandStatusFollowsTheDocument) {
  struct Case {
    int command;
    int before; // no document yet
    int after;  // a page is shown, nothing selected
  } cases[] = {
      {OLECMDID_SAVE, OLECMDF_SUPPORTED, kReady},
      {OLECMDID_SAVEAS, OLECMDF_SUPPORTED, kReady},
      {OLECMDID_PRINT, OLECMDF_SUPPORTED, kReady},
      {OLECMDID_PAGESETUP, kReady, kReady},
      {OLECMDID_PROPERTIES, OLECMDF_SUPPORTED, kReady},
      {OLECMDID_COPY, OLECMDF_SUPPORTED, OLECMDF_SUPPORTED},
      {OLECMDID_SELECTALL, OLECMDF_SUPPORTED, kReady},
      {2, 0, 0},
      {99, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(browser->QueryStatusWB(c.command), c.before) << c.command;
  // This has to come before the load: there is still no document, so a command that is supported
  // but not enabled throws, just as the unknown 99 does.
  EXPECT_THROW(browser->ExecWB(OLECMDID_SAVEAS), EWebBrowserError);
  EXPECT_THROW(browser->ExecWB(99), EWebBrowserError);
  ASSERT_TRUE(load(server.url("/page1")));
  for (const auto& c : cases)
    EXPECT_EQ(browser->QueryStatusWB(c.command), c.after) << c.command;
}

// Runs the same select and copy twice, with the focus in the address box and then on the page,
// because the commands must act on the page wherever the keyboard focus is.
TEST_F(BrowserTest, SelectAllThenCopyPutsThePageTextOnTheClipboard) {
  // As in a browser window, with an address box above the page.
  QWidget window;
  auto* addressBox = new QLineEdit(&window);
  browser->setParent(&window);
  browser->move(0, 30);
  window.resize(800, 640);
  window.show();
  // QApplication::focusWidget() is null while no window of the program is active, so the focus
  // wait below depends on this.
  window.activateWindow();
  ASSERT_TRUE(load(server.url("/page1")));
  for (const bool pageFocused : {false, true}) {
    SCOPED_TRACE(pageFocused ? "focus on the page" : "focus in the address box");
    QWidget* target = pageFocused ? static_cast<QWidget*>(browser->view()) : addressBox;
    target->setFocus();
    // The web view may pass the focus on to a child widget of its own, so a descendant of the
    // target counts as well.
    ASSERT_TRUE(waitUntil([&] {
      QWidget* f = QApplication::focusWidget();
      return f && (f == target || target->isAncestorOf(f));
    }, 10000));
    // Overwrites what the first pass copied; otherwise the page text left over from it would
    // satisfy the second pass at once.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    browser->page()->triggerAction(QWebEnginePage::Unselect);
    // Deselecting takes effect later, in the engine. Waiting until copy is disabled again makes
    // sure that the kReady awaited further down comes from OLECMDID_SELECTALL and not from an old
    // selection.
    ASSERT_TRUE(waitUntil([&] { return browser->QueryStatusWB(OLECMDID_COPY) == OLECMDF_SUPPORTED; }));
    ASSERT_EQ(browser->QueryStatusWB(OLECMDID_SELECTALL), kReady);
    browser->ExecWB(OLECMDID_SELECTALL);
    ASSERT_TRUE(waitUntil([&] { return browser->QueryStatusWB(OLECMDID_COPY) == kReady; }));
    browser->ExecWB(OLECMDID_COPY);
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text().contains(QStringLiteral("Text of page one")); }, 20000))
        << QGuiApplication::clipboard()->text().toStdString();
  }
  // The window lives on the stack and deletes its children when it goes, so the browser must be
  // detached first or it would be deleted twice.
  browser->setParent(nullptr); // the fixture deletes it
}

TEST_F(BrowserTest, SaveAsWritesTheChosenFile) {
  ASSERT_TRUE(load(server.url("/page1")));
  struct Case {
    const char* name;
    const char* mustContain;
  } cases[] = {
      {"page.htm", "Text of page one"},
      {"page.mht", "multipart/related"},
  };
  // The ending of the chosen name decides the format: .htm gives the page's HTML, .mht a MIME
  // archive, recognised here by its multipart/related header.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = tmp.filePath(QString::fromLatin1(c.name));
    QString suggested;
    TWebBrowser::DialogHooks hooks;
    hooks.saveFileName = [&](const QString& s) {
      suggested = s;
      return target;
    };
    TWebBrowser::setDialogHooks(hooks);
    ASSERT_EQ(browser->QueryStatusWB(OLECMDID_SAVEAS), kReady);
    browser->ExecWB(OLECMDID_SAVEAS);
    // The suggestion is built from the page title, so it is the same in both rounds, whatever name
    // the hook then returns.
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Page One.htm"))) << suggested.toStdString();
    // The file is written after ExecWB has returned, so its content is polled; a half-written file
    // just does not match yet.
    ASSERT_TRUE(waitUntil([&] { return readFile(target).contains(c.mustContain); })) << readFile(target).toStdString();
  }
}

TEST_F(BrowserTest, SaveAsIntoAFolderThatCannotBeWrittenFails) {
  ASSERT_TRUE(load(server.url("/page1")));
  TWebBrowser::DialogHooks hooks;
  // The parent folder does not exist, so the file cannot be created. The error has to come out of
  // ExecWB itself, not later.
  hooks.saveFileName = [&](const QString&) { return tmp.filePath(QStringLiteral("no-such-folder/page.htm")); };
  TWebBrowser::setDialogHooks(hooks);
  EXPECT_THROW(browser->ExecWB(OLECMDID_SAVEAS), EWebBrowserError);

  hooks.saveFileName = [&](const QString&) { return QString(); }; // cancelled: nothing, no error
  TWebBrowser::setDialogHooks(hooks);
  EXPECT_NO_THROW(browser->ExecWB(OLECMDID_SAVEAS));
}

TEST_F(BrowserTest, PrintWritesAPdfWithThePageSetupsLayout) {
  ASSERT_TRUE(load(server.url("/page1")));
  const QString pdf = tmp.filePath(QStringLiteral("printed.pdf"));
  PrinterToPdf printer(pdf);

  int setups = 0;
  int prints = 0;
  // The print hook captures this by reference, so changing it further down turns the refusal into
  // a consent without installing the hooks again.
  bool answer = false;
  TWebBrowser::DialogHooks hooks;
  hooks.pageSetupDialog = [&] {
    ++setups;
    TWebBrowser::sharedPrinter().setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  hooks.printDialog = [&] {
    ++prints;
    return answer;
  };
  TWebBrowser::setDialogHooks(hooks);

  ASSERT_EQ(browser->QueryStatusWB(OLECMDID_PAGESETUP), kReady);
  browser->ExecWB(OLECMDID_PAGESETUP);
  EXPECT_EQ(setups, 1);

  browser->ExecWB(OLECMDID_PRINT); // the dialog is refused: nothing is printed
  EXPECT_EQ(prints, 1);
  // The condition is never true, so this is a plain wait that keeps events running, giving a job
  // started by mistake time to produce the file.
  waitUntil([&] { return false; }, 300);
  EXPECT_FALSE(QFileInfo::exists(pdf));

  answer = true;
  browser->ExecWB(OLECMDID_PRINT);
  // Print being ready again is taken as the end of the job; the PDF is read once right after it,
  // without polling.
  ASSERT_TRUE(waitUntil([&] { return browser->QueryStatusWB(OLECMDID_PRINT) == kReady; }));
  const QByteArray data = readFile(pdf);
  ASSERT_TRUE(data.startsWith("%PDF")) << data.left(16).toStdString();
  // Landscape, as the page setup asked: the media box is wider than high.
  const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)")).match(QString::fromLatin1(data));
  ASSERT_TRUE(box.hasMatch());
  // Group 1 is the width and group 2 the height in points; A4 in landscape gives about 842 by 595.
  EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
}

TEST_F(BrowserTest, PropertiesDialogDescribesThePage) {
  ASSERT_TRUE(load(server.url("/page1")));
  // Filled by the hook while the dialog is open. A label that is not found adds a placeholder, so
  // the positions checked below do not shift.
  QStringList seen;
  TWebBrowser::DialogHooks hooks;
  hooks.propertiesDialog = [&](QWidget* dialog) {
    EXPECT_TRUE(dialog->isVisible());
    for (const char* name : {"titleValue", "addressValue", "typeValue", "securityValue", "sizeValue"}) {
      auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
      seen << (label ? label->text() : QStringLiteral("<missing>"));
      if (label) {
        // Title and address come from the page, so they must be shown literally and not be
        // interpreted as rich text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
      }
    }
  };
  TWebBrowser::setDialogHooks(hooks);
  browser->ExecWB(OLECMDID_PROPERTIES);
  ASSERT_EQ(seen.size(), 5);
  EXPECT_EQ(seen[0], QStringLiteral("Page One"));
  EXPECT_EQ(seen[1], server.url("/page1"));
  EXPECT_EQ(seen[2], QMimeDatabase().mimeTypeForName(QStringLiteral("text/html")).comment());
  EXPECT_EQ(seen[3], QStringLiteral("Not encrypted"));
  // The expected size is computed from the same title and body text instead of being written as a
  // number, so it follows changes to the helper's HTML frame.
  const qsizetype size = testsupport::HttpRoute::htmlText(QStringLiteral("Page One"), QStringLiteral("<p>Text of page one</p>")).size();
  EXPECT_EQ(seen[4], QStringLiteral("%1 bytes").arg(QLocale().toString(size)));
}

// ---- Internet settings ----------------------------------------------------------------------

class InternetSettingsTest : public ::testing::Test {
protected:
  // Runs the modal dialog, filling it in from the event loop it runs.
  void runDialog(const QString& start, const QString& search, bool accept, QString* shownStart = nullptr) {
    // showDialog() blocks until the dialog closes, so the answer has to come from a timer that
    // fires inside the dialog's own event loop. The flag keeps later ticks from answering again
    // and shows afterwards that a dialog did appear.
    bool answered = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || answered)
        return;
      answered = true;
      auto* startEdit = dialog->findChild<QLineEdit*>(QStringLiteral("startPageEdit"));
      auto* searchEdit = dialog->findChild<QLineEdit*>(QStringLiteral("searchPageEdit"));
      ASSERT_TRUE(startEdit && searchEdit);
      // Has to be read before setText() below replaces the stored value the dialog was opened
      // with.
      if (shownStart)
        *shownStart = startEdit->text();
      startEdit->setText(start);
      searchEdit->setText(search);
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_TRUE(buttons);
      buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    timer.start();
    InternetSettings::showDialog(nullptr);
    EXPECT_TRUE(answered);
  }
  testsupport::TempStore store;
};

TEST_F(InternetSettingsTest, StoredUnderTheInternetKeyWithBlankDefaults) {
  EXPECT_EQ(InternetSettings::startPage(), QStringLiteral("about:blank"));
  EXPECT_EQ(InternetSettings::searchPage(), QStringLiteral("about:blank"));
  InternetSettings::setStartPage(QStringLiteral("http://127.0.0.1:8/home"));
  InternetSettings::setSearchPage(QStringLiteral("http://127.0.0.1:8/search"));
  TRegistry reg;
  // Reads through the registry class and not the getters, so that the key path and the value names
  // are fixed as well; changing them would lose settings already stored.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Internet"), false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Start Page")), QStringLiteral("http://127.0.0.1:8/home"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Search Page")), QStringLiteral("http://127.0.0.1:8/search"));
  // An emptied value means the blank page again.
  InternetSettings::setStartPage(QString());
  EXPECT_EQ(InternetSettings::startPage(), QStringLiteral("about:blank"));
}

TEST_F(InternetSettingsTest, DialogWritesOnlyWhenConfirmed) {
  InternetSettings::setStartPage(QStringLiteral("http://127.0.0.1:8/old"));
  QString shown;
  // Cancel comes first: the typed addresses are dropped, and the search page, never set here,
  // still gives its default.
  runDialog(QStringLiteral("http://127.0.0.1:8/new"), QStringLiteral("http://127.0.0.1:8/find"), false, &shown);
  EXPECT_EQ(shown, QStringLiteral("http://127.0.0.1:8/old"));
  EXPECT_EQ(InternetSettings::startPage(), QStringLiteral("http://127.0.0.1:8/old"));
  EXPECT_EQ(InternetSettings::searchPage(), QStringLiteral("about:blank"));

  // The blanks around the address are typed on purpose; the stored value must come back without
  // them.
  runDialog(QStringLiteral(" http://127.0.0.1:8/new "), QStringLiteral("http://127.0.0.1:8/find"), true);
  EXPECT_EQ(InternetSettings::startPage(), QStringLiteral("http://127.0.0.1:8/new"));
  EXPECT_EQ(InternetSettings::searchPage(), QStringLiteral("http://127.0.0.1:8/find"));
}
