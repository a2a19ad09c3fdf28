/*
 * Prepares database files in known good and bad states, and reads back a file's digest or a
 * folder's names for comparison. The sound store is written through the registry classes, the
 * foreign ones through SQLite directly, and damage goes into the raw bytes of a finished file. A
 * lock is held by a forked child that reports over a pipe and runs until killHolder ends it.
 */
#include "support/StoreFiles.h"
#include "platform/Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
bool execOn(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  // Needed after a failed open too: sqlite3_open usually hands back a handle even then, and
  // closing null does nothing.
  sqlite3_close(db);
  return ok;
}
} // namespace

void writeRandomBytes(const QString& path, int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator gen(4711);
  for (char& c : bytes)
    c = char(gen.bounded(256));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(bytes);
}

void writeForeignDatabase(const QString& path) {
  execOn(path, "CREATE TABLE bookmarks(url TEXT, title TEXT);"
               "INSERT INTO bookmarks VALUES('http://127.0.0.1/', 'home');");
}

void writeForeignColumns(const QString& path) {
  execOn(path, "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT, folded TEXT);"
               "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER, name TEXT, value TEXT);"
               "INSERT INTO keys VALUES(1, NULL, '', ''); PRAGMA user_version=1;");
}

void writeSoundStore(const QString& path) {
  using platform::RegistryStore;
  using platform::TRegistry;
  RegistryStore::close();
  RegistryStore::setFilePath(path);
  {
    TRegistry reg;
    reg.OpenKey(QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup"), true);
    reg.WriteBool(QStringLiteral("Clock"), false);
    for (int i = 0; i < 300; ++i) {
      TRegistry entry;
      entry.OpenKeyLiteral(QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\URL"),
                           QStringLiteral("Page %1").arg(i), true);
      entry.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1/%1").arg(i));
    }
  }
  RegistryStore::close();
}

void damagePage(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite))
    return;
  const QByteArray head = f.read(100);
  // SQLite keeps its page size big-endian at offset 16: bytes 0x10 0x00 mean 4096, and a stored 1
  // means 65536, which two bytes cannot hold.
  int pageSize = (uchar(head[16]) << 8) | uchar(head[17]);
  if (pageSize == 1)
    pageSize = 65536;
  const qint64 pages = f.size() / pageSize;
  // With 10 pages of 4096 bytes the write starts at 5 * 4096 = 20480, so the file header in the
  // first page stays intact.
  f.seek((pages / 2) * pageSize);
  f.write(QByteArray(64, '\xa5'));
}

pid_t holdLocked(const QString& path) {
  int fds[2];
  if (::pipe(fds) != 0)
    return -1;
  const QByteArray file = QFile::encodeName(path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    sqlite3* db = nullptr;
    // In exclusive locking mode the COMMIT does not release the lock; it lasts as long as the
    // child's connection.
    const char got = sqlite3_open(file.constData(), &db) == SQLITE_OK &&
                             sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr,
                                          nullptr, nullptr) == SQLITE_OK
                         ? 'y'
                         : 'n';
    if (::write(fds[1], &got, 1) != 1)
      _exit(1);
    for (;;)
      ::pause();
  }
  ::close(fds[1]);
  char got = 0;
  // The read blocks until the child answers, so a returned pid means the lock is already held. If
  // the child dies first the read gives 0, because the parent has closed its own write end.
  if (pid < 0 || ::read(fds[0], &got, 1) != 1 || got != 'y') {
    ::close(fds[0]);
    killHolder(pid);
    return -1;
  }
  ::close(fds[0]);
  return pid;
}

void killHolder(pid_t pid) {
  if (pid <= 0)
    return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A file that exists but is empty still gives 64 hex digits; only one that cannot be opened gives
// an empty result.
QByteArray hashOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray();
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

QStringList namesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace testsupport
