#pragma once
// Makes a file or folder one that this process cannot write, for the life of the object.
// Root passes over the file modes, so as root the file is made immutable (the flag that
// `chattr +i` sets); any other user gets the write bits taken away.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class Unwritable {
public:
  explicit Unwritable(const QString& path) : m_path(QFile::encodeName(path)) {
    struct stat st {};
    if (::stat(m_path.constData(), &st) != 0)
      return;
    m_mode = st.st_mode & 07777;
    m_ok = ::geteuid() == 0 ? setImmutable(true) : ::chmod(m_path.constData(), m_mode & ~0222) == 0;
  }
  ~Unwritable() {
    if (!m_ok)
      return;
    if (::geteuid() == 0)
      setImmutable(false);
    else
      ::chmod(m_path.constData(), m_mode);
  }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  // False when the file system cannot do it; the test then cannot be made.
  bool ok() const { return m_ok && ::access(m_path.constData(), W_OK) != 0; }
  // Whether writes through descriptors opened before are refused too (only the flag does it).
  bool refusesOpenFiles() const { return ok() && ::geteuid() == 0; }

private:
  bool setImmutable(bool on) {
    const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }

  QByteArray m_path;
  mode_t m_mode = 0;
  bool m_ok = false;
};

} // namespace testsupport
