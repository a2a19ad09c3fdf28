#pragma once
// Points the registry store at a fresh temporary file for the life of the object.
#include "platform/Registry.h"
#include <QTemporaryDir>
#include <sqlite3.h>

namespace testsupport {
class TempStore {
public:
  TempStore() {
    platform::RegistryStore::close();
    platform::RegistryStore::setFilePath(dir.filePath("registry.db"));
  }
  ~TempStore() { platform::RegistryStore::close(); }
  QString path() const { return dir.filePath("registry.db"); }
  // Runs SQL on the store file from outside the program, as another process would (to
  // make the store refuse a change with a trigger, say); true when it ran. The program's
  // connection holds the file exclusively, so it is closed first and reopens when next used.
  bool exec(const char* sql) const {
    platform::RegistryStore::close();
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path().toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
  }
  QTemporaryDir dir;
};
}
