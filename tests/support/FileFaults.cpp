#include "support/FileFaults.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace testsupport {

DiskFullAfter::DiskFullAfter(rlim_t bytes) {
  savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit limit = saved_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFullAfter::~DiskFullAfter() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, savedHandler_);
}

bool makeFullDeviceLink(const QString& path) {
  QString target = QStringLiteral("/dev/full");
  if (::geteuid() == 0) {
    target = path + QStringLiteral(".device");
    if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
      return false;
  }
  return QFile::link(target, path);
}

bool makeReadOnly(const QString& dir) {
  const QByteArray d = QFile::encodeName(dir);
  if (::geteuid() != 0)
    return ::chmod(d.constData(), 0555) == 0 && !QFileInfo(dir).isWritable();
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("none", d.constData(), "tmpfs", MS_RDONLY, "size=16k") == 0 && !QFileInfo(dir).isWritable();
}

void undoReadOnly(const QString& dir) {
  const QByteArray d = QFile::encodeName(dir);
  if (::geteuid() == 0)
    ::umount(d.constData());
  else
    ::chmod(d.constData(), 0755);
}

} // namespace testsupport
