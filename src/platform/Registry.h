#pragma once
// The registry store: a typed, hierarchical key store of the current user, kept in one
// SQLite file. Key and value names compare without regard to case and keep the case they
// were created with. TRegistry is the accessor a handler creates, uses and releases.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace platform {

// The key name a page is stored under: its title, or its location when it has none, cut
// to the 255 units a key name holds, never inside a character.
QString pageKeyName(const QString& title, const QString& location);

// Raised by the accessor with the platform's texts ("Invalid data type for '%s'", ...).
class ERegistryException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TRegDataType { rdUnknown = 0, rdString = 1, rdInteger = 4, rdBinary = 3 };

// What the store found in its file when it opened it. Anything but Healthy is left exactly as
// it is: the run keeps its changes in memory and saves none of them.
enum class StoreState {
  Healthy,           // read and written
  NotAStore,         // some other file (or another program's database)
  Damaged,
  ReadOnly,          // the file cannot be written; its contents are read
  Locked,            // another program holds the file
  FolderNotWritable, // no file can be made or journalled there; an existing one is read
  Unreadable,
};

// The store file. Defaults to $XDG_CONFIG_HOME/Kembrak/Tarvolo/registry.db; tests point it
// at a temporary file before the first accessor is created.
class RegistryStore {
public:
  static void setFilePath(const QString& path);
  static QString filePath();
  // Opens the file now, if no accessor has yet, and tells what was found there.
  static StoreState open();
  // True when the values the file holds were read (always when it is healthy).
  static bool contentsRead();
  // The message that tells the user what is wrong with the file and what happens now; empty
  // when the store is healthy. Opens the file when needed.
  static QString problemText();
  // The marker of the running copy beside the store, so one copy runs per store. Its folder
  // is made (private) when it is missing.
  static QString instanceLockPath();
  // Closes the open database (the next accessor opens it again); tests use it between files.
  static void close();
};

// Writes that make one record: they reach the file together at Commit(), and none of them
// when the transaction ends without it (an error, a kill). Keys created inside belong to it.
// Transactions inside one another make one.
class RegistryTransaction {
public:
  RegistryTransaction();
  ~RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;
  // Raises "Failed to set data for '%s'" (the last value written) when the store refuses.
  void Commit();

private:
  bool m_done = false;
};

class TRegistry {
public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens a key by its absolute path ("\Software\Kembrak\Tarvolo\Setup"; a path without a
  // leading backslash is relative to the open key). A failed open returns false and stays
  // on the key that was open before. Backslashes separate key names.
  bool OpenKey(const QString& path, bool canCreate);
  // Opens the subkey `name` of the key at `parentPath`, taking `name` as one literal key
  // name (it may hold backslashes). Used for keys named after page titles.
  bool OpenKeyLiteral(const QString& parentPath, const QString& name, bool canCreate);
  void CloseKey();
  bool HasCurrentKey() const;
  QString CurrentPath() const;

  bool KeyExists(const QString& path) const;
  bool ValueExists(const QString& name) const;
  TRegDataType GetDataType(const QString& name) const;
  int GetDataSize(const QString& name) const; // -1 when absent

  QString ReadString(const QString& name);    // absent value: empty text
  int ReadInteger(const QString& name);
  bool ReadBool(const QString& name);          // any non-zero integer is on
  double ReadDateTime(const QString& name);    // 8-byte binary holding an IEEE double
  double ReadDate(const QString& name) { return ReadDateTime(name); }
  double ReadTime(const QString& name) { return ReadDateTime(name); }
  QByteArray ReadBinaryData(const QString& name);

  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);
  void WriteDateTime(const QString& name, double value);
  void WriteDate(const QString& name, double value) { WriteDateTime(name, value); }
  void WriteTime(const QString& name, double value) { WriteDateTime(name, value); }
  void WriteBinaryData(const QString& name, const QByteArray& value);

  // Subkeys of the open key in case-insensitive name order; values in creation order.
  QStringList GetKeyNames() const;
  QStringList GetValueNames() const;

  // Deletes a key with its whole subtree; path as in OpenKey. Returns false when absent.
  bool DeleteKey(const QString& path);
  bool DeleteKeyLiteral(const QString& parentPath, const QString& name);
  bool DeleteValue(const QString& name);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace platform
