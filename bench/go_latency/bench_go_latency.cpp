// Return typed into a browser window's address box until the HTTP request reaches the
// server, against a bare program: a line edit over a QWebEngineView whose Return loads the
// same kind of address. A server on 127.0.0.1, on a thread of its own, notes the moment each
// request arrives; Return is sent with QTest as a key press and release into the focused box.
//
// Each trial opens a fresh window (ours: File > New; bare: a new view in a QMdiArea), loads
// one address (the first load, which also starts the window's renderer) and then a second
// one in the same window, and closes it; the trials alternate between the two programs.
// Every address is new, so no cache answers it.
// Goal: ours at most 2 ms over the bare view (difference of the medians), first and second load.
//
// Options: --trials N (default 15). Runs headless (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include "BenchQt.h"
#include "BenchStats.h"
#include "app/Startup.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/IPWatch.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/WebBrowser.h"
#include "shell/CHILDWIN.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

// Answers every GET with a small page and notes when each path's request arrived.
class ArrivalServer {
public:
  ArrivalServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0)
      qFatal("cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
  }
  ~ArrivalServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  int port() const { return m_port; }
  // The arrival of the request for `path`, if it came.
  bool arrival(const std::string& path, Clock::time_point& at) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_arrivals.find(path);
    if (it == m_arrivals.end())
      return false;
    at = it->second;
    return true;
  }

private:
  void run() {
    std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
    std::map<int, std::string> pending;
    while (!m_stop) {
      if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
        continue;
      const auto now = Clock::now();
      std::vector<pollfd> next{fds[0]};
      if (fds[0].revents & POLLIN) {
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
          next.push_back({c, POLLIN, 0});
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        const int c = fds[i].fd;
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
          next.push_back(fds[i]);
          continue;
        }
        char buf[4096];
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) {
          pending.erase(c);
          ::close(c);
          continue;
        }
        std::string& req = pending[c];
        // The first bytes of a request line are its arrival.
        if (req.empty()) {
          const std::string head(buf, size_t(n));
          if (head.rfind("GET ", 0) == 0) {
            const auto end = head.find(' ', 4);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrivals.emplace(head.substr(4, end == std::string::npos ? std::string::npos : end - 4), now);
          }
        }
        req.append(buf, size_t(n));
        if (req.find("\r\n\r\n") != std::string::npos) {
          const std::string body = "<!DOCTYPE html><html><head><title>Latency</title></head><body><p>Page</p></body></html>";
          const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
          if (::write(c, reply.data(), reply.size()) < 0) {
            ::close(c);
            pending.erase(c);
            continue;
          }
          req.clear();
        }
        next.push_back({c, POLLIN, 0});
      }
      fds = next;
    }
    for (size_t i = 1; i < fds.size(); ++i)
      ::close(fds[i].fd);
  }
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::map<std::string, Clock::time_point> m_arrivals;
};

void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class Pred> bool waitFor(Pred pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

int g_serial = 0;

// Types the address into the box, sends Return and returns the time until its request
// arrived (ms; negative when it never came), then waits for the load to end.
double typedLoad(ArrivalServer& server, QWidget* box, const std::function<void(const QString&)>& setText,
                 const std::function<bool()>& loaded) {
  const std::string path = "/p" + std::to_string(++g_serial);
  const QString address = QStringLiteral("http://127.0.0.1:%1").arg(server.port()) + QString::fromStdString(path);
  setText(address);
  box->setFocus();
  QCoreApplication::processEvents();
  const auto t0 = Clock::now();
  QTest::keyClick(box, Qt::Key_Return);
  Clock::time_point at;
  if (!waitFor([&] { return server.arrival(path, at); }, 10000))
    return -1;
  waitFor(loaded, 10000);
  processFor(50);
  return double(std::chrono::duration_cast<std::chrono::microseconds>(at - t0).count()) / 1000.0;
}

struct Times {
  std::vector<double> first, second;
  int failed = 0;
};

// A window's first and second typed load; `done` is set by the window when a load ends.
void typedLoadsInOneWindow(ArrivalServer& server, QWidget* box, const std::function<void(const QString&)>& setText,
                           bool& done, Times& out) {
  for (int i = 0; i < 2; ++i) {
    done = false;
    const double ms = typedLoad(server, box, setText, [&] { return done; });
    if (ms < 0)
      ++out.failed;
    else
      (i == 0 ? out.first : out.second).push_back(ms);
  }
}

void trialOurs(ArrivalServer& server, Times& out) {
  MainForm->NewBrowserWindow();
  TMDIChild* child = MainForm->MDIChildren().last();
  processFor(100);
  QWidget* box = child->URLBox->lineEdit();
  bool done = false;
  QObject::connect(child->WebBrowser1, &TWebBrowser::DownloadComplete, child, [&] { done = true; });
  typedLoadsInOneWindow(server, box, [&](const QString& a) { child->URLBox->setEditText(a); }, done, out);
  QPointer<QWidget> sub = child->parentWidget();
  if (sub)
    sub->close();
  waitFor([&] { return sub.isNull(); }, 5000);
  processFor(100);
}

struct Bare {
  QWidget frame;
  QMdiArea* area = nullptr;
  Bare() {
    frame.resize(675, 456);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    area = new QMdiArea(&frame);
    layout->addWidget(area);
    frame.show();
  }
};

void trialBare(Bare& bare, ArrivalServer& server, Times& out) {
  auto* inner = new QWidget;
  auto* layout = new QVBoxLayout(inner);
  auto* edit = new QLineEdit(inner);
  auto* view = new QWebEngineView(inner);
  layout->addWidget(edit);
  layout->addWidget(view, 1);
  QMdiSubWindow* sub = bare.area->addSubWindow(inner);
  sub->setAttribute(Qt::WA_DeleteOnClose, true);
  sub->resize(437, 260);
  sub->show();
  bool done = false;
  QObject::connect(edit, &QLineEdit::returnPressed, view, [edit, view] { view->load(QUrl::fromUserInput(edit->text())); });
  QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool) { done = true; });
  processFor(100);
  typedLoadsInOneWindow(server, edit, [&](const QString& a) { edit->setText(a); }, done, out);
  QPointer<QMdiSubWindow> gone = sub;
  sub->close();
  waitFor([&] { return gone.isNull(); }, 5000);
  processFor(100);
}

} // namespace

int main(int argc, char** argv) {
  int trials = 15;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--trials") && i + 1 < argc) {
      trials = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--trials N]\n", argv[0]);
      return 2;
    }
  }
  bench::prepareQtEnvironment();
  QApplication app(argc, argv);

  QTemporaryDir store;
  RegistryStore::setFilePath(store.filePath(QStringLiteral("registry.db")));
  int errors = 0;
  setMessageResponder([&errors](const MessageRecord& r) {
    if (r.kind == MsgKind::Error) {
      ++errors;
      std::fprintf(stderr, "error box: %s\n", qPrintable(r.text));
    }
    return r.kind == MsgKind::Question ? int(mrYes) : int(mrOk);
  });
  TApplication::setTitle(QStringLiteral("Tarvolini"));
  TIdIPWatch::setProbe([] { return QStringLiteral("192.0.2.1"); }); // on line, as a user is
  startup::CreateForms();
  MainForm->ShowIntroFormTimer->setEnabled(false);
  MainForm->Show();
  Bare bare;
  processFor(300);

  ArrivalServer server;
  Times ours, theirs;
  // One uncounted trial each starts the engine's processes.
  Times warm;
  trialOurs(server, warm);
  trialBare(bare, server, warm);
  for (int t = 0; t < trials; ++t) {
    if (t % 2 == 0) {
      trialOurs(server, ours);
      trialBare(bare, server, theirs);
    } else {
      trialBare(bare, server, theirs);
      trialOurs(server, ours);
    }
  }
  startup::DestroyForms();

  std::printf("Return in the address box until the request reaches the server (ms), %d trials\n", trials);
  std::printf("  %-8s %-22s %8s %8s\n", "load", "", "min", "median");
  bool met = true;
  for (int which = 0; which < 2; ++which) {
    const auto& o = which == 0 ? ours.first : ours.second;
    const auto& b = which == 0 ? theirs.first : theirs.second;
    const char* name = which == 0 ? "first" : "second";
    std::printf("  %-8s %-22s %8.2f %8.2f\n", name, "bare QWebEngineView", bench::minimum(b), bench::median(b));
    std::printf("  %-8s %-22s %8.2f %8.2f\n", "", "Tarvolini", bench::minimum(o), bench::median(o));
    const double over = bench::median(o) - bench::median(b);
    const bool cellMet = !o.empty() && !b.empty() && over <= 2.0;
    met = met && cellMet;
    std::printf("  %-8s %-22s %+8.2f ms   goal <= +2 ms: %s\n", "", "over bare (medians)", over,
                cellMet ? "met" : "MISSED");
  }
  if (ours.failed || theirs.failed || errors)
    std::printf("  FAILED: %d requests of ours and %d of the bare view never arrived; %d error boxes\n", ours.failed,
                theirs.failed, errors);
  std::printf("  goal: %s\n", met ? "met for both loads" : "MISSED");
  return ours.failed || theirs.failed || errors ? 1 : 0;
}
