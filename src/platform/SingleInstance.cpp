// The per-user marker of a running copy: flock() on a file in the user's runtime folder.
// The kernel drops the lock with the last descriptor, so a copy that dies, however it dies,
// never blocks the next start. The descriptor is close-on-exec, so programs that this copy
// starts (mail, chat) do not keep the lock after it ends.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A folder that is ours alone: a real directory owned by this user, not open to others.
bool privateFolder(const QByteArray& path) {
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0)
    return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0022) == 0;
}

QString lockFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && privateFolder(QFile::encodeName(runtime)))
    return runtime;
  const QString fallback = QStringLiteral("/tmp/tarvolini-%1").arg(::getuid());
  const QByteArray raw = QFile::encodeName(fallback);
  if (::mkdir(raw.constData(), 0700) != 0 && errno != EEXIST)
    return QString();
  return privateFolder(raw) ? fallback : QString();
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name) : m_name(name) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (m_fd >= 0)
    ::close(m_fd);
}

QString SingleInstanceLock::lockFilePath(const QString& name) {
  const QString folder = lockFolder();
  if (folder.isEmpty())
    return QString();
  return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool SingleInstanceLock::tryAcquire() {
  if (m_fd >= 0)
    return true;
  const QString path = lockFilePath(m_name);
  // Without a private place for the marker the start goes on: refusing would keep the
  // user from ever running the program.
  if (path.isEmpty())
    return true;
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return !held;
  }
  m_fd = fd;
  return true;
}

} // namespace platform
