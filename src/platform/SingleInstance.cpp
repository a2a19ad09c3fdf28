// The marker of a running copy: flock() on a file. The kernel drops the lock with the last
// descriptor, so a copy that dies, however it dies, never blocks the next start. The
// descriptor is close-on-exec, so programs that this copy starts (mail, chat) do not keep
// the lock after it ends.
#include "platform/SingleInstance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstanceLock::SingleInstanceLock(const QString& lockFile) : m_path(lockFile) {}

SingleInstanceLock::~SingleInstanceLock() {
  if (m_fd >= 0)
    ::close(m_fd);
}

bool SingleInstanceLock::tryAcquire() {
  if (m_fd >= 0)
    return true;
  const QByteArray path = QFile::encodeName(m_path);
  int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock is taken on a file that can only be read as well (a folder that cannot be written).
  if (fd < 0)
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Without a marker the start goes on: refusing would keep the user from ever running the
  // program, and such a folder holds no store that could be written.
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
