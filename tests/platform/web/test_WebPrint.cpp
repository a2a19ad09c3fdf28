// Printing a page to a PDF file: the engine writes it, so its text stays text, with the
// page setup's layout; the print states while it runs; a file that cannot be written.
#include "WebBrowserTestSupport.h"

#include "platform/Application.h"
#include "platform/Messages.h"
#include "support/Unwritable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace platform;
using webtest::BrowserTest;
using webtest::waitUntil;

namespace {

constexpr int kReady = OLECMDF_SUPPORTED | OLECMDF_ENABLED;

// The printer is shared by every control of the program: each test leaves it as it found it.
class WebBrowserPrintTest : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    QPrinter& p = TWebBrowser::sharedPrinter();
    savedLayout = p.pageLayout();
    savedFormat = p.outputFormat();
    savedFile = p.outputFileName();
  }
  void TearDown() override {
    QPrinter& p = TWebBrowser::sharedPrinter();
    p.setOutputFileName(savedFile);
    p.setOutputFormat(savedFormat);
    p.setPageLayout(savedLayout);
    setMessageResponder({});
    BrowserTest::TearDown();
  }

  // The print dialog answered as a user who picks a PDF file there.
  void printDialogChooses(const QString& pdf) {
    TWebBrowser::DialogHooks hooks;
    hooks.printDialog = [pdf] {
      QPrinter& p = TWebBrowser::sharedPrinter();
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    };
    TWebBrowser::setDialogHooks(hooks);
  }

  // Prints, checks that print and page setup are off while it runs, waits for the end.
  void printAndWait() {
    browser->ExecWB(OLECMDID_PRINT);
    EXPECT_EQ(browser->QueryStatusWB(OLECMDID_PRINT), OLECMDF_SUPPORTED);
    EXPECT_EQ(browser->QueryStatusWB(OLECMDID_PAGESETUP), OLECMDF_SUPPORTED);
    ASSERT_TRUE(waitUntil([&] { return browser->QueryStatusWB(OLECMDID_PRINT) == kReady; }));
    EXPECT_EQ(browser->QueryStatusWB(OLECMDID_PAGESETUP), kReady);
  }

  QPageLayout savedLayout;
  QPrinter::OutputFormat savedFormat = QPrinter::NativeFormat;
  QString savedFile;
};

// What a poppler tool prints for `pdf` (it ships with the test machines' set-up).
QString poppler(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " failed: " << p.errorString().toStdString()
                  << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(WebBrowserPrintTest, PrintedPdfHoldsThePagesText) {
  ASSERT_TRUE(load(server.url("/page1")));
  const QString pdf = tmp.filePath(QStringLiteral("page one.pdf"));
  printDialogChooses(pdf);
  printAndWait();

  ASSERT_TRUE(QFileInfo(pdf).isFile());
  EXPECT_TRUE(poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(QStringLiteral("Text of page one")));
}

// Landscape and a wide left margin chosen in the real page setup dialog.
TEST_F(WebBrowserPrintTest, PageSetupsLayoutIsKeptInThePdf) {
  ASSERT_TRUE(load(server.url("/page1")));
  const QString pdf = tmp.filePath(QStringLiteral("landscape.pdf"));
  QPrinter& printer = TWebBrowser::sharedPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat); // the page setup of a PDF printer
  printer.setOutputFileName(pdf);
  printer.setPageOrientation(QPageLayout::Portrait);

  bool answered = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = nullptr;
    waitUntil([&] { return (dialog = QApplication::activeModalWidget()) && dialog->isVisible(); }, 30000);
    if (!qobject_cast<QPageSetupDialog*>(dialog)) {
      ADD_FAILURE() << "no page setup dialog is shown";
      if (dialog)
        dialog->close();
      return;
    }
    auto* landscape = dialog->findChild<QAbstractButton*>(QStringLiteral("landscape"));
    auto* left = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!landscape || !left || !buttons) {
      ADD_FAILURE() << "the page setup dialog has no orientation, margin or buttons";
      dialog->close();
      return;
    }
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2)); // on its mark
    left->setFocus();
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("60"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    answered = true;
  });
  browser->ExecWB(OLECMDID_PAGESETUP);
  ASSERT_TRUE(answered);
  ASSERT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);

  printDialogChooses(pdf);
  printAndWait();

  const QString info = poppler(QStringLiteral("pdfinfo"), {pdf});
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
  const QRegularExpressionMatch rot = QRegularExpression(QStringLiteral("Page rot:\\s+([0-9]+)")).match(info);
  ASSERT_TRUE(size.hasMatch() && rot.hasMatch()) << info.toStdString();
  const bool wide = size.captured(1).toDouble() > size.captured(2).toDouble();
  const bool turned = rot.captured(1).toInt() % 180 == 90;
  EXPECT_NE(wide, turned) << info.toStdString(); // landscape as shown

  // The text starts past the 60 mm margin (170 points), not at the default one.
  const QString box = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  const QRegularExpressionMatch word =
      QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>Text</word>")).match(box);
  ASSERT_TRUE(word.hasMatch()) << box.toStdString();
  EXPECT_GT(word.captured(1).toDouble(), 60 / 25.4 * 72);
}

// A file that cannot be written is told in the error box (as the program's handlers show a
// failed command), nothing claims success, an earlier file of that name is kept whole, and
// printing is possible again at once.
TEST_F(WebBrowserPrintTest, AFileThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(load(server.url("/page1")));
  struct Case {
    const char* name;
    bool lockedBeforePrint; // else the folder is locked while the engine makes the PDF
  } cases[] = {{"folder unwritable", true}, {"folder locked during the print", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    {
      QFile earlier(pdf);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
    }
    QStringList errors;
    setMessageResponder([&](const MessageRecord& m) {
      if (m.kind == MsgKind::Error)
        errors << m.text;
      return int(mrOk);
    });
    printDialogChooses(pdf);
    std::unique_ptr<testsupport::Unwritable> locked;
    const auto lock = [&] {
      locked = std::make_unique<testsupport::Unwritable>(dir.path());
      ASSERT_TRUE(locked->ok());
    };
    if (c.lockedBeforePrint)
      lock();
    guarded([&] { browser->ExecWB(OLECMDID_PRINT); }); // as the window's command runs it
    if (!c.lockedBeforePrint)
      lock(); // the engine answers from the event loop, so always after this
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(browser->QueryStatusWB(OLECMDID_PRINT), kReady);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot print to ") + pdf)) << errors[0].toStdString();
    locked.reset();
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    setMessageResponder({});
  }
}

// A print whose end the engine never tells (its window closed, its renderer gone) is told
// as not done, and printing is possible again.
TEST_F(WebBrowserPrintTest, APrintCutShortIsToldAndPrintingComesBack) {
  QString body; // long enough that the PDF is still being made when the print is cut short
  for (int i = 0; i < 20000; ++i)
    body += QStringLiteral("<p>Line %1 of a long page</p>").arg(i);
  server.setRoute("/long", testsupport::HttpRoute::html("Long", body));
  struct Case {
    const char* name;
    bool closeWindow; // else the page's renderer is killed
    const char* told;
  } cases[] = {{"window closed", true, "Printing to %1 stopped: its window was closed."},
               {"renderer killed", false, "The page could not be printed to %1."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!browser) {
      browser = std::make_unique<TWebBrowser>();
      browser->resize(800, 600);
      browser->show();
      rec = std::make_unique<webtest::Recorder>(*browser);
    }
    ASSERT_TRUE(load(server.url("/long")));
    const QString pdf = tmp.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.name)));
    QStringList errors;
    setMessageResponder([&](const MessageRecord& m) {
      errors << m.text;
      return int(mrOk);
    });
    printDialogChooses(pdf);
    browser->ExecWB(OLECMDID_PRINT);
    if (c.closeWindow) {
      // As a person closes it: not within the engine's first moments on the request, when
      // the engine itself cannot yet let the page go.
      waitUntil([] { return false; }, 100);
      rec.reset();
      browser.reset();
    } else {
      browser->page()->load(QUrl(QStringLiteral("chrome://kill")));
    }
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.told).arg(pdf)});
    EXPECT_FALSE(QFileInfo::exists(pdf));
    TWebBrowser other;
    EXPECT_EQ(other.QueryStatusWB(OLECMDID_PAGESETUP), kReady);
    setMessageResponder({});
  }
}
