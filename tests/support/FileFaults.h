#pragma once
// File-system faults for tests of the report writers, made without touching anything
// outside the test's own folders.
#include <QString>
#include <sys/resource.h>

namespace testsupport {

// While it lives, a write that would take any file of this process past `bytes` fails, as on
// a disk that has just filled up (a file-size limit; its signal is ignored meanwhile). Works
// for any user.
class DiskFullAfter {
public:
  explicit DiskFullAfter(rlim_t bytes);
  ~DiskFullAfter();
  DiskFullAfter(const DiskFullAfter&) = delete;
  DiskFullAfter& operator=(const DiskFullAfter&) = delete;

private:
  rlimit saved_{};
  void (*savedHandler_)(int) = nullptr;
};

// Makes `path` a link to a full device (writes fail with "no space left"): to /dev/full, or,
// for root, to a node of the same device made beside it, so a writer that replaced the file
// could never harm the system's own. False when neither can be made.
bool makeFullDeviceLink(const QString& path);

// Makes the folder `dir` unwritable for this process: by its mode for a normal user; for root,
// whom modes do not stop, by a read-only file system mounted over it in a mount namespace of
// the calling thread alone. False when neither is possible; `undoReadOnly` ends it.
bool makeReadOnly(const QString& dir);
void undoReadOnly(const QString& dir);

} // namespace testsupport
