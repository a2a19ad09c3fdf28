#pragma once
#include <QString>
#include <memory>

namespace platform {
// The marker of a running copy: an advisory lock on a file that the kernel drops when the
// process ends, however it ends, so a killed copy never blocks a new start. The program keeps
// the file beside its store, so one copy runs per store whatever the environment says.
class SingleInstanceLock {
public:
  explicit SingleInstanceLock(const QString& lockFile);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // True when this process now holds the marker; false when another copy holds it.
  bool tryAcquire();
private:
  QString m_path;
  int m_fd = -1;
};
}
