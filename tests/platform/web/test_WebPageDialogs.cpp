// A page's alert, confirm and prompt in the control's own dialogs, and its requests for
// notifications and the location answered by the user's plain question.
#include "WebBrowserTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <functional>
#include <memory>

using namespace platform;
using webtest::BrowserTest;
using webtest::waitUntil;

namespace {

// Calls `act` once with each modal window named `objectName` the event loop shows; any other
// modal window is counted and closed, so a wrong dialog fails the test rather than hangs it.
class ModalWatch {
public:
  // The watch polls every 20 ms because a modal dialog runs its own event loop, in which timers
  // still fire while the test's code waits. The handler captures `this`, so polling lasts exactly
  // as long as the object does.
  ModalWatch(const QString& objectName, std::function<void(QWidget*)> act) : m_act(std::move(act)) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this, objectName] {
      QWidget* modal = QApplication::activeModalWidget();
      // A dialog stays up for a while after it is answered, so the one last handled is passed
      // over. `m_last` turns null when that dialog is deleted, so a later dialog at the same
      // address still counts as new.
      if (!modal || !modal->isVisible() || modal == m_last)
        return;
      // A stranger is not kept in `m_last`: one that ignores the close is counted and closed again
      // on the next tick, so `strangers` can exceed the number of windows.
      if (modal->objectName() != objectName) {
        ++strangers;
        modal->close();
        return;
      }
      // Keys go where the focus is: answer once the dialog has it (on a busy machine the
      // focus comes a little after the dialog shows).
      QWidget* focus = QApplication::focusWidget();
      if (!focus || focus->window() != modal) {
        modal->activateWindow();
        return;
      }
      // Noted before the call, because `m_act` may close or even delete the dialog, after which
      // `modal` must not be used.
      m_last = modal;
      ++shown;
      m_act(modal);
    });
    m_timer.start();
  }
  int shown = 0;
  int strangers = 0;

private:
  std::function<void(QWidget*)> m_act;
  QPointer<QWidget> m_last;
  // Declared last and so destroyed first: the timer stops before the callback and the pointer it
  // uses go.
  QTimer m_timer;
};

QString pageOrigin(const QString& url) {
  const QUrl u(url);
  return QStringLiteral("%1:%2").arg(u.host()).arg(u.port());
}

} // namespace

class PageDialogsTest : public BrowserTest {
protected:
  // Runs a script of the page and waits for its title to become `title`.
  bool runUntilTitle(const QString& script, const QString& title) {
    // The script runs asynchronously and its result is not collected here; the title carries the
    // answer back. `title` must differ from the present one, or the wait ends before the script
    // has run.
    browser->page()->runJavaScript(script);
    return waitUntil([&] { return browser->page()->title() == title; }, 30000);
  }
};

// The cases run one after another in the same loaded page. Their final titles all differ, so a
// title left by the case before cannot end the wait early.
TEST_F(PageDialogsTest, ScriptDialogsShowThePageTextAndHandBackWhatWasTyped) {
  struct Case {
    const char* name;
    QString script;        // its answer becomes the page's title
    QString message;       // as the dialog shows it
    bool hasEdit;
    QString editText;      // the prompt's edit as shown
    // Empty means nothing is typed, so the prompt hands back its default.
    QString typed;         // typed into the focused edit (replacing the selection)
    int key;               // then this key into the focused widget
    QString title;
  } cases[] = {
      {"alert with a line break", QStringLiteral("alert('first <b>line</b>\\nsecond & line'); document.title = 'after alert';"),
       QStringLiteral("first <b>line</b>\nsecond & line"), false, {}, {}, Qt::Key_Return, QStringLiteral("after alert")},
      {"confirm OK", QStringLiteral("document.title = confirm('Go on?\\r\\nReally?') ? 'yes' : 'no';"),
       QStringLiteral("Go on?\nReally?"), false, {}, {}, Qt::Key_Return, QStringLiteral("yes")},
      {"confirm Escape", QStringLiteral("document.title = confirm('Go on?') ? 'yes' : 'no';"), QStringLiteral("Go on?"),
       false, {}, {}, Qt::Key_Escape, QStringLiteral("no")},
      {"prompt with marked-up default", QStringLiteral("document.title = 'got:' + prompt('Your <i>name</i>?', 'def<b>');"),
       QStringLiteral("Your <i>name</i>?"), true, QStringLiteral("def<b>"), QStringLiteral("x<y> &amp; z"), Qt::Key_Return,
       QStringLiteral("got:x<y> &amp; z")},
      {"prompt default kept", QStringLiteral("document.title = 'got:' + prompt('Q', '&lt;a&gt; <a>');"), QStringLiteral("Q"),
       true, QStringLiteral("&lt;a&gt; <a>"), {}, Qt::Key_Return, QStringLiteral("got:&lt;a&gt; <a>")},
      {"prompt Escape", QStringLiteral("document.title = 'got:' + prompt('Q', 'v');"), QStringLiteral("Q"), true,
       QStringLiteral("v"), QStringLiteral("typed"), Qt::Key_Escape, QStringLiteral("got:null")},
  };
  ASSERT_TRUE(load(server.url("/page1")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct Seen {
      QString windowTitle, message, editText;
      // Starts as a value other than the expected PlainText, so a dialog without the label fails
      // the format check too.
      Qt::TextFormat format = Qt::AutoText;
      bool edit = false, editFocused = false;
    } seen;
    // The callback only records what it sees and then answers; the checks come after the script
    // has finished, when the dialog no longer holds up the page.
    ModalWatch watch(QStringLiteral("webScriptDialog"), [&](QWidget* dialog) {
      seen.windowTitle = dialog->windowTitle();
      if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))) {
        // Zero width spaces in the label are invisible to the user but would make the comparison
        // with the page's message fail.
        seen.message = label->text().remove(QChar(0x200B));
        seen.format = label->textFormat();
      }
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("promptEdit"));
      seen.edit = edit != nullptr;
      if (edit) {
        // Read before any key is sent, so this is the default as the page gave it.
        seen.editText = edit->text();
        seen.editFocused = QApplication::focusWidget() == edit;
      }
      QWidget* focus = QApplication::focusWidget();
      if (!focus || focus->window() != dialog)
        focus = dialog;
      // Keys go to the focused widget, not straight to the edit. With "def<b>" selected, typing
      // replaces it and the page gets only "x<y> &amp; z"; without the selection some of the
      // default would remain in the title.
      if (!c.typed.isEmpty())
        QTest::keyClicks(focus, c.typed);
      // Escape must drop even typed text: the script then gets null, and 'got:' + null makes
      // "got:null", where an empty answer would make just "got:".
      QTest::keyClick(focus, Qt::Key(c.key));
    });
    browser->page()->runJavaScript(c.script);
    ASSERT_TRUE(waitUntil([&] { return browser->page()->title() == c.title; }, 30000)) << browser->page()->title().toStdString();
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.strangers, 0);
    EXPECT_EQ(seen.windowTitle, pageOrigin(server.url()) + QStringLiteral(" says"));
    EXPECT_EQ(seen.message, c.message);
    // As plain text, "<b>line</b>" appears as the characters the page sent and is not rendered as
    // bold.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.edit, c.hasEdit);
    if (c.hasEdit) {
      EXPECT_EQ(seen.editText, c.editText);
      EXPECT_TRUE(seen.editFocused);
    }
  }
}

TEST_F(PageDialogsTest, APageThatAsksBeforeItIsLeftIsLeftInSilentModeAndAsksOtherwise) {
  // The mousedown handler changes the title, which tells the test that a click has really reached
  // the page.
  server.setRoute(QStringLiteral("/guarded"),
                  testsupport::HttpRoute::html(QStringLiteral("Guarded"),
                                               QStringLiteral("<script>window.onbeforeunload = function (e) {"
                                                              " e.preventDefault(); e.returnValue = 'x'; return 'x'; };"
                                                              "document.onmousedown = function () { document.title = 'Guarded, clicked'; };"
                                                              "</script><p style='height:2000px'>Guarded</p>")));
  // Each case starts on another page than the guarded one (the last stays there).
  struct Case {
    const char* name;
    bool silent;
    int key;      // the answer to the question, when one is asked
    int questions;
    const char* title;
  } cases[] = {
      {"silent", true, 0, 0, "Page Two"},
      {"leave", false, Qt::Key_Return, 1, "Page Two"},
      {"stay", false, Qt::Key_Escape, 1, "Guarded, clicked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    browser->setSilent(c.silent);
    ASSERT_TRUE(load(server.url("/guarded")));
    // The page asks only once the user has done something in it.
    QWidget* content = browser->view()->focusProxy();
    // Mouse events have to go to the view's focus proxy, the widget that takes the page's input,
    // so the test cannot go on without it.
    ASSERT_NE(content, nullptr);
    // The click is repeated on each poll, since one sent before the page takes input may be lost.
    ASSERT_TRUE(waitUntil(
        [&] {
          QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(100, 100));
          return browser->page()->title() == QLatin1String("Guarded, clicked");
        },
        30000));
    QString message;
    ModalWatch watch(QStringLiteral("webScriptDialog"), [&](QWidget* dialog) {
      if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("messageLabel")))
        message = label->text();
      // The focus widget cannot be null here: ModalWatch calls back only once the focus is inside
      // the dialog.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key));
    });
    // The server's count runs on over the cases, so only the difference from here tells what this
    // navigation asked for.
    const int page2Hits = server.hits("/page2");
    browser->Navigate(server.url("/page2"));
    // Waits first for a question or for the new page. In the "stay" case the title is already
    // "Guarded, clicked", so the next wait alone could pass before anything had happened.
    ASSERT_TRUE(waitUntil([&] { return watch.shown + watch.strangers > 0 || browser->LocationName() == "Page Two"; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !browser->Busy() && browser->page()->title() == QLatin1String(c.title); }, 30000))
        << browser->page()->title().toStdString();
    // A stay leaves the page as it was: nothing of the other page was asked for.
    pageText();
    EXPECT_EQ(server.hits("/page2") - page2Hits, c.key == Qt::Key_Escape ? 0 : 1);
    EXPECT_EQ(watch.shown, c.questions);
    EXPECT_EQ(watch.strangers, 0);
    if (c.questions) {
      EXPECT_TRUE(message.contains(QStringLiteral("leave this page"))) << message.toStdString();
    }
  }
}

// The order of the cases matters: a site's first request is asked in one window, and later ones,
// from either window, must get the same answer with no question.
TEST_F(PageDialogsTest, PermissionRequestsAreAnsweredAndRememberedForTheRun) {
  // Date.now() makes each title new, so a repeated answer still shows as a change. Error code 1 is
  // the refused permission; other errors mean it was given but no position was found, and count as
  // allowed.
  const QString page = QStringLiteral(
      "<script>"
      "function notifications() { Notification.requestPermission().then("
      "  function (r) { document.title = 'notifications:' + r + ':' + Date.now(); }); }"
      "function locate() { navigator.geolocation.getCurrentPosition("
      "  function () { document.title = 'location:allowed:' + Date.now(); },"
      "  function (e) { document.title = 'location:' + (e.code === 1 ? 'refused' : 'allowed') + ':' + Date.now(); }); }"
      "</script>");
  server.setRoute(QStringLiteral("/ask"), testsupport::HttpRoute::html(QStringLiteral("Ask"), page));
  // Drops the last character, so that "/ask" can be appended and the question's text compared with
  // the bare site.
  const QString site = server.url().chopped(1);
  // The same server under another host name is another origin, so it has permissions of its own.
  const QString otherSite = QStringLiteral("http://localhost:%1").arg(server.port());
  // A second window of the same run.
  TWebBrowser other;
  other.resize(400, 300);
  other.show();
  // The engine waits for ever for a position from a location service that is not running: the
  // request is then refused without a question.
  const bool locationService = [] {
    // createDefaultSource may return null where there is no position plugin, which counts as no
    // service.
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    return source && source->error() == QGeoPositionInfoSource::NoError;
  }();

  struct Case {
    const char* name;
    TWebBrowser* window;
    QString site;
    QString call;
    int questions;             // 1 = asked, 0 = answered from what the user said before
    QMessageBox::StandardButton click;
    QString answer;
  } cases[] = {
      {"notifications allowed", browser.get(), site, QStringLiteral("notifications()"), 1, QMessageBox::Yes,
       QStringLiteral("notifications:granted")},
      {"notifications again, other window", &other, site, QStringLiteral("notifications()"), 0, QMessageBox::NoButton,
       QStringLiteral("notifications:granted")},
      {"notifications refused", &other, otherSite, QStringLiteral("notifications()"), 1, QMessageBox::No,
       QStringLiteral("notifications:denied")},
      {"notifications again, first window", browser.get(), otherSite, QStringLiteral("notifications()"), 0,
       QMessageBox::NoButton, QStringLiteral("notifications:denied")},
      {"location refused", browser.get(), otherSite, QStringLiteral("locate()"), locationService ? 1 : 0,
       QMessageBox::No, QStringLiteral("location:refused")},
      {"location again", browser.get(), otherSite, QStringLiteral("locate()"), 0, QMessageBox::NoButton,
       QStringLiteral("location:refused")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWebEnginePage* p = c.window->page();
    // A window already on the site keeps its page, so the two location cases ask from the page
    // loaded for the case before them.
    if (!p->url().toString().startsWith(c.site)) {
      bool loaded = false;
      // Ends the connection with this block; otherwise a later navigation would write to `loaded`
      // after it is gone.
      QObject context;
      QObject::connect(c.window, &TWebBrowser::NavigateComplete2, &context, [&] { loaded = true; });
      c.window->Navigate(c.site + QStringLiteral("/ask"));
      ASSERT_TRUE(waitUntil([&] { return loaded && !c.window->Busy(); }));
    }
    QString question;
    ModalWatch watch(QStringLiteral("webPermissionQuestion"), [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      question = box->text().remove(QChar(0x200B));
      // NoButton finds no button, so a question that should not have come is answered No and then
      // fails the count of `shown`.
      if (QAbstractButton* b = box->button(c.click))
        QTest::mouseClick(b, Qt::LeftButton);
      else
        box->done(QMessageBox::No);
    });
    const QString before = p->title();
    p->runJavaScript(c.call);
    // Waits only for the kind of answer, such as "location", so that a wrong answer shows in the
    // comparison below and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return p->title() != before && p->title().startsWith(c.answer.section(u':', 0, 0)); },
                          30000));
    // Parts 0 to 1 leave out the time: "notifications:granted:1234" becomes
    // "notifications:granted".
    EXPECT_EQ(p->title().section(u':', 0, 1), c.answer);
    EXPECT_EQ(watch.shown, c.questions);
    EXPECT_EQ(watch.strangers, 0);
    if (c.questions) {
      EXPECT_TRUE(question.startsWith(c.site + QStringLiteral(" wants to "))) << question.toStdString();
    }
  }
}

TEST_F(PageDialogsTest, SilentModeRefusesPermissionsWithoutAsking) {
  server.setRoute(QStringLiteral("/ask"),
                  testsupport::HttpRoute::html(QStringLiteral("Ask"), QStringLiteral("<p>Ask</p>")));
  browser->setSilent(true);
  // Its own site, so no earlier answer of the run counts.
  ASSERT_TRUE(load(QStringLiteral("http://localhost:%1/ask").arg(server.port())));
  // An unexpected question is closed at once, so the test fails on the count and does not hang.
  ModalWatch watch(QStringLiteral("webPermissionQuestion"), [](QWidget* w) { static_cast<QDialog*>(w)->done(0); });
  EXPECT_TRUE(runUntilTitle(QStringLiteral("Notification.requestPermission().then(function (r) { document.title = r; });"),
                            QStringLiteral("denied")))
      << browser->page()->title().toStdString();
  EXPECT_EQ(watch.shown, 0);
}

// Both windows have a request pending when the first goes with its question open. The second
// window's request must then bring a question of its own, and the Yes given there must reach its
// page.
TEST_F(PageDialogsTest, AQuestionWhoseWindowIsClosedGoesAndIsAskedAgainOfTheOthers) {
  server.setRoute(QStringLiteral("/ask"), testsupport::HttpRoute::html(QStringLiteral("Ask"), QStringLiteral("<p>Ask</p>")));
  const QString ask = QStringLiteral("Notification.requestPermission().then(function (r) { document.title = r; });");
  ASSERT_TRUE(load(server.url("/ask")));
  // A second window on the same site asks the same while the first one's question is open.
  auto other = std::make_unique<TWebBrowser>();
  other->show();
  bool otherLoaded = false;
  QObject::connect(other.get(), &TWebBrowser::NavigateComplete2, other.get(), [&] { otherLoaded = true; });
  other->Navigate(server.url("/ask"));
  ASSERT_TRUE(waitUntil([&] { return otherLoaded && !other->Busy(); }));
  bool closed = false;
  ModalWatch watch(QStringLiteral("webPermissionQuestion"), [&](QWidget* box) {
    if (!closed) {
      bool asked = false;
      // The callback tells that the script has run, so the second request is made before the first
      // window goes. The permission's own answer comes later, through the title.
      other->page()->runJavaScript(ask, [&](const QVariant&) { asked = true; });
      waitUntil([&] { return asked; }, 30000);
      closed = true;
      // The recorder was set up on this browser, so it goes first.
      rec.reset();
      browser.reset(); // the window goes while its question is open
      return;
    }
    QTest::mouseClick(static_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
  });
  browser->page()->runJavaScript(ask);
  ASSERT_TRUE(waitUntil([&] { return other->page()->title() == QLatin1String("granted"); }, 30000))
      << other->page()->title().toStdString() << " shown " << watch.shown;
  EXPECT_TRUE(closed);
  // One question went with its window and one was answered with Yes.
  EXPECT_EQ(watch.shown, 2);
  EXPECT_EQ(watch.strangers, 0);
  // Destroyed here because `other` was declared before the flags and the watch, and would
  // otherwise outlive them at the end of the test.
  other.reset();
}
