#pragma once
// Points the registry store at a fresh temporary file for the life of the object.
#include "platform/Registry.h"
#include <QTemporaryDir>

namespace testsupport {
class TempStore {
public:
  TempStore() {
    platform::RegistryStore::close();
    platform::RegistryStore::setFilePath(dir.filePath("registry.db"));
  }
  ~TempStore() { platform::RegistryStore::close(); }
  QString path() const { return dir.filePath("registry.db"); }
  QTemporaryDir dir;
};
}
