// The security mark and what a refused certificate leaves: a browser window of the program
// against an https server on 127.0.0.1 whose certificate is made at test time; and the
// log-in dialog after a wrong password.
#include "WebBrowserTestSupport.h"

#include "platform/WebBrowserLogic.h"
#include "shell/CHILDWIN.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace platform;
using testsupport::waitFor;

namespace {

// Answers each modal dialog the event loop shows: `answer` gets it once it is up and has
// the focus. One that a failed assertion left open is closed, so the test ends.
class ModalAnswer {
public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == m_last || !modal->isVisible() || QApplication::activeWindow() != modal ||
          !QApplication::focusWidget())
        return;
      m_last = modal;
      ++shown;
      m_answer(modal);
      if (::testing::Test::HasFailure())
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
          dialog->reject();
    });
    m_timer.start();
  }
  int shown = 0;

private:
  std::function<void(QWidget*)> m_answer;
  QPointer<QWidget> m_last;
  QTimer m_timer;
};

// The labels of the Properties dialog, read while it is shown.
struct ShownProperties {
  QString address, security, size;
};

} // namespace

TEST(WebErrorLocation, CarriesTheFailedAddressAndIsNoneOfTheWebs) {
  const QString failed = QStringLiteral("https://127.0.0.1:8443/a b?q=\"'<b>#part");
  for (const char* title : {webbrowser::kCannotFindServer, webbrowser::kInvalidSyntax, webbrowser::kCertificateError, ""}) {
    SCOPED_TRACE(title);
    const QString location = webbrowser::errorPageLocation(QString::fromLatin1(title), failed);
    EXPECT_TRUE(location.startsWith(QStringLiteral("res://tarvolo/"))) << location.toStdString();
    EXPECT_EQ(webbrowser::errorPageAddress(location), failed);
  }
  EXPECT_EQ(webbrowser::errorPageAddress(QStringLiteral("https://127.0.0.1/#res://tarvolo/x")), std::nullopt);
  EXPECT_EQ(webbrowser::errorPageAddress(QStringLiteral("res://tarvolo/x.htm")), std::nullopt);
}

// ---- the program's browser window -----------------------------------------------------------

class SecureMark : public testsupport::AppFixture {
protected:
  void SetUp() override {
    TWebBrowser::setDialogHooks({});
    createForms();
    SettingsForm->DocInfoCheckBox->setChecked(true);
  }
  void TearDown() override {
    TWebBrowser::setDialogHooks({});
    AppFixture::TearDown();
  }
  TMDIChild* newWindow(bool silent) {
    SettingsForm->ShowMessagesCheckBox->setChecked(!silent);
    MainForm->NewBrowserWindow();
    TMDIChild* c = MainForm->ActiveMDIChild();
    EXPECT_EQ(c->WebBrowser1->Silent(), silent);
    return c;
  }
  // Types the address into the window's address box and presses Return, as a user does.
  static void typeAndGo(TMDIChild* c, const QString& address) {
    QApplication::setActiveWindow(MainForm);
    QLineEdit* edit = c->URLBox->lineEdit();
    edit->setFocus();
    waitFor([&] { return edit->hasFocus(); }, 2000);
    edit->selectAll();
    QTest::keyClicks(edit, address);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  static bool waitLoaded(TMDIChild* c, const QString& caption) {
    return waitFor([&] { return c->Caption() == caption && !c->WebBrowser1->Busy(); }, webtest::kLoadTimeoutMs);
  }
  static ShownProperties properties() {
    ShownProperties p;
    TWebBrowser::DialogHooks hooks;
    hooks.propertiesDialog = [&](QWidget* dialog) {
      auto text = [&](const char* name) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        // A long run of text gets break points (zero width spaces) to wrap at.
        return label ? label->text().remove(QChar(0x200B)) : QStringLiteral("<missing>");
      };
      p.address = text("addressValue");
      p.security = text("securityValue");
      p.size = text("sizeValue");
    };
    TWebBrowser::setDialogHooks(hooks);
    MainForm->FileProperties1Execute();
    TWebBrowser::setDialogHooks({});
    return p;
  }
  // The certificate question, answered by clicking its button.
  static std::function<void(QWidget*)> clickCertificateAnswer(QMessageBox::StandardButton button, QString* text) {
    return [button, text](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_TRUE(box);
      *text = box->text();
      QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
  }
  // What a refused certificate leaves in the window and the status bar.
  void expectRefusedPage(TMDIChild* c, const QString& address) {
    const QString location = c->WebBrowser1->LocationURL();
    EXPECT_EQ(webbrowser::errorPageAddress(location), address) << location.toStdString();
    EXPECT_EQ(c->URLBox->currentText(), location);
    EXPECT_EQ(MainForm->StatusBar->panelText(3), QString());
    EXPECT_EQ(AnalyserForm->URLsComboBox->currentText(), location);
    const ShownProperties p = properties();
    EXPECT_EQ(p.address, location);
    EXPECT_EQ(p.security, QStringLiteral("Not encrypted"));
    EXPECT_EQ(p.size, QStringLiteral("Not available"));
    // Recorded under the error page's title, with the failed address kept in the URL.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::URL, QString::fromLatin1(webbrowser::kCertificateError), false));
    EXPECT_EQ(reg.ReadString("URL"), location);
    QString text;
    bool done = false;
    c->WebBrowser1->page()->toPlainText([&](const QString& t) {
      text = t;
      done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }, 30000));
    EXPECT_TRUE(text.contains(QStringLiteral("security certificate of this website was not accepted"))) << text.toStdString();
    EXPECT_TRUE(text.contains(address)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("temporarily down"))) << text.toStdString();
  }
};

TEST_F(SecureMark, ARefusedCertificateIsNoSecurePageAndGoAgainCanAcceptIt) {
  testsupport::LocalHttpServer tls(testsupport::TlsIdentity::generate());
  const QString address = tls.url("/page1");
  TMDIChild* c = newWindow(false);

  QString question;
  {
    ModalAnswer no(clickCertificateAnswer(QMessageBox::No, &question));
    typeAndGo(c, address);
    ASSERT_TRUE(waitLoaded(c, QString::fromLatin1(webbrowser::kCertificateError)));
    EXPECT_EQ(no.shown, 1);
  }
  EXPECT_TRUE(question.contains(QStringLiteral("127.0.0.1"))) << question.toStdString();
  EXPECT_EQ(tls.hits("/page1"), 0);
  expectRefusedPage(c, address);

  // Return in the address box, which holds the error page's location, asks again; accepted,
  // the page is shown and marked as the rule says.
  {
    ModalAnswer yes(clickCertificateAnswer(QMessageBox::Yes, &question));
    QApplication::setActiveWindow(MainForm);
    c->URLBox->lineEdit()->setFocus();
    QTest::keyClick(c->URLBox->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitLoaded(c, QStringLiteral("Page One")));
    EXPECT_EQ(yes.shown, 1);
  }
  EXPECT_EQ(c->WebBrowser1->LocationURL(), address);
  EXPECT_EQ(c->URLBox->currentText(), address);
  EXPECT_EQ(MainForm->StatusBar->panelText(3), QStringLiteral("Secure"));
  const ShownProperties p = properties();
  EXPECT_EQ(p.security, QStringLiteral("Encrypted connection (HTTPS)"));
  EXPECT_NE(p.size, QStringLiteral("Not available"));
}

TEST_F(SecureMark, SilentModeRefusesTheCertificateWithTheSameHonestPage) {
  testsupport::LocalHttpServer tls(testsupport::TlsIdentity::generate());
  const QString address = tls.url("/page1");
  TMDIChild* c = newWindow(true);
  ModalAnswer none([](QWidget* w) { ADD_FAILURE() << "asked: " << w->windowTitle().toStdString(); });
  typeAndGo(c, address);
  ASSERT_TRUE(waitLoaded(c, QString::fromLatin1(webbrowser::kCertificateError)));
  EXPECT_EQ(none.shown, 0);
  EXPECT_EQ(MainForm->StatusBar->panelText(1), QMimeDatabase().mimeTypeForName(QStringLiteral("text/html")).comment());
  expectRefusedPage(c, address);
}

// ---- log-in ------------------------------------------------------------------------------

class LogIn : public webtest::BrowserTest {};

TEST_F(LogIn, AWrongPasswordIsSaidSoAndTheUserNameKept) {
  struct Shown {
    QString refusedLine; // empty: none shown
    QString userName;
  };
  std::vector<Shown> shown;
  const char* passwords[] = {"wrong", "secret"};
  ModalAnswer answer([&](QWidget* dialog) {
    auto* line = dialog->findChild<QLabel*>(QStringLiteral("refusedLabel"));
    auto* userEdit = dialog->findChild<QLineEdit*>(QStringLiteral("userEdit"));
    ASSERT_TRUE(userEdit);
    shown.push_back({line && line->isVisible() ? line->text() : QString(), userEdit->text()});
    const size_t i = shown.size() - 1;
    ASSERT_LT(i, std::size(passwords));
    // Typed into whatever has the focus, as the user would: the name only when it is empty.
    if (userEdit->text().isEmpty()) {
      ASSERT_EQ(QApplication::focusWidget(), userEdit);
      QTest::keyClicks(userEdit, QStringLiteral("user"));
      QTest::keyClick(userEdit, Qt::Key_Tab);
    }
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit")));
    QTest::keyClicks(focus, QString::fromLatin1(passwords[i]));
    QTest::keyClick(focus, Qt::Key_Return);
  });
  ASSERT_TRUE(load(server.url("/auth")));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Members Only"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].refusedLine, QString());
  EXPECT_EQ(shown[0].userName, QString());
  EXPECT_EQ(shown[1].refusedLine, QStringLiteral("The user name or password was not accepted."));
  EXPECT_EQ(shown[1].userName, QStringLiteral("user"));
}
