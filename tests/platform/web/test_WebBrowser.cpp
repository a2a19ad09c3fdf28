// Loads through the web browser control from a server on 127.0.0.1: the events and
// properties the browser windows are written against.
#include "WebBrowserTestSupport.h"

#include "platform/WebBrowserLogic.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QWebEngineView>
#include <functional>

using namespace platform;
using webtest::BrowserTest;
using webtest::Event;
using webtest::waitUntil;

namespace {

// The description depends on the locale and the installed MIME data, so the expected text is
// looked up rather than written out.
QString htmlDescription() { return QMimeDatabase().mimeTypeForName(QStringLiteral("text/html")).comment(); }

// Every progress event but the last carries the engine's percentage; the last is -1.
void expectProgressOfOneLoad(const std::vector<webtest::ProgressEvent>& events) {
  // An assertion that fails in here ends only this function; the calling test goes on.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().progress, -1);
  EXPECT_FALSE(events.back().busy);
  EXPECT_EQ(events.back().readyState, 4);
  int lastProgress = 0;
  // Writing i + 1 < size leaves out the closing event, which follows other rules, and avoids
  // subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const auto& e = events[i];
    SCOPED_TRACE(testing::Message() << "event " << i << ": " << e.progress << " of " << e.progressMax);
    ASSERT_GT(e.progressMax, 0);
    // The maximum is a divisor two lines down, so a zero must end the check here.
    EXPECT_NE(e.progress, e.progressMax);
    // The pair has to give back the engine's percentage by whole-number division: 512 of 1024
    // gives 51200 / 1024 = 50. The product is formed in 64 bits because a byte count of some 21
    // million times 100 no longer fits an int.
    EXPECT_EQ(qint64(e.progress) * 100 / e.progressMax, e.enginePercent);
    EXPECT_GE(e.progress, lastProgress); // bytes received only grow
    EXPECT_TRUE(e.busy);
    lastProgress = e.progress;
  }
}

} // namespace

// A new control has no history, so going back or forward raises an error instead of being ignored.
TEST_F(BrowserTest, BeforeAnyLoad) {
  EXPECT_EQ(browser->ReadyState(), 0);
  EXPECT_FALSE(browser->Busy());
  EXPECT_EQ(browser->LocationURL(), QString());
  EXPECT_FALSE(browser->CanGoBack());
  EXPECT_THROW(browser->GoBack(), EWebBrowserError);
  EXPECT_THROW(browser->GoForward(), EWebBrowserError);
}

// Checks one plain load from three sides: the recorded events, the properties afterwards and the
// text the page really shows.
TEST_F(BrowserTest, LoadRaisesTheEventsOfOneNavigation) {
  ASSERT_TRUE(load(server.url("/page1")));
  EXPECT_EQ(rec->titles.last(), QStringLiteral("Page One"));
  ASSERT_EQ(rec->navigations, QStringList{server.url("/page1")});
  EXPECT_EQ(rec->captionAtNavigate.last(), QStringLiteral("Page One")); // the title comes first
  EXPECT_EQ(rec->begins, 1);
  EXPECT_EQ(rec->completes, 1);
  expectProgressOfOneLoad(rec->progress);

  // Begin opens the load, before any progress; the update of commands comes with both ends.
  ASSERT_FALSE(rec->events.empty());
  EXPECT_EQ(rec->events.front().kind, Event::Begin);
  EXPECT_EQ(rec->lastCommandState(CSC_UPDATECOMMANDS), true);
  int updates = 0;
  // Adds one for each update event, whatever its state. At least two are required, and more are
  // allowed.
  for (const auto& e : rec->events)
    updates += e.kind == Event::Command && e.a == CSC_UPDATECOMMANDS;
  EXPECT_GE(updates, 2);

  EXPECT_EQ(browser->ReadyState(), 4);
  EXPECT_FALSE(browser->Busy());
  EXPECT_EQ(browser->LocationURL(), server.url("/page1"));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page One"));
  EXPECT_EQ(browser->Type(), htmlDescription());
  EXPECT_TRUE(pageText().contains(QStringLiteral("Text of page one")));
}

TEST_F(BrowserTest, TypedAddressWithoutSchemeMeansHttp) {
  ASSERT_TRUE(load(QStringLiteral("127.0.0.1:%1/page2").arg(server.port())));
  EXPECT_EQ(browser->LocationURL(), server.url("/page2"));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page Two"));
}

// All rows run in the same control, and /text has to stay last because the type checked after the
// loop is that of the last page loaded.
TEST_F(BrowserTest, OneNavigateCompletePerTopLevelLoad) {
  struct Case {
    const char* path;
    const char* finalPath;
    const char* title;
  } cases[] = {
      {"/redirect", "/page2", "Page Two"}, // a redirect is one load
      {"/frames", "/frames", "Frame Page"}, // frames are not reported apart
      {"/text", "/text", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Forgets the previous row's events, so that the exact counts below belong to this load alone.
    rec->clear();
    ASSERT_TRUE(load(server.url(c.path)));
    waitUntil([&] { return false; }, 300); // anything late would show here
    EXPECT_EQ(rec->navigations, QStringList{server.url(c.finalPath)});
    EXPECT_EQ(rec->begins, 1);
    EXPECT_EQ(rec->completes, 1);
    if (c.title) {
      EXPECT_EQ(browser->LocationName(), QString::fromLatin1(c.title));
    }
  }
  EXPECT_EQ(browser->Type(), webbrowser::mimeDescription(QStringLiteral("text/plain")));
}

// The first round starts from a control that has loaded nothing, the second from a finished page
// whose state 4 must not leak into the new load.
TEST_F(BrowserTest, ReadyStateFollowsASlowLoad) {
  // Also after a complete page: until the slow one's headers come, the page left is sampled.
  for (const char* before : {"", "/page1"}) {
    SCOPED_TRACE(before);
    if (*before) {
      ASSERT_TRUE(load(server.url(before)));
    }
    rec->clear();
    ASSERT_TRUE(load(server.url("/slow")));
    expectProgressOfOneLoad(rec->progress);
    // Repeats are folded as they are collected, so 1, 1, 2, 2, 4 becomes 1, 2, 4. The sort check
    // then means that the state never falls back during the load.
    std::vector<int> states;
    for (const auto& e : rec->progress)
      if (states.empty() || states.back() != e.readyState)
        states.push_back(e.readyState);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), 1);
    EXPECT_EQ(states.back(), 4);
    // State 2 has to be seen by itself; state 3 may be missing, as a short phase can fall between
    // two samples.
    EXPECT_NE(std::find(states.begin(), states.end(), 2), states.end()) << "no first-response state seen";
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
  }
}

// One script makes each sampled property throw, the other gives it false but well-formed values: a
// load already complete, 20 million bytes received and a type of 100005 characters. In both cases
// the events must look like those of an ordinary load.
TEST_F(BrowserTest, APageThatBreaksOrFakesWhatIsSampledStillGetsWholeEvents) {
  // The page's own scripts share the world the control samples in.
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"throws",
       "function no() { throw new Error('no'); }"
       "Object.defineProperty(performance, 'timeOrigin', { get: no });"
       "performance.getEntriesByType = no;"
       "Object.defineProperty(document, 'readyState', { get: no });"
       "Object.defineProperty(document, 'contentType', { get: no });"},
      {"lies",
       "Object.defineProperty(performance, 'timeOrigin', { value: 1 });"
       "performance.getEntriesByType = function () { return [{ responseEnd: 1, transferSize: 2e7 }]; };"
       "Object.defineProperty(document, 'readyState', { value: 'complete' });"
       "Object.defineProperty(document, 'contentType', { value: 'text/' + 'x'.repeat(100000) });"},
  };
  ASSERT_TRUE(load(server.url("/page1")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Slow, so that the control samples it while it loads.
    auto route = testsupport::HttpRoute::html(QStringLiteral("Hostile Page"),
                                              QStringLiteral("<script>%1</script><p>%2</p>")
                                                  .arg(QString::fromLatin1(c.script), QString(4096, QLatin1Char('a'))));
    // The 4096 letters alone fill eight slices of 512 bytes, and with 100 ms between slices the
    // load lasts long enough to be sampled several times.
    route.sliceBytes = 512;
    route.sliceDelayMs = 100;
    route.chunked = true;
    const QString path = QStringLiteral("/hostile-") + QString::fromLatin1(c.name);
    server.setRoute(path, route);
    rec->clear();
    ASSERT_TRUE(load(server.url(path)));
    waitUntil([&] { return false; }, 300); // anything late would show here
    EXPECT_EQ(rec->navigations, QStringList{server.url(path)});
    EXPECT_EQ(rec->begins, 1);
    EXPECT_EQ(rec->completes, 1);
    expectProgressOfOneLoad(rec->progress);
    EXPECT_EQ(browser->LocationName(), QStringLiteral("Hostile Page"));
    // The second script claims a far longer type, so this shows that what a page says about itself
    // is cut to a bounded length.
    EXPECT_LE(browser->Type().size(), 255);
    // And the next page is told apart from it.
    rec->clear();
    // An ordinary page follows in the same control: nothing the script changed may carry over into
    // its events or its type.
    ASSERT_TRUE(load(server.url("/page2")));
    EXPECT_EQ(rec->completes, 1);
    EXPECT_EQ(browser->Type(), htmlDescription());
  }
}

TEST_F(BrowserTest, ProgressCountsTheBytesOfALargePage) {
  ASSERT_TRUE(load(server.url("/large")));
  expectProgressOfOneLoad(rec->progress);
  // Collects the distinct byte counts. Leaving out values of 0 and below drops both the start of
  // the load and the closing -1.
  std::vector<int> values;
  for (const auto& e : rec->progress)
    if (e.progress > 0 && (values.empty() || values.back() != e.progress))
      values.push_back(e.progress);
  // The page is about 4 MB and arrives over more than a second: the byte count is sampled
  // while it streams in, so it rises in steps and reaches the megabytes.
  EXPECT_GE(values.size(), 2u);
  ASSERT_FALSE(values.empty());
  EXPECT_GT(values.back(), 1024 * 1024);
}

// Walks a history of two pages and checks the reported states at each end. Comparing with false
// also requires that a state was reported, since a missing one is nullopt.
TEST_F(BrowserTest, BackAndForwardStatesFollowTheHistory) {
  ASSERT_TRUE(load(server.url("/page1")));
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEBACK), false);
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEFORWARD), false);
  ASSERT_TRUE(load(server.url("/page2")));
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEBACK), true);
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEFORWARD), false);
  EXPECT_TRUE(browser->CanGoBack());

  // The states come after the navigate complete, which the window answers by enabling both.
  qsizetype lastNavigate = -1, lastBackState = -1;
  // Finds the last position of each kind in the common log. Both start at -1, so if no back state
  // was ever reported the comparison below fails.
  for (size_t i = 0; i < rec->events.size(); ++i) {
    if (rec->events[i].kind == Event::Navigate)
      lastNavigate = qsizetype(i);
    if (rec->events[i].kind == Event::Command && rec->events[i].a == CSC_NAVIGATEBACK)
      lastBackState = qsizetype(i);
  }
  EXPECT_GT(lastBackState, lastNavigate);

  // The count has to be taken before GoBack, or a navigation that completes quickly would already
  // be included and the wait would run to its limit.
  const qsizetype before = rec->navigations.size();
  browser->GoBack();
  ASSERT_TRUE(waitIdleAfter(before));
  EXPECT_EQ(browser->LocationURL(), server.url("/page1"));
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEBACK), false);
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEFORWARD), true);
  // The first page is showing again, so there is nothing further back and the call has to throw.
  EXPECT_THROW(browser->GoBack(), EWebBrowserError);

  const qsizetype again = rec->navigations.size();
  browser->GoForward();
  ASSERT_TRUE(waitIdleAfter(again));
  EXPECT_EQ(browser->LocationURL(), server.url("/page2"));
  EXPECT_EQ(rec->lastCommandState(CSC_NAVIGATEFORWARD), false);
}

// Covers an address nobody answers and two that can't be parsed: port 99999 lies above the highest
// port, 65535, and the other has a blank after the host. Each ends as a completed navigation to an
// error page, so load succeeds for all three.
TEST_F(BrowserTest, FailedLoadsShowTheControlsOwnPage) {
  // Taken once for the whole test; the first row needs a port where the connection is refused at
  // once instead of timing out.
  const quint16 closed = webtest::closedPort();
  struct Case {
    QString address;
    QString title;
  } cases[] = {
      {QStringLiteral("http://127.0.0.1:%1/missing?q=\"'<b>").arg(closed), QStringLiteral("Cannot find server")},
      {QStringLiteral("http://127.0.0.1:99999/"), QStringLiteral("Invalid syntax error")},
      {QStringLiteral("http://127.0.0.1 :80/"), QStringLiteral("Invalid syntax error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    rec->clear();
    ASSERT_TRUE(load(c.address));
    // The caption the window records history under is the error page's title.
    EXPECT_EQ(rec->captionAtNavigate.last(), c.title);
    EXPECT_EQ(rec->navigations.size(), 1);
    EXPECT_EQ(browser->LocationName(), c.title);
    EXPECT_EQ(browser->Type(), htmlDescription());
    // Only the pairing is checked here, not that there was exactly one pair.
    EXPECT_EQ(rec->begins, rec->completes);
    // The location is the error page's own, which carries the attempted address (as the
    // engine writes it).
    const std::optional<QString> attempted = webbrowser::errorPageAddress(browser->LocationURL());
    ASSERT_TRUE(attempted) << browser->LocationURL().toStdString();
    const webbrowser::ParsedAddress parsed = webbrowser::parseAddress(c.address);
    // A valid address went through the engine, so both sides are decoded before comparing: a quote
    // may come back as %22 on one side only. An invalid one never became a URL and must be kept
    // letter for letter.
    if (parsed.valid) {
      // The engine may percent-encode more of the query than Qt does.
      EXPECT_EQ(QUrl::fromPercentEncoding(attempted->toUtf8()), QUrl::fromPercentEncoding(parsed.url.toString().toUtf8()));
    } else {
      EXPECT_EQ(*attempted, c.address);
    }
    EXPECT_EQ(rec->navigations.last(), browser->LocationURL());
    // The engine's own title may trail the one the control reports, so it is waited for before the
    // text is read.
    ASSERT_TRUE(waitUntil([&] { return browser->page()->title() == c.title; }));
    const QString text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("The page cannot be displayed"))) << text.toStdString();
  }
}

// Going back has to restore the error page together with the address it carries, although that
// address could never be loaded.
TEST_F(BrowserTest, SyntaxErrorPageKeepsTheTypedAddressInTheHistory) {
  const QString typed = QStringLiteral("http://127.0.0.1:99999/typed");
  ASSERT_TRUE(load(typed));
  ASSERT_TRUE(load(server.url("/page1")));
  const qsizetype before = rec->navigations.size();
  browser->GoBack();
  ASSERT_TRUE(waitIdleAfter(before));
  EXPECT_EQ(webbrowser::errorPageAddress(browser->LocationURL()), typed);
  EXPECT_EQ(rec->navigations.last(), browser->LocationURL());
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Invalid syntax error"));
}

// The server's hit counts are the proof here: a page that merely looks blocked could still have
// sent its request.
TEST_F(BrowserTest, OffLineBlocksTheNetworkButNotLocalFiles) {
  browser->setOffline(true);
  EXPECT_TRUE(browser->Offline());
  ASSERT_TRUE(load(server.url("/page1")));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Cannot find server"));
  EXPECT_EQ(webbrowser::errorPageAddress(browser->LocationURL()), server.url("/page1"));
  EXPECT_EQ(server.hits("/page1"), 0);
  EXPECT_TRUE(pageText().contains(QStringLiteral("off line")));

  // A local page loads; what it asks of the network does not.
  const QString file = writeLocalPage(QStringLiteral("local.html"), QStringLiteral("Local Page"),
                                      QStringLiteral("<p>Local text</p><img src=\"%1\"><iframe src=\"%2\"></iframe>")
                                          .arg(server.url("/image"), server.url("/page2")));
  ASSERT_TRUE(load(file));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Local Page"));
  // The total covers the image and the frame inside the local page as well as the earlier attempt
  // at /page1.
  EXPECT_EQ(server.totalHits(), 0);
  EXPECT_EQ(browser->LocationURL(), QUrl::fromLocalFile(file).toString());
  EXPECT_EQ(browser->Type(), htmlDescription());

  browser->setOffline(false);
  // The same address now loads, and its count of exactly 1 confirms that the blocked attempt never
  // arrived.
  ASSERT_TRUE(load(server.url("/page1")));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page One"));
  EXPECT_EQ(server.hits("/page1"), 1);
}

// The page's title reveals which answer its script received. In the last row the hook would say
// yes, yet the page gets "no", so silent mode doesn't consult the hook at all.
TEST_F(BrowserTest, SilentModeSuppressesScriptDialogs) {
  struct Case {
    bool silent;
    const char* path;
    bool answer;
    int dialogs;
    const char* title;
  } cases[] = {
      {false, "/alert", true, 1, "Alert Page"},
      {true, "/alert", true, 0, "Alert Page"},
      {false, "/confirm", true, 1, "yes"},
      {false, "/confirm", false, 1, "no"},
      {true, "/confirm", true, 0, "no"}, // unasked is "no"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " silent " << c.silent << " answer " << c.answer);
    int dialogs = 0;
    QString message;
    TWebBrowser::DialogHooks hooks;
    // Counts the questions and keeps the text, so a row can tell a dialog that was never raised
    // from one that was raised and declined.
    hooks.scriptDialog = [&](TWebBrowser::ScriptDialog, const QString& text, QString*) {
      ++dialogs;
      message = text;
      return c.answer;
    };
    TWebBrowser::setDialogHooks(hooks);
    browser->setSilent(c.silent);
    EXPECT_EQ(browser->Silent(), c.silent);
    ASSERT_TRUE(load(server.url(c.path)));
    // The load can be over before the script has changed the title, hence the separate wait.
    ASSERT_TRUE(waitUntil([&] { return browser->page()->title() == QLatin1String(c.title); }));
    EXPECT_EQ(dialogs, c.dialogs);
    if (c.dialogs) {
      EXPECT_FALSE(message.isEmpty());
    }
  }
}

// Without credentials the server's refusal page is shown, whether the prompt was suppressed or
// cancelled; the prompt count tells the two apart.
TEST_F(BrowserTest, SilentModeSuppressesTheLogInPrompt) {
  struct Case {
    bool silent;
    bool answer;
    int prompts;
    const char* title;
  } cases[] = {
      {false, true, 1, "Members Only"},
      {true, true, 0, "Unauthorized"},
      {false, false, 1, "Unauthorized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silent " << c.silent << " answer " << c.answer);
    int prompts = 0;
    TWebBrowser::DialogHooks hooks;
    // Fills in a name and password in every case, so the row that returns false shows that the
    // return value decides and not the filled fields.
    hooks.logIn = [&](const QString& url, const QString& realm, QString* user, QString* password) {
      ++prompts;
      EXPECT_TRUE(url.contains(QStringLiteral("127.0.0.1")));
      EXPECT_EQ(realm, QStringLiteral("Test"));
      *user = QStringLiteral("user");
      *password = QStringLiteral("secret");
      return c.answer;
    };
    TWebBrowser::setDialogHooks(hooks);
    browser->setSilent(c.silent);
    // A server of its own each time: the engine keeps the credentials it was given for a site.
    testsupport::LocalHttpServer site;
    ASSERT_TRUE(load(site.url("/auth")));
    EXPECT_EQ(browser->LocationName(), QLatin1String(c.title));
    EXPECT_EQ(prompts, c.prompts);
  }
}

// Silent mode has to refuse even where the hook would accept: in the first row the answer is true,
// yet no question may be asked and the page must stay hidden.
TEST_F(BrowserTest, SilentModeRejectsCertificateErrorsWithoutAsking) {
  testsupport::LocalHttpServer secure(testsupport::LocalHttpServer::Transport::Tls);
  ASSERT_TRUE(secure.url("/page1").startsWith(QStringLiteral("https://127.0.0.1:")));
  struct Case {
    bool silent;
    bool answer;
    int questions;
    bool shown;
  } cases[] = {
      {true, true, 0, false},
      {false, false, 1, false},
      {false, true, 1, true}, // last: the engine remembers an accepted certificate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silent " << c.silent << " answer " << c.answer);
    int questions = 0;
    TWebBrowser::DialogHooks hooks;
    hooks.certificateError = [&](const QString& url, const QString& description) {
      ++questions;
      EXPECT_TRUE(url.startsWith(QStringLiteral("https://127.0.0.1:"))) << url.toStdString();
      EXPECT_FALSE(description.isEmpty());
      return c.answer;
    };
    TWebBrowser::setDialogHooks(hooks);
    browser->setSilent(c.silent);
    ASSERT_TRUE(load(secure.url("/page1")));
    EXPECT_EQ(questions, c.questions);
    // A refused page's location is the error page's, which carries the address.
    EXPECT_EQ(browser->LocationURL() == secure.url("/page1"), c.shown);
    // Mirrors the check above. An ordinary address is no error page address, so exactly one of the
    // two comparisons holds in each row.
    EXPECT_EQ(webbrowser::errorPageAddress(browser->LocationURL()) == secure.url("/page1"), !c.shown);
    EXPECT_EQ(browser->LocationName() == QStringLiteral("Page One"), c.shown);
    // A refused certificate must stop the load before the request is sent. The count runs on
    // across the rows, and 1 is right for the accepted row because those before it left it at 0.
    EXPECT_EQ(secure.hits("/page1"), c.shown ? 1 : 0);
  }
}

// A load that is stopped still has to close properly: a last progress of -1, a complete event and
// ready state 4.
TEST_F(BrowserTest, StopEndsTheLoadsEvents) {
  browser->Navigate(server.url("/slow"));
  // Waits for the begin event so that Stop meets a load in progress; stopping before that point is
  // tested further down.
  ASSERT_TRUE(waitUntil([&] { return rec->begins == 1; }));
  browser->Stop();
  ASSERT_TRUE(waitUntil([&] { return rec->completes == 1 && !browser->Busy(); }));
  EXPECT_EQ(rec->progress.back().progress, -1);
  EXPECT_EQ(browser->ReadyState(), 4);
  EXPECT_EQ(rec->lastCommandState(CSC_UPDATECOMMANDS), true);
}

// Replaces a load that has already opened. How many pairs that makes is left open, but each begin
// needs its complete and the later page must win.
TEST_F(BrowserTest, NewNavigationDuringALoadKeepsTheEventsPaired) {
  browser->Navigate(server.url("/slow"));
  ASSERT_TRUE(waitUntil([&] { return rec->begins == 1; }));
  ASSERT_TRUE(load(server.url("/page3")));
  // Gives leftover events of the abandoned load time to turn up before the counts are compared.
  waitUntil([&] { return false; }, 300);
  EXPECT_EQ(rec->begins, rec->completes);
  EXPECT_EQ(rec->navigations.last(), server.url("/page3"));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page Three"));
  EXPECT_FALSE(browser->Busy());
}

// Starts a second load from inside the first one's navigate event. The first has not closed at
// that moment, and it still has to get its own complete event.
TEST_F(BrowserTest, HandlerThatNavigatesAgainEndsTheFirstLoadsEvents) {
  bool redirected = false;
  // Connected after the recorder, so the first address is in the log before this handler starts
  // the next load. The flag limits it to one redirection.
  QObject::connect(browser.get(), &TWebBrowser::NavigateComplete2, browser.get(), [&](const QString& url) {
    if (!redirected && url == server.url("/page1")) {
      redirected = true;
      browser->Navigate(server.url("/page2"));
    }
  });
  ASSERT_TRUE(load(server.url("/page1")));
  // The wait inside load asks only for one more navigation, so it may end between the two; this
  // one insists on both.
  ASSERT_TRUE(waitUntil([&] { return rec->navigations.size() == 2 && !browser->Busy(); }));
  EXPECT_EQ(rec->navigations, (QStringList{server.url("/page1"), server.url("/page2")}));
  EXPECT_EQ(rec->begins, 2);
  EXPECT_EQ(rec->completes, 2);
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page Two"));
}

TEST_F(BrowserTest, ALoadEndedBeforeItsRequestHasGoneStillPairsItsEvents) {
  // A network load opens its events when its request has gone: one stopped or replaced at
  // once must still open before it closes, and nothing of it may come outside the pair.
  struct Case {
    const char* name;
    // Runs the row's calls back to back, with no turn of the event loop between them, so that the
    // second call finds the first load not yet opened.
    std::function<void()> act;
  } cases[] = {
      {"stopped", [&] { browser->Navigate(server.url("/slow")); browser->Stop(); }},
      {"replaced", [&] { browser->Navigate(server.url("/slow")); browser->Navigate(server.url("/page2")); }},
      // The engine refuses the port itself: no request is ever made.
      {"refused before any request", [&] { browser->Navigate(QStringLiteral("http://127.0.0.1:25/")); }},
      {"replaced by a file", [&] {
         browser->Navigate(server.url("/slow"));
         browser->Navigate(writeLocalPage(QStringLiteral("local.html"), QStringLiteral("Local")));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec->clear();
    c.act();
    // A fixed wait comes first because the control may look idle before the load has opened;
    // asking only whether it is busy could end the row too early.
    waitUntil([&] { return false; }, 1500);
    ASSERT_TRUE(waitUntil([&] { return !browser->Busy(); }));
    EXPECT_EQ(rec->begins, rec->completes);
    // Replays the log with a counter that may only go from 0 to 1 and back. Begin, Progress,
    // Complete gives 1, 1, 0; a second Begin while it is 1, or a Progress while it is 0, fails.
    // Equal totals alone would miss such a wrong order.
    int open = 0;
    for (const auto& e : rec->events) {
      if (e.kind == Event::Begin) {
        EXPECT_EQ(open, 0) << "a load opened inside another";
        ++open;
      } else if (e.kind == Event::Complete) {
        EXPECT_EQ(open, 1) << "a load closed that was not open";
        --open;
      } else if (e.kind == Event::Progress) {
        EXPECT_EQ(open, 1) << "progress outside a load";
      }
    }
  }
}

// Checks the defaults before anything is written, then shows that GoHome and GoSearch follow
// values changed while the control already exists.
TEST_F(BrowserTest, HomeAndSearchPagesComeFromTheInternetSettings) {
  EXPECT_EQ(InternetSettings::startPage(), QStringLiteral("about:blank"));
  EXPECT_EQ(InternetSettings::searchPage(), QStringLiteral("about:blank"));
  InternetSettings::setStartPage(server.url("/page1"));
  InternetSettings::setSearchPage(server.url("/page2"));

  qsizetype before = rec->navigations.size();
  browser->GoHome();
  ASSERT_TRUE(waitIdleAfter(before));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page One"));

  before = rec->navigations.size();
  browser->GoSearch();
  ASSERT_TRUE(waitIdleAfter(before));
  EXPECT_EQ(browser->LocationName(), QStringLiteral("Page Two"));
}

TEST_F(BrowserTest, DownloadSavesWhereTheUserSays) {
  ASSERT_TRUE(load(server.url("/page1")));
  const QString target = tmp.filePath(QStringLiteral("saved-report.bin"));
  QString suggested;
  TWebBrowser::DialogHooks hooks;
  // Stands in for the save dialog. The returned path has a different name from the suggested one,
  // so a download that ignored the answer would not be found.
  hooks.saveFileName = [&](const QString& s) {
    suggested = s;
    return target;
  };
  TWebBrowser::setDialogHooks(hooks);
  // Taken before the download starts, to show at the end that the history record has not grown.
  const qsizetype navigations = rec->navigations.size();
  browser->Navigate(server.url("/download"));
  // Waits for the full 65536 bytes, since the file may exist while it is still being written.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(target).size() == 64 * 1024; }));
  EXPECT_TRUE(suggested.endsWith(QStringLiteral("report.bin"))) << suggested.toStdString();
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray data = f.readAll();
  ASSERT_EQ(data.size(), 64 * 1024);
  // The expected byte is the low byte of its position, 300 & 0xff = 44. A position above 255 also
  // checks that the pattern wraps, which the size alone can't show.
  EXPECT_EQ(static_cast<unsigned char>(data[300]), 300 & 0xff);
  // The page stays where it was: a download is no navigation.
  ASSERT_TRUE(waitUntil([&] { return !browser->Busy(); }));
  EXPECT_EQ(rec->navigations.size(), navigations);
  EXPECT_EQ(browser->LocationURL(), server.url("/page1"));
  EXPECT_EQ(rec->begins, rec->completes);
}

TEST_F(BrowserTest, CancelledDownloadWritesNothing) {
  ASSERT_TRUE(load(server.url("/page1")));
  int asked = 0;
  TWebBrowser::DialogHooks hooks;
  // A cancelled dialog returns no file name. The counter proves that the question was asked, so
  // the absence of a file is due to the answer.
  hooks.saveFileName = [&](const QString&) {
    ++asked;
    return QString();
  };
  TWebBrowser::setDialogHooks(hooks);
  // One second is taken off because file times can be coarser than the clock, and a file written
  // right away might otherwise seem older than the start.
  const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
  browser->Navigate(server.url("/download"));
  ASSERT_TRUE(waitUntil([&] { return asked == 1 && !browser->Busy(); }));
  // Leaves half a second for a write that might begin after the control has become idle.
  waitUntil([&] { return false; }, 500);
  // The place a download would go by default. A report.bin from some earlier time may lie there,
  // so only one changed since the start counts as a failure.
  const QFileInfo fallback(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(QStringLiteral("report.bin")));
  EXPECT_FALSE(fallback.exists() && fallback.lastModified() >= start);
  EXPECT_EQ(browser->LocationURL(), server.url("/page1"));
}
