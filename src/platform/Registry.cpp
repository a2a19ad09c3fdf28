// The registry store on SQLite.
//
// Schema: keys(id, parent, name, folded) with the root as row 1; vals(id, key, folded, name,
// type, data). Names are matched by their case-folded form and keep the case they were
// created with. Deleting a key cascades to its subkeys and values through the foreign keys,
// in one statement and so in one transaction. The value rowid gives the creation order, and
// an update in place keeps it.
//
// Durability: WAL with synchronous=NORMAL. Every committed write is in the log file before
// the commit returns, so a process killed at any moment loses nothing it was told was
// written; only a power cut could lose the last commits (never the file's integrity). If
// the file system cannot do WAL, the rollback journal with synchronous=FULL is used.
//
// One connection per process, opened lazily and held in exclusive locking mode: the running
// copy (one per user) owns the file, so nothing else changes it behind our back. That lets
// the store keep a mirror of the whole tree in memory, loaded when the file is opened:
// reads never touch the database, and every write goes to the database first and reaches
// the mirror only once it has been committed.
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

QString pageKeyName(const QString& title, const QString& location) {
  const QString& name = title.isEmpty() ? location : title;
  qsizetype n = std::min<qsizetype>(name.size(), 255);
  if (n < name.size() && n > 0 && name.at(n - 1).isHighSurrogate())
    --n;
  return name.left(n);
}

namespace {

constexpr qint64 kRootId = 1;
constexpr qint64 kNoKey = 0;

// REG_SZ, REG_BINARY, REG_DWORD as the registry numbers them.
constexpr int kTypeString = 1;
constexpr int kTypeBinary = 3;
constexpr int kTypeInteger = 4;

// Unicode case folding, with a fast path for plain ASCII names (no copy when already folded).
QString fold(const QString& name) {
  const char16_t* p = reinterpret_cast<const char16_t*>(name.utf16());
  const qsizetype n = name.size();
  bool upper = false;
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] >= 0x80)
      return name.toCaseFolded();
    upper = upper || (p[i] >= u'A' && p[i] <= u'Z');
  }
  if (!upper)
    return name;
  QString out(n, Qt::Uninitialized);
  char16_t* q = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i)
    q[i] = (p[i] >= u'A' && p[i] <= u'Z') ? char16_t(p[i] + 32) : p[i];
  return out;
}

QString defaultFilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base))
    base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/Kembrak/Tarvolo/registry.db");
}

[[noreturn]] void raise(const char* pattern, const QString& name) {
  QString text = QString::fromLatin1(pattern).arg(name);
  throw ERegistryException(text.toStdString());
}
[[noreturn]] void raiseSet(const QString& name) { raise("Failed to set data for '%1'", name); }
[[noreturn]] void raiseGet(const QString& name) { raise("Failed to get data for '%1'", name); }
[[noreturn]] void raiseType(const QString& name) { raise("Invalid data type for '%1'", name); }

// The order key of a subkey: its folded name in capitals, as the registry compares names.
QString sortKeyOf(const QString& folded) {
  const char16_t* p = reinterpret_cast<const char16_t*>(folded.utf16());
  const qsizetype n = folded.size();
  QString out(n, Qt::Uninitialized);
  char16_t* q = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] >= 0x80)
      return folded.toUpper();
    q[i] = (p[i] >= u'a' && p[i] <= u'z') ? char16_t(p[i] - 32) : p[i];
  }
  return out;
}

QStringList splitPath(const QString& path) {
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// A prepared statement that is reset when the holder goes out of scope.
class Stmt {
public:
  explicit Stmt(sqlite3_stmt* s) : m_s(s) {}
  ~Stmt() {
    if (m_s) {
      sqlite3_reset(m_s);
      sqlite3_clear_bindings(m_s);
    }
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  void bind(int i, qint64 v) { sqlite3_bind_int64(m_s, i, v); }
  void bind(int i, const QString& v) {
    sqlite3_bind_text16(m_s, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
  }
  void bindBlob(int i, const QByteArray& v) {
    sqlite3_bind_blob(m_s, i, v.isEmpty() ? "" : v.constData(), int(v.size()), SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(m_s); }
  qint64 int64(int c) const { return sqlite3_column_int64(m_s, c); }
  QString text(int c) const {
    const void* p = sqlite3_column_text16(m_s, c);
    int n = sqlite3_column_bytes16(m_s, c);
    return p ? QString(reinterpret_cast<const QChar*>(p), n / 2) : QString();
  }
  QByteArray blob(int c) const {
    const void* p = sqlite3_column_blob(m_s, c);
    int n = sqlite3_column_bytes(m_s, c);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
  }

private:
  sqlite3_stmt* m_s;
};

struct Value {
  QString name;
  QString folded;
  int type = 0;
  qint64 integer = 0;
  QString text;
  QByteArray binary;
  int size() const {
    switch (type) {
    case kTypeString: return int((text.size() + 1) * 2); // UTF-16 with its terminator
    case kTypeInteger: return 4;
    default: return int(binary.size());
    }
  }
};

struct Key {
  qint64 id = kNoKey;
  qint64 parent = kNoKey;
  QString name;
  QString folded;
  QString sortKey; // capitals, as the registry orders subkeys
  QHash<QString, Key*> children; // by folded name
  std::vector<Value> values;     // in creation order
  std::vector<Key*> sorted;      // children in listing order, rebuilt when stale
  bool sortedValid = false;

  Value* value(const QString& foldedName) {
    for (Value& v : values)
      if (v.folded == foldedName)
        return &v;
    return nullptr;
  }
};

enum StmtId { sInsertKey, sUpsertValue, sDeleteValue, sDeleteKey, sBegin, sCommit, sRollback, sStmtCount };

const char* const kStatements[sStmtCount] = {
  "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)",
  "INSERT INTO vals(key, folded, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
  "ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data",
  "DELETE FROM vals WHERE key=?1 AND folded=?2",
  "DELETE FROM keys WHERE id=?1 AND id<>1",
  "BEGIN IMMEDIATE",
  "COMMIT",
  "ROLLBACK",
};

const char* const kSchema =
  "CREATE TABLE IF NOT EXISTS keys("
  " id INTEGER PRIMARY KEY,"
  " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
  " name TEXT NOT NULL, folded TEXT NOT NULL,"
  " UNIQUE(parent, folded));"
  "INSERT INTO keys(id, parent, name, folded) SELECT 1, NULL, '', ''"
  " WHERE NOT EXISTS(SELECT 1 FROM keys WHERE id=1);"
  "CREATE TABLE IF NOT EXISTS vals("
  " id INTEGER PRIMARY KEY,"
  " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
  " folded TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB,"
  " UNIQUE(key, folded));"
  "PRAGMA user_version=1;";

// The process-wide connection with its statements and the mirror of the tree.
class Store {
public:
  static Store& instance() {
    static Store s;
    return s;
  }

  std::recursive_mutex mutex;

  void setPath(const QString& path) {
    std::lock_guard lock(mutex);
    if (path == m_path)
      return;
    closeLocked();
    m_path = path;
  }
  QString path() {
    std::lock_guard lock(mutex);
    return m_path.isEmpty() ? defaultFilePath() : m_path;
  }
  void close() {
    std::lock_guard lock(mutex);
    closeLocked();
  }

  // Opens the database when needed; false when it cannot be opened.
  bool ready() {
    if (m_db)
      return true;
    if (!m_failedPath.isEmpty() && m_failedPath == path())
      return false;
    return open();
  }

  Key* key(qint64 id) const {
    auto it = m_keys.find(id);
    return it == m_keys.end() ? nullptr : it->second.get();
  }

  qint64 cachedPath(qint64 start, const QString& p) const {
    return m_pathCache.value(std::make_pair(start, p), kNoKey);
  }
  void rememberPath(qint64 start, const QString& p, qint64 id) {
    if (m_pathCache.size() > 10000)
      m_pathCache.clear();
    m_pathCache.insert(std::make_pair(start, p), id);
  }

  // Creates the subkey `name` of `parent` in the database (inside the caller's transaction
  // or on its own); the new id, 0 on failure. The mirror learns it through adopt().
  qint64 insertKey(qint64 parent, const QString& name, const QString& folded) {
    Stmt s(m_stmts[sInsertKey]);
    s.bind(1, parent);
    s.bind(2, name);
    s.bind(3, folded);
    if (s.step() != SQLITE_DONE)
      return kNoKey;
    return sqlite3_last_insert_rowid(m_db);
  }
  Key* adopt(qint64 id, qint64 parentId, const QString& name, const QString& folded) {
    auto k = std::make_unique<Key>();
    k->id = id;
    k->parent = parentId;
    k->name = name;
    k->folded = folded;
    k->sortKey = sortKeyOf(folded);
    Key* raw = k.get();
    m_keys[id] = std::move(k);
    if (Key* p = key(parentId)) {
      p->children.insert(folded, raw);
      p->sortedValid = false;
    }
    return raw;
  }

  bool exec(StmtId id) {
    Stmt s(m_stmts[id]);
    return s.step() == SQLITE_DONE;
  }
  bool begin() { return exec(sBegin); }
  bool commit() {
    if (exec(sCommit))
      return true;
    rollback();
    return false;
  }
  void rollback() {
    if (!sqlite3_get_autocommit(m_db))
      exec(sRollback);
  }

  // Writes a value to the database and, once committed, to the mirror.
  bool writeValue(Key* k, const QString& name, Value v) {
    v.folded = fold(name);
    Stmt s(m_stmts[sUpsertValue]);
    s.bind(1, k->id);
    s.bind(2, v.folded);
    s.bind(3, name);
    s.bind(4, v.type);
    switch (v.type) {
    case kTypeString: s.bind(5, v.text); break;
    case kTypeInteger: s.bind(5, v.integer); break;
    default: s.bindBlob(5, v.binary); break;
    }
    if (s.step() != SQLITE_DONE)
      return false;
    if (Value* old = k->value(v.folded)) {
      v.name = old->name; // the stored name keeps its case
      *old = std::move(v);
    } else {
      v.name = name;
      k->values.push_back(std::move(v));
    }
    return true;
  }

  // 1 deleted, 0 absent, -1 refused.
  int deleteValue(Key* k, const QString& name) {
    const QString folded = fold(name);
    if (!k->value(folded))
      return 0;
    Stmt s(m_stmts[sDeleteValue]);
    s.bind(1, k->id);
    s.bind(2, folded);
    if (s.step() != SQLITE_DONE)
      return -1;
    k->values.erase(std::find_if(k->values.begin(), k->values.end(),
                                 [&](const Value& v) { return v.folded == folded; }));
    return 1;
  }

  bool deleteKey(Key* k) {
    if (k->id == kRootId)
      return false;
    Stmt s(m_stmts[sDeleteKey]);
    s.bind(1, k->id);
    if (s.step() != SQLITE_DONE || sqlite3_changes(m_db) == 0)
      return false;
    if (Key* p = key(k->parent)) {
      p->children.remove(k->folded);
      p->sortedValid = false;
    }
    drop(k);
    m_pathCache.clear();
    return true;
  }

  QStringList keyNames(Key* k) {
    if (!k->sortedValid) {
      k->sorted.assign(k->children.cbegin(), k->children.cend());
      std::sort(k->sorted.begin(), k->sorted.end(), [](const Key* a, const Key* b) {
        const int c = QString::compare(a->sortKey, b->sortKey);
        return c != 0 ? c < 0 : a->folded < b->folded;
      });
      k->sortedValid = true;
    }
    QStringList names;
    names.reserve(qsizetype(k->sorted.size()));
    for (const Key* c : k->sorted)
      names.append(c->name);
    return names;
  }

private:
  Store() = default;
  ~Store() { closeLocked(); }

  // Removes a key and its subtree from the mirror (the database has cascaded already).
  void drop(Key* k) {
    std::vector<qint64> ids{k->id};
    for (size_t i = 0; i < ids.size(); ++i)
      if (Key* n = key(ids[i]))
        for (Key* c : std::as_const(n->children))
          ids.push_back(c->id);
    for (qint64 id : ids)
      m_keys.erase(id);
  }

  bool open() {
    const QString file = path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      m_failedPath = file;
      return false;
    }
    m_db = db;
    sqlite3_busy_timeout(db, 5000);
    // Text kept as UTF-16 (for a new file) is handed to QString without conversion.
    bool ok = sqlite3_exec(db,
                           "PRAGMA encoding='UTF-16le'; PRAGMA foreign_keys=ON;"
                           " PRAGMA locking_mode=EXCLUSIVE",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok)
      ok = configureJournal(db);
    if (ok)
      ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (ok) {
      ok = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
      ok = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    for (int i = 0; ok && i < sStmtCount; ++i)
      ok = sqlite3_prepare_v3(db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &m_stmts[i],
                              nullptr) == SQLITE_OK;
    if (ok)
      ok = load();
    if (!ok) {
      closeLocked();
      m_failedPath = file;
      return false;
    }
    m_failedPath.clear();
    return true;
  }

  bool load() {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT id, parent, name, folded FROM keys ORDER BY id", -1, &raw,
                           nullptr) != SQLITE_OK)
      return false;
    std::vector<std::pair<qint64, qint64>> links;
    int rc;
    {
      Stmt s(raw);
      while ((rc = s.step()) == SQLITE_ROW) {
        auto k = std::make_unique<Key>();
        k->id = s.int64(0);
        k->parent = s.int64(1);
        k->name = s.text(2);
        k->folded = s.text(3);
        if (k->folded == k->name)
          k->folded = k->name; // share the text
        k->sortKey = sortKeyOf(k->folded);
        links.emplace_back(k->id, k->parent);
        m_keys[k->id] = std::move(k);
      }
    }
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE || !key(kRootId))
      return false;
    for (const auto& [id, parent] : links)
      if (id != kRootId)
        if (Key* p = key(parent))
          p->children.insert(key(id)->folded, key(id));

    if (sqlite3_prepare_v2(m_db, "SELECT key, name, folded, type, data FROM vals ORDER BY id", -1,
                           &raw, nullptr) != SQLITE_OK)
      return false;
    {
      Stmt s(raw);
      while ((rc = s.step()) == SQLITE_ROW) {
        Key* k = key(s.int64(0));
        if (!k)
          continue;
        Value v;
        v.name = s.text(1);
        v.folded = s.text(2);
        if (v.folded == v.name)
          v.folded = v.name;
        v.type = int(s.int64(3));
        switch (v.type) {
        case kTypeString: v.text = s.text(4); break;
        case kTypeInteger: v.integer = s.int64(4); break;
        default: v.binary = s.blob(4); break;
        }
        k->values.push_back(std::move(v));
      }
    }
    sqlite3_finalize(raw);
    return rc == SQLITE_DONE;
  }

  static bool configureJournal(sqlite3* db) {
    QString mode;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr) != SQLITE_OK)
      return false;
    if (sqlite3_step(s) == SQLITE_ROW)
      mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    const char* sync = mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
                           ? "PRAGMA synchronous=NORMAL"
                           : "PRAGMA synchronous=FULL";
    return sqlite3_exec(db, sync, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  void closeLocked() {
    for (auto& s : m_stmts) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    if (m_db)
      sqlite3_close(m_db);
    m_db = nullptr;
    m_keys.clear();
    m_pathCache.clear();
    m_failedPath.clear();
  }

  QString m_path;
  QString m_failedPath;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmts[sStmtCount] = {};
  std::unordered_map<qint64, std::unique_ptr<Key>> m_keys;
  QHash<std::pair<qint64, QString>, qint64> m_pathCache;
};

} // namespace

void RegistryStore::setFilePath(const QString& path) { Store::instance().setPath(path); }
QString RegistryStore::filePath() { return Store::instance().path(); }
void RegistryStore::close() { Store::instance().close(); }

struct TRegistry::Impl {
  qint64 key = kNoKey;
  QString path;

  // The open key, or null when none is open (or it was deleted meanwhile).
  Key* current(Store& st) const {
    if (key == kNoKey || !st.ready())
      return nullptr;
    return st.key(key);
  }

  // The subkey `name` of `parent`, created on its own when asked. 0 when absent.
  static qint64 child(Store& st, qint64 parent, const QString& name, bool create) {
    Key* p = st.key(parent);
    if (!p)
      return kNoKey;
    const QString folded = fold(name);
    if (Key* c = p->children.value(folded))
      return c->id;
    if (!create)
      return kNoKey;
    const qint64 id = st.insertKey(parent, name, folded);
    if (id != kNoKey)
      st.adopt(id, parent, name, folded);
    return id;
  }

  // Resolves `names` below `start`, creating missing keys when asked, all of them in one
  // transaction. 0 when absent.
  static qint64 resolve(Store& st, qint64 start, const QStringList& names, bool create) {
    Key* k = st.key(start);
    if (!k)
      return kNoKey;
    qsizetype i = 0;
    for (; i < names.size(); ++i) {
      Key* next = k->children.value(fold(names[i]));
      if (!next)
        break;
      k = next;
    }
    if (i == names.size())
      return k->id;
    if (!create)
      return kNoKey;
    if (!st.begin())
      return kNoKey;
    struct Made {
      qint64 id, parent;
      QString name, folded;
    };
    std::vector<Made> made;
    qint64 id = k->id;
    for (; i < names.size(); ++i) {
      const QString folded = fold(names[i]);
      const qint64 next = st.insertKey(id, names[i], folded);
      if (next == kNoKey) {
        st.rollback();
        return kNoKey;
      }
      made.push_back({next, id, names[i], folded});
      id = next;
    }
    if (!st.commit())
      return kNoKey;
    for (const Made& m : made)
      st.adopt(m.id, m.parent, m.name, m.folded);
    return id;
  }

  // The key a path names in OpenKey's sense (absolute, or relative to the open key).
  qint64 find(Store& st, const QString& p, bool create) const {
    const bool absolute = p.startsWith(QLatin1Char('\\')) || key == kNoKey;
    const qint64 start = absolute ? kRootId : key;
    qint64 id = st.cachedPath(start, p);
    if (id != kNoKey && st.key(id))
      return id;
    id = resolve(st, start, splitPath(p), create);
    if (id != kNoKey)
      st.rememberPath(start, p, id);
    return id;
  }

  // The open key's path as given, normalised only when asked for.
  QString joined(const QString& p) const {
    if (p.startsWith(QLatin1Char('\\')) || key == kNoKey)
      return p;
    return path + QLatin1Char('\\') + p;
  }

  // A copy of the value, or a value of type 0 when absent.
  Value read(const QString& name) const {
    Store& st = Store::instance();
    std::lock_guard lock(st.mutex);
    if (Key* k = current(st))
      if (const Value* v = k->value(fold(name)))
        return *v;
    return Value();
  }

  // One write, committed on its own. Raises "Failed to set data" when it does not happen.
  void write(const QString& name, Value v) {
    Store& st = Store::instance();
    std::lock_guard lock(st.mutex);
    Key* k = current(st); // none open, or deleted meanwhile
    if (!k || !st.writeValue(k, name, std::move(v)))
      raiseSet(name);
  }
};

TRegistry::TRegistry() : d(std::make_unique<Impl>()) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const QString& path, bool canCreate) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  if (!st.ready())
    return false;
  const qint64 id = d->find(st, path, canCreate);
  if (id == kNoKey)
    return false;
  d->path = d->joined(path);
  d->key = id;
  return true;
}

bool TRegistry::OpenKeyLiteral(const QString& parentPath, const QString& name, bool canCreate) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  if (!st.ready() || name.isEmpty())
    return false;
  const qint64 parent = d->find(st, parentPath, canCreate);
  if (parent == kNoKey)
    return false;
  const qint64 id = Impl::child(st, parent, name, canCreate);
  if (id == kNoKey)
    return false;
  d->path = d->joined(parentPath) + QLatin1Char('\\') + name;
  d->key = id;
  return true;
}

void TRegistry::CloseKey() {
  d->key = kNoKey;
  d->path.clear();
}

bool TRegistry::HasCurrentKey() const { return d->key != kNoKey; }
QString TRegistry::CurrentPath() const { return splitPath(d->path).join(QLatin1Char('\\')); }

bool TRegistry::KeyExists(const QString& path) const {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  if (!st.ready())
    return false;
  return d->find(st, path, false) != kNoKey;
}

bool TRegistry::ValueExists(const QString& name) const { return d->read(name).type != 0; }

TRegDataType TRegistry::GetDataType(const QString& name) const {
  switch (d->read(name).type) {
  case 0: return TRegDataType::rdUnknown;
  case kTypeString: return TRegDataType::rdString;
  case kTypeInteger: return TRegDataType::rdInteger;
  case kTypeBinary: return TRegDataType::rdBinary;
  default: return TRegDataType::rdUnknown;
  }
}

int TRegistry::GetDataSize(const QString& name) const {
  const Value v = d->read(name);
  return v.type ? v.size() : -1;
}

QString TRegistry::ReadString(const QString& name) {
  const Value v = d->read(name);
  if (!v.type)
    return QString();
  if (v.type != kTypeString)
    raiseType(name);
  return v.text;
}

int TRegistry::ReadInteger(const QString& name) {
  const Value v = d->read(name);
  if (!v.type)
    raiseGet(name);
  if (v.type == kTypeInteger)
    return int(v.integer);
  // Data wider than the 32-bit buffer fails to be fetched before its type is looked at.
  if (v.type != kTypeString && v.binary.size() > 4)
    raiseGet(name);
  raiseType(name);
}

bool TRegistry::ReadBool(const QString& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadDateTime(const QString& name) {
  const Value v = d->read(name);
  if (!v.type)
    raiseGet(name);
  if (v.type != kTypeString && v.type != kTypeInteger && v.binary.size() > 8)
    raiseGet(name);
  if (v.type != kTypeBinary || v.binary.size() != 8)
    raiseType(name);
  const quint64 bits = qFromLittleEndian<quint64>(v.binary.constData());
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) {
  const Value v = d->read(name);
  if (!v.type)
    raiseGet(name);
  if (v.type != kTypeBinary)
    raiseType(name);
  return v.binary;
}

void TRegistry::WriteString(const QString& name, const QString& value) {
  Value v;
  v.type = kTypeString;
  v.text = value;
  d->write(name, std::move(v));
}

void TRegistry::WriteInteger(const QString& name, int value) {
  Value v;
  v.type = kTypeInteger;
  v.integer = value;
  d->write(name, std::move(v));
}

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteDateTime(const QString& name, double value) {
  quint64 bits;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray data(8, Qt::Uninitialized);
  qToLittleEndian(bits, data.data());
  WriteBinaryData(name, data);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
  Value v;
  v.type = kTypeBinary;
  v.binary = value;
  d->write(name, std::move(v));
}

QStringList TRegistry::GetKeyNames() const {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  Key* k = d->current(st);
  return k ? st.keyNames(k) : QStringList();
}

QStringList TRegistry::GetValueNames() const {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  QStringList names;
  if (Key* k = d->current(st)) {
    names.reserve(qsizetype(k->values.size()));
    for (const Value& v : k->values)
      names.append(v.name);
  }
  return names;
}

namespace {
// Deletes the key `id` with its subtree. False when absent; raises when refused.
bool deleteKeyId(Store& st, qint64 id, const QString& name) {
  if (id == kNoKey)
    return false;
  Key* k = st.key(id);
  if (!k)
    return false;
  if (!st.deleteKey(k))
    raiseSet(name);
  return true;
}
} // namespace

bool TRegistry::DeleteKey(const QString& path) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  if (!st.ready())
    raiseSet(path);
  if (splitPath(path).isEmpty())
    return false; // the open key itself is not deleted through an empty path
  return deleteKeyId(st, d->find(st, path, false), path);
}

bool TRegistry::DeleteKeyLiteral(const QString& parentPath, const QString& name) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  if (!st.ready())
    raiseSet(name);
  if (name.isEmpty())
    return false;
  const qint64 parent = d->find(st, parentPath, false);
  if (parent == kNoKey)
    return false;
  return deleteKeyId(st, Impl::child(st, parent, name, false), name);
}

bool TRegistry::DeleteValue(const QString& name) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  Key* k = d->current(st);
  if (!k)
    return false;
  const int r = st.deleteValue(k, name);
  if (r < 0)
    raiseSet(name);
  return r > 0;
}

} // namespace platform
