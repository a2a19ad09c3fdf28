#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
  case 200: return "OK";
  case 204: return "No Content";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 307: return "Temporary Redirect";
  case 401: return "Unauthorized";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

bool sendAll(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= n;
  }
  return true;
}

bool sendAll(int fd, const QByteArray& bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }

QString pathOnly(const QString& target) {
  const qsizetype q = target.indexOf(QLatin1Char('?'));
  return q < 0 ? target : target.left(q);
}

QString normalised(const QString& path) {
  return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// A throwaway self-signed certificate for 127.0.0.1 (valid 2020 to 2099) and its key; used
// by test servers only, never trusted by anything.
const char* const kTestCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIC2TCCAcGgAwIBAgIUFjJG8vkxEcc6k5RGFGiM6ad0OHswDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTIwMDEwMTAwMDAwMFoYDzIwOTkx\n"
    "MjMxMDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
    "AQUAA4IBDwAwggEKAoIBAQDnb9aENeiaHmPKzfsw+iTK4NYsu7d7JGF1KQ+pRWcJ\n"
    "pb+uKzgVnlUUdOEsJeCQv03XH2LCV8macqicW4PfNAzkUV8OQ9gxQ25HBPATxM65\n"
    "eWsrqEOd3EjcflpxurGPdDXAyVVZ6QFeABzC7/onim3Ndi7v/3ptBXmO0UewTMnW\n"
    "ClwsqVLyl2HC6sKQealXo3XyDy8E/GI+VQtuouT7mC30Lb89X3A+jnpD0cSr0QIy\n"
    "x69B+KAMYOhZJV2LdmQdxg1sP+tS7IQgII5BbhJFHUgc/MSYsQ/cu3Rn+23pg0Vr\n"
    "w3OcOS+sZhB2NBs/koQ8K1XmjPNpvcrOj0IRMfZ9Mm7jAgMBAAGjITAfMA8GA1Ud\n"
    "EQQIMAaHBH8AAAEwDAYDVR0TAQH/BAIwADANBgkqhkiG9w0BAQsFAAOCAQEAaIls\n"
    "bRwqdIAsXK3xlA8r2WiimMnGk7sllSLnheigr9ByTyDO2oUyQJpgo+sLV1hQubCK\n"
    "mY3hlXFvZG2KSMvxN+ggavkwKL1pZdyPmZptLIamUwbjetvWWhHzT2miBZK+W95n\n"
    "a4JWJzAPis1SnHJRDEszAC3SyQh1IPXbj1oDxbKW5zaSFVZencO6Lr3dwSxuecQh\n"
    "LkyOj7+A+jx2QmTpHOO/6kCy4jhga6ra4WDiHvgPvJY3UK3sufmPv816H7VXadZb\n"
    "wtLfI//jLIrKPNbOkXxdNLYXT/SiWXhpNk+ZaWtLROLmiipagkuwB+hUtmGz4QQF\n"
    "YMBRoPqlJic/HT6jvg==\n"
    "-----END CERTIFICATE-----\n";
const char* const kTestKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvgIBADANBgkqhkiG9w0BAQEFAASCBKgwggSkAgEAAoIBAQDnb9aENeiaHmPK\n"
    "zfsw+iTK4NYsu7d7JGF1KQ+pRWcJpb+uKzgVnlUUdOEsJeCQv03XH2LCV8macqic\n"
    "W4PfNAzkUV8OQ9gxQ25HBPATxM65eWsrqEOd3EjcflpxurGPdDXAyVVZ6QFeABzC\n"
    "7/onim3Ndi7v/3ptBXmO0UewTMnWClwsqVLyl2HC6sKQealXo3XyDy8E/GI+VQtu\n"
    "ouT7mC30Lb89X3A+jnpD0cSr0QIyx69B+KAMYOhZJV2LdmQdxg1sP+tS7IQgII5B\n"
    "bhJFHUgc/MSYsQ/cu3Rn+23pg0Vrw3OcOS+sZhB2NBs/koQ8K1XmjPNpvcrOj0IR\n"
    "MfZ9Mm7jAgMBAAECggEALYLFHN+a+3+hYRarYEC4bnrTMx3A4YLQdWEbNs6yieeh\n"
    "r2bJUxr9IRYw12UlaWFtNbHy0kPAHdKRTJoEbyaFqHpF5oC56UoYy/dxHHoVqsxx\n"
    "IjcnAMp6O33PXFD5rLuN/Hi7A4C555m/DihxuUfT+tTUOxaypPCwLEEER2t6P1AP\n"
    "ff9szRChnkBQSvtBytByLIXdtvg/gx/97JLJ3Vqp8WwsYcAsIuTZwsFWCBv6Si3S\n"
    "0KnhC4fplSKCpKhjT5Hz9EfXq9/GvteWGV6yz7DYRkXf1RMQ0R1GQXhTCIiQSXU/\n"
    "ZPP3/4WeY4DtPc1yuiuTXpVt8cE3TFt8LUTQU3XG7QKBgQD2dQe0t/lXSWgZfwjd\n"
    "vVxD5jwbLaJUT7y2BxUlguYbtPH8LWpEowppBjaJgjFW6ZEqhOP3ZQjrqUYbcSKN\n"
    "ldqpFVgm83UcbGxrZt/XNyi1VLokUIC8txfaF8VSnAMb9r2vc1Q/Sgh1KLGHnQHz\n"
    "0RImE5b18O5pY4P62T/CignPzQKBgQDwZevqCnpPvlTQHYRdtmGYYyB+WLA5yOcT\n"
    "CXFacHONfiao/fg2OTzrrOI9bZ5jzTBC6zYiwsHUzHmHL+3gKnkXwiBfAGW5O3WB\n"
    "Zfd1Lex4Loc3EnznSmz/p9nEjv2yh5hJn5XuGZxUZSHc6NcrvoMaG/xYmvGLwdre\n"
    "Ug7Lqs+pbwKBgQCg0jsmDQryj18TjBawAxnK4NkF7yBHHgUJTtPYt3MKT2e8Y7I9\n"
    "eZqYb8p0rnUdvqnQcgkD7XUFul6aF5gxhcC6psfwGtunoYSaDPYxzLeOo+wXOETZ\n"
    "YCx7Txmez1kkDT032Oz3o4qjUNuPn7+fZyUNnajbcc1RDfQYY108x7ChXQKBgHdM\n"
    "bR3RI0+tiZNaApUq7BXeo4Jv6sxSWfIFjp4uDfoar37PwjzOfOAMBJ4tZxvp+NhM\n"
    "t6nacqxy6KBg9bB4A2355Wyf2ttomXCktIAPUTl3BZ0b7KYvNhZNKvGzcE0Ho1ht\n"
    "/M6TIRR0t7BUUGuh+JedacZi5hnQExifKj6CPtm7AoGBAOXuBEqK1/ivrxHLA3po\n"
    "yIaUEAdx9AP6a6FqL167PNxtrPbK0/5PUnYiFKVbeKYzxGAH2PWNBdW3dYvToNPE\n"
    "HrIdFmtRUZy6xKa7kgnsUJr+ElXAlNSVI1jQNj9dBKix5ps/jUlxJidZwqdacwzk\n"
    "xinEIh/UbKM5H6ayT+8wwcE9\n"
    "-----END PRIVATE KEY-----\n";

} // namespace

// One client connection, plain or TLS; reads and writes give up when the server stops.
class LocalHttpServer::Connection {
public:
  Connection(const LocalHttpServer& server, int fd) : m_server(server), m_fd(fd) {
    if (!server.m_tls)
      return;
    m_ssl = std::make_unique<QSslSocket>();
    // The socket owns what it is given; the server keeps its own descriptor to close.
    if (!m_ssl->setSocketDescriptor(::dup(fd))) {
      m_ok = false;
      return;
    }
    const bool own = !server.m_identity.certificatePem.isEmpty();
    m_ssl->setLocalCertificate(QSslCertificate(own ? server.m_identity.certificatePem : QByteArray(kTestCertificate)));
    m_ssl->setPrivateKey(QSslKey(own ? server.m_identity.keyPem : QByteArray(kTestKey), QSsl::Rsa));
    m_ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_ssl->startServerEncryption();
    for (int waited = 0; !m_ssl->isEncrypted(); waited += 100) {
      if (server.m_stopping || waited > 30000 || m_ssl->state() != QAbstractSocket::ConnectedState) {
        m_ok = false;
        return;
      }
      m_ssl->waitForEncrypted(100);
    }
  }
  ~Connection() {
    if (m_ssl)
      m_ssl->abort();
  }
  bool ok() const { return m_ok; }

  // Appends what arrives; false when the peer closed, nothing came for 30 s, or stopping.
  bool read(QByteArray& buffer) {
    if (!m_ssl) {
      if (!m_server.waitReadable(m_fd, 30000))
        return false;
      char chunk[8192];
      const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
      if (n <= 0)
        return false;
      buffer.append(chunk, n);
      return true;
    }
    for (int waited = 0;; waited += 100) {
      if (m_ssl->bytesAvailable() > 0) {
        buffer += m_ssl->readAll();
        return true;
      }
      if (m_server.m_stopping || waited > 30000 || m_ssl->state() != QAbstractSocket::ConnectedState)
        return false;
      m_ssl->waitForReadyRead(100);
    }
  }

  bool write(const QByteArray& data) {
    if (!m_ssl)
      return sendAll(m_fd, data);
    if (m_ssl->write(data) != data.size())
      return false;
    while (m_ssl->bytesToWrite() > 0) {
      if (m_server.m_stopping || m_ssl->state() != QAbstractSocket::ConnectedState)
        return false;
      m_ssl->waitForBytesWritten(100);
    }
    return true;
  }

private:
  const LocalHttpServer& m_server;
  int m_fd;
  std::unique_ptr<QSslSocket> m_ssl;
  bool m_ok = true;
};

QByteArray HttpRoute::htmlText(const QString& title, const QString& bodyHtml) {
  return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                        "<body>%2</body></html>\n")
      .arg(title, bodyHtml)
      .toUtf8();
}

HttpRoute HttpRoute::html(const QString& title, const QString& bodyHtml, int status) {
  HttpRoute r;
  r.status = status;
  r.body = htmlText(title, bodyHtml);
  return r;
}

HttpRoute HttpRoute::redirect(const QByteArray& location, int status) {
  HttpRoute r;
  r.status = status;
  r.location = location;
  r.body = htmlText(QStringLiteral("Moved"), QStringLiteral("<a href=\"%1\">moved</a>").arg(QString::fromUtf8(location)));
  return r;
}

HttpRoute HttpRoute::attachment(const QByteArray& fileName, qsizetype size, int sliceBytes, int sliceDelayMs) {
  HttpRoute r;
  r.contentType = "application/octet-stream";
  r.headers.append(qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + fileName + "\""));
  r.body.resize(size);
  for (qsizetype i = 0; i < size; ++i)
    r.body[i] = static_cast<char>(i & 0xff);
  r.sliceBytes = sliceBytes;
  r.sliceDelayMs = sliceDelayMs;
  return r;
}

LocalHttpServer::LocalHttpServer(bool standardPages) : LocalHttpServer(Transport::Plain, standardPages) {}

LocalHttpServer::LocalHttpServer(const TlsIdentity& identity, bool standardPages)
    : LocalHttpServer(Transport::Tls, standardPages) {
  std::lock_guard lock(m_mutex); // connections read it on their threads
  m_identity = identity;
}

TlsIdentity TlsIdentity::generate() {
  QTemporaryDir dir;
  if (!dir.isValid())
    throw std::runtime_error("TlsIdentity: no temporary folder");
  const QString cert = dir.filePath(QStringLiteral("cert.pem"));
  const QString key = dir.filePath(QStringLiteral("key.pem"));
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
  if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
    throw std::runtime_error("TlsIdentity: openssl could not make a certificate: " +
                             openssl.readAllStandardError().toStdString());
  TlsIdentity identity;
  QFile c(cert), k(key);
  if (c.open(QIODevice::ReadOnly))
    identity.certificatePem = c.readAll();
  if (k.open(QIODevice::ReadOnly))
    identity.keyPem = k.readAll();
  if (QSslCertificate(identity.certificatePem).isNull() || QSslKey(identity.keyPem, QSsl::Rsa).isNull())
    throw std::runtime_error("TlsIdentity: openssl made no usable certificate");
  return identity;
}

LocalHttpServer::LocalHttpServer(Transport transport, bool standardPages) : m_tls(transport == Transport::Tls) {
  if (m_tls && !QSslSocket::supportsSsl())
    throw std::runtime_error("LocalHttpServer: no TLS backend");
  if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
    throw std::runtime_error("LocalHttpServer: pipe failed");
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0)
    throw std::runtime_error("LocalHttpServer: socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 64) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  if (standardPages)
    addStandardPages();
  m_acceptThread = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  m_stopping = true;
  const char byte = 1;
  (void)!::write(m_wakePipe[1], &byte, 1); // never read: wakes every poll for good
  {
    std::lock_guard lock(m_mutex);
    for (int fd : m_connectionFds)
      if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR); // unblocks a send to a client that stopped reading
  }
  if (m_acceptThread.joinable())
    m_acceptThread.join();
  for (auto& t : m_connections)
    if (t.joinable())
      t.join();
  ::close(m_listenFd);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
}

QString LocalHttpServer::url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(normalised(path));
}

void LocalHttpServer::setRoute(const QString& path, const HttpRoute& route) {
  std::lock_guard lock(m_mutex);
  m_routes.insert(normalised(path), route);
}

void LocalHttpServer::removeRoute(const QString& path) {
  std::lock_guard lock(m_mutex);
  m_routes.remove(normalised(path));
}

int LocalHttpServer::hits(const QString& path) const {
  std::lock_guard lock(m_mutex);
  return m_hits.value(normalised(path));
}

int LocalHttpServer::totalHits() const {
  std::lock_guard lock(m_mutex);
  return m_totalHits;
}

QByteArray LocalHttpServer::lastRequestHead(const QString& path) const {
  std::lock_guard lock(m_mutex);
  return m_heads.value(normalised(path));
}

void LocalHttpServer::addStandardPages() {
  setRoute("/", HttpRoute::html("Index", "<p>Index of the test server</p>"));
  setRoute("/page1", HttpRoute::html("Page One", "<p>Text of page one</p>"));
  setRoute("/page2", HttpRoute::html("Page Two", "<p>Text of page two</p>"));
  setRoute("/page3", HttpRoute::html("Page Three", "<p>Text of page three</p>"));

  HttpRoute slow = HttpRoute::html("Slow Page", "<p>" + QString(10000, QLatin1Char('s')) + "</p>");
  slow.delayMs = 300;
  slow.sliceBytes = 512;
  slow.sliceDelayMs = 100;
  slow.chunked = true;
  setRoute("/slow", slow);

  QString text;
  const QString line = QStringLiteral("<p>Large page line of filler text for the speed meter, 0123456789.</p>\n");
  text.reserve(4 * 1024 * 1024 + line.size());
  while (text.size() < 4 * 1024 * 1024)
    text += line;
  HttpRoute large = HttpRoute::html("Large Page", text);
  large.sliceBytes = 64 * 1024;
  large.sliceDelayMs = 15;
  setRoute("/large", large);

  setRoute("/redirect", HttpRoute::redirect("/page2"));
  setRoute("/alert", HttpRoute::html("Alert Page", "<p>Alert</p><script>alert('Hello from the page');</script>"));
  setRoute("/confirm", HttpRoute::html("Confirm Page",
                                       "<p>Confirm</p><script>document.title = confirm('Are you sure?') ? 'yes' : 'no';</script>"));
  setRoute("/frames", HttpRoute::html("Frame Page", "<iframe src=\"/page1\"></iframe><iframe src=\"/page2\"></iframe>"));

  HttpRoute plain;
  plain.contentType = "text/plain; charset=utf-8";
  plain.body = "Plain text body\n";
  setRoute("/text", plain);

  HttpRoute download;
  download.contentType = "application/octet-stream";
  download.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.bin\"")));
  download.body.resize(64 * 1024);
  for (qsizetype i = 0; i < download.body.size(); ++i)
    download.body[i] = static_cast<char>(i & 0xff);
  setRoute("/download", download);
  setRoute("/download-large", HttpRoute::attachment("large.bin", 4 * 1024 * 1024, 64 * 1024, 40));

  HttpRoute auth = HttpRoute::html("Members Only", "<p>Welcome, member</p>");
  auth.basicAuth = "user:secret";
  setRoute("/auth", auth);

  setRoute("/notfound", HttpRoute::html("Not Found", "<p>No such page</p>", 404));
}

bool LocalHttpServer::waitReadable(int fd, int timeoutMs) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0 || m_stopping || (fds[1].revents & POLLIN))
      return false;
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

bool LocalHttpServer::sleepUnlessStopping(int ms) const {
  pollfd wake{m_wakePipe[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (m_stopping)
      return false;
    if (left <= 0)
      return true;
    ::poll(&wake, 1, static_cast<int>(left));
  }
}

void LocalHttpServer::acceptLoop() {
  while (!m_stopping) {
    if (!waitReadable(m_listenFd, -1))
      return;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      ::close(fd);
      return;
    }
    const size_t slot = m_connectionFds.size();
    m_connectionFds.push_back(fd);
    m_connections.emplace_back([this, fd, slot] {
      serve(fd);
      std::lock_guard innerLock(m_mutex);
      m_connectionFds[slot] = -1;
      ::close(fd);
    });
  }
}

void LocalHttpServer::serve(int fd) {
  Connection conn(*this, fd);
  if (!conn.ok())
    return;
  QByteArray buffer;
  for (;;) {
    // One request head.
    qsizetype headEnd;
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
      if (buffer.size() > 64 * 1024 || !conn.read(buffer))
        return;
    }
    const QByteArray head = buffer.left(headEnd);
    buffer.remove(0, headEnd + 4);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3)
      return;
    const QByteArray method = requestLine[0];
    const QString target = QString::fromUtf8(requestLine[1]);
    bool keepAlive = requestLine[2].trimmed() == "HTTP/1.1";
    qint64 contentLength = 0;
    QByteArray authorization;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray lineText = lines[i].trimmed();
      const qsizetype colon = lineText.indexOf(':');
      if (colon < 0)
        continue;
      const QByteArray name = lineText.left(colon).trimmed().toLower();
      const QByteArray value = lineText.mid(colon + 1).trimmed();
      if (name == "content-length")
        contentLength = value.toLongLong();
      else if (name == "connection")
        keepAlive = value.toLower() != "close";
      else if (name == "authorization")
        authorization = value;
    }
    // A request body is read and dropped.
    while (buffer.size() < contentLength) {
      if (!conn.read(buffer))
        return;
    }
    buffer.remove(0, contentLength);

    HttpRoute route;
    const QString path = pathOnly(target);
    {
      std::lock_guard lock(m_mutex);
      ++m_totalHits;
      m_hits[path] += 1;
      m_heads[path] = head;
      if (m_routes.contains(target))
        route = m_routes.value(target);
      else if (m_routes.contains(path))
        route = m_routes.value(path);
      else
        route = HttpRoute::html("Not Found", "<p>No such page</p>", 404);
    }
    if (!route.basicAuth.isEmpty() && authorization != "Basic " + route.basicAuth.toBase64()) {
      HttpRoute denied = HttpRoute::html("Unauthorized", "<p>Authorization required</p>", 401);
      denied.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Test\"")));
      route = denied;
    }
    if (route.delayMs > 0 && !sleepUnlessStopping(route.delayMs))
      return;

    QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    response += "Content-Type: " + route.contentType + "\r\n";
    response += route.cacheable ? "Cache-Control: private, max-age=3600\r\n" : "Cache-Control: no-store\r\n";
    if (!route.location.isEmpty())
      response += "Location: " + (route.location.startsWith('/') ? url(QString()).chopped(1).toUtf8() + route.location : route.location) + "\r\n";
    for (const auto& [name, value] : route.headers)
      response += name + ": " + value + "\r\n";
    const bool chunked = route.chunked && route.sliceBytes > 0;
    if (chunked)
      response += "Transfer-Encoding: chunked\r\n";
    else
      response += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    response += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!conn.write(response))
      return;
    if (method != "HEAD") {
      if (route.sliceBytes <= 0) {
        if (!conn.write(route.body))
          return;
      } else {
        for (qsizetype at = 0; at < route.body.size(); at += route.sliceBytes) {
          if (route.dropAfterBytes >= 0 && at >= route.dropAfterBytes)
            return;
          if (at > 0 && !sleepUnlessStopping(route.sliceDelayMs))
            return;
          const QByteArray slice = route.body.mid(at, route.sliceBytes);
          const QByteArray framed = chunked ? QByteArray::number(slice.size(), 16) + "\r\n" + slice + "\r\n" : slice;
          if (!conn.write(framed))
            return;
        }
        if (chunked && !conn.write(QByteArray("0\r\n\r\n")))
          return;
      }
    }
    if (!keepAlive)
      return;
  }
}

} // namespace testsupport
