#pragma once
// A small HTTP/1.1 server for tests, inside the test process.
//
// It listens on 127.0.0.1 on a free port and answers from a table of routes, each on its
// own thread (one for accepting, one per connection), so a test's event loop (and the web
// engine's) never waits on it. Connections are kept alive as HTTP/1.1 allows.
//
//   testsupport::LocalHttpServer server;           // standard pages already in the table
//   view.Navigate(server.url("/page1"));            // "http://127.0.0.1:<port>/page1"
//   server.setRoute("/mine", testsupport::HttpRoute::html("Mine", "<p>body</p>"));
//
// A route is looked up by the request's path with its query string first, then without it.
// Unknown paths answer 404 with a small page titled "Not Found".
//
// Standard pages (addStandardPages, done by the constructor):
//   /page1, /page2, /page3  titled "Page One", "Page Two", "Page Three"; each body holds the
//                           text "Text of page one" (two, three)
//   /                       titled "Index"
//   /slow                   titled "Slow Page": headers after 300 ms, then its body in
//                           chunked slices of 512 bytes, one every 100 ms (about 2 s)
//   /large                  titled "Large Page": about 4 MB of text sent with a
//                           Content-Length in slices of 64 KB, one every 15 ms
//   /redirect               302 to /page2
//   /alert                  titled "Alert Page"; its script calls alert("Hello from the page")
//   /confirm                titled "Confirm Page"; its script calls confirm("Are you sure?")
//                           and writes "yes" or "no" into the title when answered
//   /frames                 titled "Frame Page": two iframes showing /page1 and /page2
//   /text                   text/plain "Plain text body"
//   /download               an attachment "report.bin" (application/octet-stream), 64 KB of
//                           the bytes 0..255 repeated
//   /auth                   needs basic authorization "user:secret"; titled "Members Only"
//                           when given, 401 with a page titled "Unauthorized" otherwise
//   /notfound               404 page titled "Not Found"
//   /download-large         an attachment "large.bin" of 4 MB (the bytes 0..255 repeated)
//                           sent with a Content-Length in slices of 64 KB, one every 40 ms
// A server made with Transport::Tls speaks https with a self-signed certificate for
// 127.0.0.1 (a throwaway test key, built in): the engine reports a certificate error, which
// a test accepts or rejects; its url() starts with "https://". Otherwise pages are plain http.
// A server made with a TlsIdentity speaks https with that certificate instead: made at test
// time (TlsIdentity::generate), so each server's certificate is new to the engine.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpRoute {
  int status = 200;
  QByteArray contentType = "text/html; charset=utf-8";
  QByteArray body;
  int delayMs = 0;                // wait before the status line
  QByteArray location;            // Location header (redirects); a path means this server
  // Slow bodies: with sliceBytes > 0 the body is written in slices of that size, with
  // sliceDelayMs between them; chunked framing when `chunked`, else a Content-Length.
  int sliceBytes = 0;
  int sliceDelayMs = 0;
  bool chunked = false;
  QByteArray basicAuth;           // "user:password": 401 until the request carries it
  QList<QPair<QByteArray, QByteArray>> headers; // extra response headers
  bool cacheable = false;         // the browser may keep the answer (else "no-store")
  // With sliceBytes > 0: the connection is closed once that many body bytes went (-1: never).
  qsizetype dropAfterBytes = -1;

  // A text/html page with a <title> and the given markup as its body.
  static HttpRoute html(const QString& title, const QString& bodyHtml, int status = 200);
  static HttpRoute redirect(const QByteArray& location, int status = 302);
  static QByteArray htmlText(const QString& title, const QString& bodyHtml);
  // A file to save ("Content-Disposition: attachment" with the name) of `size` bytes, the
  // bytes 0..255 repeated; sent in slices of `sliceBytes` every `sliceDelayMs` when given.
  static HttpRoute attachment(const QByteArray& fileName, qsizetype size, int sliceBytes = 0, int sliceDelayMs = 0);
};

// A self-signed certificate for 127.0.0.1 and its private key (PEM).
struct TlsIdentity {
  QByteArray certificatePem;
  QByteArray keyPem;
  // A new one, made with the openssl command; throws std::runtime_error when it cannot.
  static TlsIdentity generate();
};

class LocalHttpServer {
public:
  enum class Transport { Plain, Tls };
  // Starts listening at once; throws std::runtime_error when it cannot.
  explicit LocalHttpServer(bool standardPages = true);
  explicit LocalHttpServer(Transport transport, bool standardPages = true);
  explicit LocalHttpServer(const TlsIdentity& identity, bool standardPages = true);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  quint16 port() const { return m_port; }
  // "http://127.0.0.1:<port>" (https for Tls) followed by the path ("/x"; a missing
  // leading "/" is added).
  QString url(const QString& path = QStringLiteral("/")) const;

  // The table may change while the server runs (thread-safe).
  void setRoute(const QString& path, const HttpRoute& route);
  void removeRoute(const QString& path);
  void addStandardPages();

  // Requests received for a path (query string excluded), and in all.
  int hits(const QString& path) const;
  int totalHits() const;
  // The raw head (request line and headers) of the last request for the path.
  QByteArray lastRequestHead(const QString& path) const;

private:
  void acceptLoop();
  void serve(int fd);
  bool waitReadable(int fd, int timeoutMs) const;
  bool sleepUnlessStopping(int ms) const;

  class Connection;
  bool m_tls = false;
  int m_listenFd = -1;
  int m_wakePipe[2] = {-1, -1};
  quint16 m_port = 0;
  std::atomic<bool> m_stopping{false};
  mutable std::mutex m_mutex;
  QMap<QString, HttpRoute> m_routes;
  QMap<QString, int> m_hits;
  QMap<QString, QByteArray> m_heads;
  int m_totalHits = 0;
  std::thread m_acceptThread;
  std::vector<std::thread> m_connections;
  std::vector<int> m_connectionFds;
  TlsIdentity m_identity; // empty: the built-in one
};

} // namespace testsupport
