#pragma once
#include <QString>
#include <memory>

namespace platform {
// A per-user marker of a running copy: an advisory lock that the kernel drops when the
// process ends, however it ends, so a killed copy never blocks a new start.
class SingleInstanceLock {
public:
  explicit SingleInstanceLock(const QString& name = QStringLiteral("Tarvolini"));
  ~SingleInstanceLock();
  // True when this process now holds the marker; false when another copy holds it.
  bool tryAcquire();
  static QString lockFilePath(const QString& name);
private:
  QString m_name;
  int m_fd = -1;
};
}
