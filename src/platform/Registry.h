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

// The store file. Defaults to $XDG_CONFIG_HOME/Kembrak/Tarvolo/registry.db; tests point it
// at a temporary file before the first accessor is created.
class RegistryStore {
public:
  static void setFilePath(const QString& path);
  static QString filePath();
  // Closes the open database (the next accessor opens it again); tests use it between files.
  static void close();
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
