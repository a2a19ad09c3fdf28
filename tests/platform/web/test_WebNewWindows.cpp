// Windows a page asks for, and the question before a form's answer is loaded again.
#include "WebPageInput.h"

#include "platform/Messages.h"

#include <QMessageBox>
#include <functional>
#include <stdexcept>

using namespace webtest;
using platform::TWebBrowser;
using testsupport::HttpRoute;

class NewWindows : public BrowserTest {
protected:
  void TearDown() override {
    TWebBrowser::setNewWindowProvider({});
    platform::setMessageResponder({});
    BrowserTest::TearDown();
  }
  // The windows the control opened of its own (there is no program to open them).
  QList<TWebBrowser*> ownWindows() const {
    QList<TWebBrowser*> list;
    for (TWebBrowser* w : browser->findChildren<TWebBrowser*>())
      if (w->isWindow() && w->isVisible())
        list << w;
    return list;
  }
  void clickPage(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_TRUE(webtest::clickPage(*browser, button, modifiers));
  }
};

TEST_F(NewWindows, WhatTheUserOpensInANewWindowOpensThereAndTheOpenerStays) {
  server.setRoute("/popper", HttpRoute::html(
      "Popper", "<script>document.title = window.open('/page3') === null ? 'refused' : 'opened';</script>"));
  struct Case {
    const char* name;
    QString body;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    const char* opened; // path of the new window's page
  };
  const Case cases[] = {
      {"a link with target _blank", bigLink("href='/page2' target='_blank'"), Qt::LeftButton, {}, "/page2"},
      {"a middle-click on a link", bigLink("href='/page2'"), Qt::MiddleButton, {}, "/page2"},
      {"a Ctrl+click on a link", bigLink("href='/page2'"), Qt::LeftButton, Qt::ControlModifier, "/page2"},
      // The page it opens tries a pop-up of its own while it loads: refused.
      {"window.open from a click", bigLink("href='#' onclick=\"window.w = window.open('/popper'); return false;\""),
       Qt::LeftButton, {}, "/popper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qDeleteAll(ownWindows());
    server.setRoute("/opener", HttpRoute::html("Opener", c.body));
    ASSERT_TRUE(load(server.url("/opener")));
    clickPage(c.button, c.modifiers);
    ASSERT_TRUE(waitUntil([&] {
      const auto windows = ownWindows();
      return windows.size() == 1 && windows[0]->LocationURL() == server.url(c.opened) && !windows[0]->Busy();
    }));
    TWebBrowser* opened = ownWindows().value(0);
    EXPECT_EQ(browser->LocationURL(), server.url("/opener"));
    EXPECT_EQ(browser->LocationName(), "Opener");
    EXPECT_EQ(opened->windowTitle(), opened->LocationName());
    if (QLatin1String(c.opened) == QLatin1String("/popper")) {
      EXPECT_TRUE(waitUntil([&] { return opened->LocationName() == "refused"; }, 20000)) << opened->LocationName().toStdString();
      // The script's window object is the window that opened.
      EXPECT_EQ(evaluate(*browser, "window.w && !window.w.closed ? window.w.document.title : 'none'").toString(),
                "refused");
      EXPECT_EQ(evaluate(*opened, "window.opener === null").toBool(), false);
    }
  }
  EXPECT_EQ(server.hits("/page3"), 0);

  // From a page kept off line the new window is off line too.
  qDeleteAll(ownWindows());
  server.setRoute("/opener", HttpRoute::html("Opener", bigLink("href='/page3' target='_blank'")));
  ASSERT_TRUE(load(server.url("/opener")));
  browser->setOffline(true);
  clickPage(Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return ownWindows().size() == 1 && ownWindows()[0]->ReadyState() == 4; }));
  EXPECT_TRUE(ownWindows()[0]->Offline());
  EXPECT_EQ(server.hits("/page3"), 0);
}

TEST_F(NewWindows, APopUpNoUserAskedForIsRefusedAndTheScriptSeesNull) {
  server.setRoute("/popup", HttpRoute::html(
      "Popup", "<script>document.title = window.open('/page3') === null ? 'refused' : 'opened';</script>"));
  ASSERT_TRUE(load(server.url("/popup")));
  ASSERT_TRUE(waitUntil([&] { return browser->LocationName() != "Popup"; }, 20000));
  EXPECT_EQ(browser->LocationName(), "refused");
  // A script's click on a link is no user's either.
  server.setRoute("/scripted", HttpRoute::html(
      "Scripted", bigLink("href='/page3' target='_blank'") + "<script>document.getElementById('l').click();</script>"));
  ASSERT_TRUE(load(server.url("/scripted")));
  // Then the user opens one: the only window that opens, and nothing else asked for page 3.
  server.setRoute("/opener", HttpRoute::html("Opener", bigLink("href='/page2' target='_blank'")));
  ASSERT_TRUE(load(server.url("/opener")));
  clickPage(Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return ownWindows().size() == 1 && ownWindows()[0]->LocationURL() == server.url("/page2"); }));
  EXPECT_EQ(server.hits("/page3"), 0);
  EXPECT_EQ(ownWindows().size(), 1);
}

TEST_F(NewWindows, AWindowTheProgramCannotMakeIsNotOpenedAndTheScriptSeesItClosed) {
  std::vector<platform::MessageRecord> shown;
  platform::setMessageResponder([&](const platform::MessageRecord& r) {
    shown.push_back(r);
    return int(platform::mrOk);
  });
  server.setRoute("/opener", HttpRoute::html(
      "Opener", bigLink("href='#' onclick=\"window.w = window.open('/page2'); return false;\"")));
  const QString held = "window.w === undefined ? 'none' : window.w === null ? 'null' : window.w.closed ? 'closed' : 'open'";
  // One that has no window to give, and one that fails: its error is shown.
  int asked = 0;
  const std::function<TWebBrowser*()> providers[] = {
      [&]() -> TWebBrowser* {
        ++asked;
        return nullptr;
      },
      [&]() -> TWebBrowser* {
        ++asked;
        throw std::runtime_error("No window today");
      },
  };
  for (const auto& provider : providers) {
    TWebBrowser::setNewWindowProvider(provider);
    ASSERT_TRUE(load(server.url("/opener")));
    clickPage(Qt::LeftButton);
    // The engine hands the script a window at once, and closes it when nobody takes it.
    EXPECT_TRUE(waitUntil([&] { return evaluate(*browser, held).toString() == "closed"; }, 20000))
        << evaluate(*browser, held).toString().toStdString();
  }
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, platform::MsgKind::Error);
  EXPECT_EQ(shown[0].text, "No window today.");
  EXPECT_TRUE(ownWindows().isEmpty());
  EXPECT_EQ(browser->LocationURL(), server.url("/opener"));
  EXPECT_EQ(server.hits("/page2"), 0);
}

TEST_F(NewWindows, RefreshOfAFormsAnswerAsksBeforeSendingItAgain) {
  server.setRoute("/form", HttpRoute::html(
      "Form", clickable("<form method='post' action='/result'><button style='display:block;height:300px'>Send</button>"
                        "<input name='a' value='1'></form>")));
  HttpRoute result = HttpRoute::html("Result", "<p>Thank you</p>");
  result.cacheable = true;
  server.setRoute("/result", result);
  ASSERT_TRUE(load(server.url("/form")));
  qsizetype before = rec->navigations.size();
  clickPage(Qt::LeftButton);
  ASSERT_TRUE(waitIdleAfter(before));
  ASSERT_EQ(browser->LocationURL(), server.url("/result"));
  ASSERT_EQ(server.hits("/result"), 1);
  ASSERT_TRUE(server.lastRequestHead("/result").startsWith("POST "));

  {
    // Cancel: nothing is sent and no load begins; the next load is the one asked for.
    ResendAnswerer answer(QMessageBox::Cancel);
    rec->clear();
    browser->Refresh();
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(answer.title, "Web Browser");
    EXPECT_TRUE(answer.text.contains("send that information once more")) << answer.text.toStdString();
    ASSERT_TRUE(load(server.url("/page1")));
    EXPECT_EQ(rec->begins, 1);
    EXPECT_EQ(rec->navigations, QStringList{server.url("/page1")});
    EXPECT_EQ(server.hits("/result"), 1);
  }
  // Back to the answer comes from the cache, unasked and unsent.
  before = rec->navigations.size();
  browser->GoBack();
  ASSERT_TRUE(waitIdleAfter(before));
  ASSERT_EQ(browser->LocationURL(), server.url("/result"));
  EXPECT_EQ(browser->LocationName(), "Result");
  EXPECT_EQ(server.hits("/result"), 1);
  {
    // Retry: the form goes once more.
    ResendAnswerer answer(QMessageBox::Retry);
    before = rec->navigations.size();
    browser->Refresh();
    ASSERT_TRUE(waitIdleAfter(before));
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(server.hits("/result"), 2);
    EXPECT_TRUE(server.lastRequestHead("/result").startsWith("POST "));
  }
  {
    // The page before it was a plain one: its refresh asks nothing.
    ResendAnswerer answer(QMessageBox::Cancel);
    before = rec->navigations.size();
    browser->GoBack();
    ASSERT_TRUE(waitIdleAfter(before));
    ASSERT_EQ(browser->LocationURL(), server.url("/form"));
    const int formHits = server.hits("/form");
    before = rec->navigations.size();
    browser->Refresh();
    ASSERT_TRUE(waitIdleAfter(before));
    EXPECT_EQ(answer.asked, 0);
    EXPECT_EQ(server.hits("/form"), formHits + 1);
  }
  // In silent mode nothing is asked, and nothing sent again.
  before = rec->navigations.size();
  browser->GoForward();
  ASSERT_TRUE(waitIdleAfter(before));
  ASSERT_EQ(browser->LocationURL(), server.url("/result"));
  EXPECT_EQ(server.hits("/result"), 2);
  browser->setSilent(true);
  {
    ResendAnswerer answer(QMessageBox::Retry);
    browser->Refresh();
    ASSERT_TRUE(load(server.url("/page2")));
    EXPECT_EQ(answer.asked, 0);
    EXPECT_EQ(server.hits("/result"), 2);
  }
}
