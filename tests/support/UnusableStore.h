#pragma once
// A store file in a folder of its own, made unusable as a case says; the store points at it.
// The lock holder and the write protection go with the object.
#include "platform/Registry.h"
#include "support/StoreFiles.h"
#include "support/Unwritable.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

class UnusableStore {
public:
  UnusableStore(const std::function<void(const QString&)>& make, bool unwritableFile, bool unwritableFolder,
                bool locked)
      : m_file(m_dir.filePath(QStringLiteral("registry.db"))) {
    make(m_file);
    platform::RegistryStore::close();
    platform::RegistryStore::setFilePath(m_file);
    m_holder = locked ? holdLocked(m_file) : 0;
    if (unwritableFile)
      m_lockedFile = std::make_unique<Unwritable>(m_file);
    if (unwritableFolder)
      m_lockedFolder = std::make_unique<Unwritable>(m_dir.path());
    m_before = hashOf(m_file);
  }
  ~UnusableStore() {
    killHolder(m_holder);
    m_lockedFile.reset();
    m_lockedFolder.reset(); // before the folder itself goes
  }
  UnusableStore(const UnusableStore&) = delete;
  UnusableStore& operator=(const UnusableStore&) = delete;

  // False when this machine cannot make the case.
  bool ok() const {
    return m_holder >= 0 && (!m_lockedFile || m_lockedFile->ok()) && (!m_lockedFolder || m_lockedFolder->ok());
  }
  const QString& file() const { return m_file; }
  QString folder() const { return m_dir.path(); }
  // The file's hash when the case was made.
  const QByteArray& hashBefore() const { return m_before; }

private:
  QTemporaryDir m_dir;
  QString m_file;
  pid_t m_holder = 0;
  std::unique_ptr<Unwritable> m_lockedFile, m_lockedFolder;
  QByteArray m_before;
};

} // namespace testsupport
