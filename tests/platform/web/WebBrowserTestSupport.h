/*
 * Drives a real browser control from a test and keeps what it signals, so that tests can check the
 * order and pairing of events after the fact. The fixture builds a control for each test and
 * attaches a recorder to it. A load notes how many navigations were recorded, starts one, then
 * runs the event loop until that number has grown and the control is idle. Everything happens on
 * the one thread that runs this loop, so signals and page callbacks arrive only while a test waits
 * or calls into the control. The recorder refers to the control and has to be destroyed before it.
 */
#pragma once
// A browser control on screen (offscreen platform), the local HTTP server, a temporary
// store, and a record of every event the control raises.
#include "platform/WebBrowser.h"
#include "support/LocalHttpServer.h"
#include "support/TempStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <ostream>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QUrl& u, std::ostream* os) { *os << "QUrl(" << u.toString().toStdString() << ')'; }

namespace webtest {

// Generous: the engine starts slowly on a loaded machine.
constexpr int kLoadTimeoutMs = 90000;

// Runs the event loop in turns of up to 20 ms until the condition holds, and returns false once
// the time is up. The condition is tested before the clock, so one that already holds succeeds
// without handling any events. A condition that is never true turns this into a plain wait during
// which late events still arrive.
template <class Pred> bool waitUntil(Pred pred, int ms = kLoadTimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct ProgressEvent {
  int progress;
  int progressMax;
  int enginePercent; // the engine's last load percentage when the event came
  int readyState;
  bool busy;
};

// One entry of the common log, which keeps the order across kinds. The text is the title or the
// address; a and b are progress and maximum for Progress, and command number and 1 or 0 for
// Command.
struct Event {
  enum Kind { Begin, Complete, Progress, Title, Navigate, Command } kind;
  QString text;
  int a = 0;
  int b = 0;
};

class Recorder {
public:
  explicit Recorder(platform::TWebBrowser& browser) : m_browser(browser) {
    using platform::TWebBrowser;
    QObject::connect(browser.page(), &QWebEnginePage::loadProgress, &m_context, [this](int p) { enginePercent = p; });
    QObject::connect(&browser, &TWebBrowser::DownloadBegin, &m_context, [this] {
      ++begins;
      events.push_back({Event::Begin, {}});
    });
    QObject::connect(&browser, &TWebBrowser::DownloadComplete, &m_context, [this] {
      ++completes;
      events.push_back({Event::Complete, {}});
    });
    QObject::connect(&browser, &TWebBrowser::ProgressChange, &m_context, [this](int p, int max) {
      progress.push_back({p, max, enginePercent, m_browser.ReadyState(), m_browser.Busy()});
      events.push_back({Event::Progress, {}, p, max});
    });
    QObject::connect(&browser, &TWebBrowser::TitleChange, &m_context, [this](const QString& t) {
      titles << t;
      events.push_back({Event::Title, t});
    });
    QObject::connect(&browser, &TWebBrowser::NavigateComplete2, &m_context, [this](const QString& u) {
      navigations << u;
      // Keeps the newest title known when the navigation completed, which shows whether the title
      // came first. It is empty if no title has come since the last clear.
      captionAtNavigate << (titles.isEmpty() ? QString() : titles.last());
      events.push_back({Event::Navigate, u});
    });
    QObject::connect(&browser, &TWebBrowser::CommandStateChange, &m_context, [this](int c, bool e) {
      events.push_back({Event::Command, {}, c, e ? 1 : 0});
    });
  }

  // Searches from the newest event back. A command that was never reported gives nullopt, which
  // equals neither true nor false, so a test expecting false also proves that a report came.
  std::optional<bool> lastCommandState(int command) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == Event::Command && it->a == command)
        return it->b != 0;
    return std::nullopt;
  }
  int count(Event::Kind kind) const {
    int n = 0;
    for (const auto& e : events)
      n += e.kind == kind;
    return n;
  }
  void clear() {
    events.clear();
    progress.clear();
    titles.clear();
    navigations.clear();
    captionAtNavigate.clear();
    begins = completes = 0;
  }

  int enginePercent = 0;
  int begins = 0;
  int completes = 0;
  std::vector<ProgressEvent> progress;
  std::vector<Event> events;
  QStringList titles;
  QStringList navigations;
  QStringList captionAtNavigate;

private:
  platform::TWebBrowser& m_browser;
  // Receiver of all the connections. As the last member it is destroyed first, which cuts the
  // connections before the lists they write to go away.
  QObject m_context;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline quint16 closedPort() {
  // Port 0 in the zeroed address lets the system pick a free port, and getsockname then tells
  // which one it was.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class BrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::TWebBrowser::setDialogHooks({});
    browser = std::make_unique<platform::TWebBrowser>();
    browser->resize(800, 600);
    browser->show();
    rec = std::make_unique<Recorder>(*browser);
  }
  void TearDown() override {
    // The recorder goes first, since it holds a reference to the control.
    rec.reset();
    browser.reset();
    platform::TWebBrowser::setDialogHooks({});
  }

  // Navigates and waits until a navigation completes and the control is idle again.
  bool load(const QString& address) {
    const qsizetype before = rec->navigations.size();
    browser->Navigate(address);
    return waitIdleAfter(before);
  }
  // Both conditions are needed: right after Navigate the control may not be busy yet, and when the
  // navigation completes it may still be loading.
  bool waitIdleAfter(qsizetype navigationsBefore) {
    return waitUntil([&] { return rec->navigations.size() > navigationsBefore && !browser->Busy(); });
  }
  // The document's text, read from the page itself.
  QString pageText() {
    // The engine hands the text over later through a callback, so the event loop runs until it has
    // come. After 30 seconds without an answer the result is empty.
    QString text;
    bool done = false;
    browser->page()->toPlainText([&](const QString& t) {
      text = t;
      done = true;
    });
    waitUntil([&] { return done; }, 30000);
    return text;
  }
  QString writeLocalPage(const QString& name, const QString& title,
                         const QString& body = QStringLiteral("<p>Local text</p>")) {
    const QString path = tmp.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(testsupport::HttpRoute::htmlText(title, body));
    return path;
  }

  testsupport::TempStore store;
  testsupport::LocalHttpServer server;
  QTemporaryDir tmp;
  std::unique_ptr<platform::TWebBrowser> browser;
  std::unique_ptr<Recorder> rec;
};

} // namespace webtest
