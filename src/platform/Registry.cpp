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
// the file system cannot do WAL, the rollback journal with synchronous=FULL is used. The log
// is copied into the file (a checkpoint, which syncs) by a thread of the store once no write
// has come for a moment, never inside a handler's write.
//
// One connection per process, opened lazily and held in exclusive locking mode: the running
// copy (one per store) owns the file, so nothing else changes it behind our back. That lets
// the store keep a mirror of the whole tree in memory, loaded when the file is opened:
// reads never touch the database, and every write goes to the database first and reaches
// the mirror only once it has been committed (a transaction's writes reach it at once and
// are read back from the file when it is rolled back).
//
// Before the file is opened for writing it is looked at through a read-only connection: a
// file that is not a sound store of this program (another file, another program's database,
// a damaged one) or that cannot be written is never written to. The store then lives in
// memory for the run, with whatever the file held when it could be read, and the start
// tells the user once. A new file is built under a temporary name and linked into place, so
// a kill never leaves half a store; it and its folders are the user's alone.
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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

// SQLite gives every connection's page cache a bulk block of 20 pages when it is first used;
// the store is read whole into memory at start, so pages are taken one by one as needed.
const int kNoBulkPageCache = [] { return sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); }();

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

// A prepared statement that is reset when the holder goes out of scope. Without one (a store
// that lives in memory) binding does nothing.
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
  void bind(int i, qint64 v) {
    if (m_s)
      sqlite3_bind_int64(m_s, i, v);
  }
  void bind(int i, const QString& v) {
    if (m_s)
      sqlite3_bind_text16(m_s, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
  }
  void bindBlob(int i, const QByteArray& v) {
    if (m_s)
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

constexpr int kBusyMs = 100; // a file another program holds is reported, not waited for

using Clock = std::chrono::steady_clock;

bool writable(const QByteArray& path) { return ::access(path.constData(), W_OK) == 0; }

bool fileExists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

qint64 fileSize(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// Makes the missing folders of `dir`, each one readable by the user only.
bool makePrivateFolder(const QString& dir) {
  const QByteArray raw = QFile::encodeName(QDir::cleanPath(dir));
  for (qsizetype i = 1; i <= raw.size(); ++i) {
    if (i < raw.size() && raw[i] != '/')
      continue;
    if (::mkdir(raw.left(i).constData(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st {};
  return ::stat(raw.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a query and collects the first column of its rows; the SQLite result code.
int query(sqlite3* db, const char* sql, QStringList* rows) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc == SQLITE_OK)
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
      rows->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What a look at the file found.
enum class Found { Missing, Blank, Store, NotAStore, Damaged, Locked, Unreadable };

Found fromError(int rc) {
  switch (rc & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED: return Found::Locked;
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB: return Found::Damaged;
  default: return Found::Unreadable;
  }
}

// A connection that cannot write to the file. `asOnDisk` reads the file without its log and
// without locks: the only way to read it in a folder where the log's index cannot be made.
sqlite3* openForReading(const QByteArray& file, bool asOnDisk) {
  QByteArray uri = "file:" + file.toPercentEncoding("/") + "?mode=ro";
  if (asOnDisk)
    uri += "&immutable=1";
  sqlite3* db = nullptr;
  sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (db)
    sqlite3_busy_timeout(db, kBusyMs);
  return db;
}

// Whether the database is a sound store of this program: its pages whole, the two tables
// with their columns, the root key. Other objects (triggers, indexes) do not count.
Found classify(sqlite3* db) {
  QStringList rows;
  int rc = query(db, "PRAGMA quick_check", &rows);
  if (rc != SQLITE_OK)
    return fromError(rc);
  if (rows != QStringList{QStringLiteral("ok")})
    return Found::Damaged;
  QStringList tables, version, objects, keys, vals, root;
  rc = query(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name", &tables);
  if (rc == SQLITE_OK)
    rc = query(db, "PRAGMA user_version", &version);
  if (rc == SQLITE_OK)
    rc = query(db, "SELECT count(*) FROM sqlite_schema", &objects);
  if (rc != SQLITE_OK)
    return fromError(rc);
  if (objects == QStringList{QStringLiteral("0")} && version == QStringList{QStringLiteral("0")})
    return Found::Blank;
  if (tables != QStringList{QStringLiteral("keys"), QStringLiteral("vals")} ||
      version != QStringList{QStringLiteral("1")})
    return Found::NotAStore;
  rc = query(db, "SELECT name FROM pragma_table_info('keys') ORDER BY cid", &keys);
  if (rc == SQLITE_OK)
    rc = query(db, "SELECT name FROM pragma_table_info('vals') ORDER BY cid", &vals);
  if (rc == SQLITE_OK)
    rc = query(db, "SELECT count(*) FROM keys WHERE id=1 AND parent IS NULL", &root);
  if (rc != SQLITE_OK)
    return fromError(rc);
  const QStringList keyColumns{"id", "parent", "name", "folded"};
  const QStringList valColumns{"id", "key", "folded", "name", "type", "data"};
  if (keys != keyColumns || vals != valColumns || root != QStringList{QStringLiteral("1")})
    return Found::NotAStore;
  return Found::Store;
}

// The log and its index beside the file. Reading a file may make them; those the store made
// and left empty are taken away again, so a file that is not used is left as it was found.
struct SideFiles {
  QByteArray wal, shm;
  bool hadWal, hadShm;
  explicit SideFiles(const QByteArray& file)
      : wal(file + "-wal"), shm(file + "-shm"), hadWal(fileExists(wal)), hadShm(fileExists(shm)) {}
  void removeMade(bool logToo) const {
    if (!hadShm)
      ::unlink(shm.constData());
    if (logToo && !hadWal && fileSize(wal) == 0)
      ::unlink(wal.constData());
  }
};

// Looks at the file without writing to it.
struct Look {
  Found found = Found::Missing;
  bool asOnDisk = false; // read without its log (a folder that cannot be written)
};

Look inspect(const QByteArray& file, const QByteArray& dir) {
  Look look;
  struct stat st {};
  if (::stat(file.constData(), &st) != 0) {
    look.found = errno == ENOENT ? Found::Missing : Found::Unreadable;
    return look;
  }
  const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
  if (!S_ISREG(st.st_mode) || fd < 0) {
    if (fd >= 0)
      ::close(fd);
    look.found = Found::Unreadable;
    return look;
  }
  char head[16] = {};
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  const qint64 logSize = fileSize(file + "-wal");
  if (st.st_size == 0 && logSize <= 0) {
    look.found = Found::Blank; // made and never written (a first start that was cut short)
    return look;
  }
  if (st.st_size > 0 && (n != sizeof head || std::memcmp(head, "SQLite format 3", sizeof head) != 0)) {
    look.found = Found::NotAStore;
    return look;
  }
  // A blank database with a log that holds something is not blank: only SQLite can tell.
  sqlite3* db = openForReading(file, false);
  look.found = db ? classify(db) : Found::Unreadable;
  sqlite3_close(db);
  if (look.found == Found::Unreadable && !writable(dir)) {
    db = openForReading(file, true);
    look.found = db ? classify(db) : Found::Unreadable;
    look.asOnDisk = true;
    sqlite3_close(db);
  }
  if (look.found == Found::Blank && logSize > 0)
    look.found = Found::NotAStore; // not ours to replace
  return look;
}

// Builds a new, empty store under a temporary name beside `file` and links it into place,
// so a kill never leaves half a store. `replace` puts it over a blank file.
bool createStore(const QByteArray& file, const QByteArray& dir, bool replace) {
  QByteArray temp = dir + "/.registry.db-XXXXXX";
  const int fd = ::mkstemp(temp.data()); // 0600
  if (fd < 0)
    return false;
  ::close(fd);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(temp.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  // Text kept as UTF-16 is handed to QString without conversion.
  ok = ok && sqlite3_exec(db, "PRAGMA encoding='UTF-16le'; PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"
                              " BEGIN IMMEDIATE",
                          nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = sqlite3_close(db) == SQLITE_OK && ok; // copies the log into the file and removes it
  if (ok && replace) {
    ::unlink((file + "-wal").constData()); // a blank file's log and index hold nothing
    ::unlink((file + "-shm").constData());
    ok = ::rename(temp.constData(), file.constData()) == 0;
  } else if (ok) {
    // Never over a file that appeared meanwhile: the next look decides about that one.
    ok = ::link(temp.constData(), file.constData()) == 0 || errno == EEXIST;
  }
  ::unlink(temp.constData());
  ::unlink((temp + "-wal").constData());
  ::unlink((temp + "-journal").constData());
  return ok;
}

// Copies the write-ahead log into the file on a thread of its own once writes pause, so no
// handler's write waits for a checkpoint and its sync (one connection: a write that comes
// while a checkpoint runs waits for it, which the pause makes rare). Only a run of writes
// without any pause that makes the log very large is checkpointed at once; no handler makes
// such a run.
class Checkpointer {
public:
  ~Checkpointer() { stop(); }
  void start(sqlite3* db) {
    m_db = db;
    m_stop = false;
    m_frames = 0;
    sqlite3_wal_hook(db, &Checkpointer::committed, this); // replaces the automatic checkpoint
    m_thread = std::thread([this] { run(); });
  }
  void stop() {
    if (!m_thread.joinable())
      return;
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    m_db = nullptr;
  }

private:
  static constexpr auto kPause = std::chrono::milliseconds(1000);
  static constexpr int kLargeLog = 65536; // frames, 256 MB of 4 KB pages

  static int committed(void* self, sqlite3*, const char*, int frames) {
    auto* c = static_cast<Checkpointer*>(self);
    {
      std::lock_guard lock(c->m_mutex);
      c->m_frames = frames;
      c->m_last = Clock::now();
    }
    c->m_wake.notify_one();
    return SQLITE_OK;
  }

  void run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      if (m_frames == 0) {
        m_wake.wait(lock);
        continue;
      }
      const auto due = m_last + kPause;
      if (m_frames < kLargeLog && Clock::now() < due) {
        m_wake.wait_until(lock, due);
        continue;
      }
      m_frames = 0;
      lock.unlock();
      int log = 0, copied = 0;
      // Refused while a transaction of the store is open; then it is tried after the next pause.
      const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
      lock.lock();
      if ((rc != SQLITE_OK || copied < log) && m_frames == 0) {
        m_frames = std::max(log, 1);
        m_last = Clock::now();
      }
    }
  }

  sqlite3* m_db = nullptr;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  int m_frames = 0;
  Clock::time_point m_last;
};

// The process-wide connection with its statements and the mirror of the tree. Without a
// connection (a file that is not used) the mirror alone is the store, for this run only.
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

  // Opens the file when no accessor has yet; what was found stays until close().
  void ensureOpen() {
    if (!m_opened)
      open();
  }
  StoreState state() {
    ensureOpen();
    return m_state;
  }
  bool contentsRead() {
    ensureOpen();
    return m_read;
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
    changed();
    if (!m_db)
      return m_nextId++;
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
    if (!m_db)
      return true;
    Stmt s(m_stmts[id]);
    return s.step() == SQLITE_DONE;
  }
  // A step of several statements (creating a path of keys). Inside a transaction of the
  // caller it is part of that transaction.
  bool begin() { return m_batchDepth ? !m_batchFailed : exec(sBegin); }
  bool commit() {
    if (m_batchDepth)
      return !m_batchFailed;
    if (exec(sCommit))
      return true;
    rollback();
    return false;
  }
  void rollback() {
    if (m_batchDepth)
      refused();
    else if (m_db && !sqlite3_get_autocommit(m_db))
      exec(sRollback);
  }

  // ---- transactions of several writes ----
  void beginBatch() {
    ensureOpen();
    if (m_batchDepth++ == 0) {
      m_batchFailed = !exec(sBegin);
      m_batchChanged = false;
      m_batchName.clear();
    }
  }
  // True when the batch's writes are stored (or, inside another, still may be).
  bool endBatch(bool keep) {
    if (!keep)
      refused();
    bool stored = !m_batchFailed;
    if (m_batchDepth == 1 && stored && !exec(sCommit)) {
      refused();
      stored = false;
    }
    if (--m_batchDepth == 0)
      m_batchFailed = false;
    return stored;
  }
  bool batchFailed() const { return m_batchDepth && m_batchFailed; }
  void noteWrite(const QString& name) {
    if (m_batchDepth)
      m_batchName = name;
  }
  QString batchName() const { return m_batchName; }
  // A write was refused: inside a transaction none of its writes stays, and the mirror is
  // read back from the file.
  void refused() {
    if (!m_batchDepth || m_batchFailed)
      return;
    m_batchFailed = true;
    if (!m_db)
      return;
    if (!sqlite3_get_autocommit(m_db))
      exec(sRollback);
    if (m_batchChanged) {
      m_keys.clear();
      m_pathCache.clear();
      load(m_db);
    }
  }
  // Something of the mirror changed inside the transaction (a statement may fail after it).
  void changed() {
    if (m_batchDepth)
      m_batchChanged = true;
  }

  // Writes a value to the database and, once committed, to the mirror.
  bool writeValue(Key* k, const QString& name, Value v) {
    v.folded = fold(name);
    if (batchFailed())
      return false;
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
    if (m_db && s.step() != SQLITE_DONE)
      return false;
    changed();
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
    if (batchFailed() || (m_db && s.step() != SQLITE_DONE))
      return -1;
    changed();
    k->values.erase(std::find_if(k->values.begin(), k->values.end(),
                                 [&](const Value& v) { return v.folded == folded; }));
    return 1;
  }

  bool deleteKey(Key* k) {
    if (k->id == kRootId)
      return false;
    Stmt s(m_stmts[sDeleteKey]);
    s.bind(1, k->id);
    if (batchFailed() || (m_db && (s.step() != SQLITE_DONE || sqlite3_changes(m_db) == 0)))
      return false;
    changed();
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

  void open() {
    m_opened = true;
    const QString file = path();
    const QByteArray raw = QFile::encodeName(file);
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const SideFiles side(raw);
    Look look = inspect(raw, dir);
    if (look.found == Found::Missing || look.found == Found::Blank) {
      if (!makePrivateFolder(QFileInfo(file).absolutePath()) || !createStore(raw, dir, look.found == Found::Blank)) {
        inMemory(StoreState::FolderNotWritable, side, look);
        return;
      }
      look = inspect(raw, dir);
    }
    switch (look.found) {
    case Found::Store: break;
    case Found::Locked: inMemory(StoreState::Locked, side, look); return;
    case Found::Damaged: inMemory(StoreState::Damaged, side, look); return;
    case Found::NotAStore:
    case Found::Blank: inMemory(StoreState::NotAStore, side, look); return;
    default: inMemory(StoreState::Unreadable, side, look); return;
    }
    const int rc = openWritable(raw);
    if (rc == SQLITE_OK) {
      side.removeMade(false); // the index a reader made; the store holds the file alone now
      m_state = StoreState::Healthy;
      m_read = true;
      return;
    }
    StoreState why = StoreState::ReadOnly;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
      why = StoreState::Locked;
    else if (writable(raw) && !writable(dir))
      why = StoreState::FolderNotWritable;
    inMemory(why, side, look);
  }

  // The file is not used for this run: the mirror holds what could be read of it, if
  // anything, and takes the run's changes without writing them anywhere.
  void inMemory(StoreState why, const SideFiles& side, const Look& look) {
    m_state = why;
    m_read = false;
    if (look.found == Found::Store) {
      if (sqlite3* db = openForReading(QFile::encodeName(path()), look.asOnDisk)) {
        m_read = load(db);
        sqlite3_close(db);
      }
    }
    if (!m_read) {
      m_keys.clear();
      adopt(kRootId, kNoKey, QString(), QString());
      m_nextId = kRootId + 1;
    }
    side.removeMade(true);
  }

  // Opens the checked file for the run and takes it for this process. The SQLite result.
  int openWritable(const QByteArray& file) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1)
      rc = SQLITE_READONLY; // the file could be opened for reading only
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyMs);
      rc = sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
      rc = configureJournal(db);
    // In exclusive locking mode the lock taken here is kept until the connection closes.
    if (rc == SQLITE_OK)
      rc = sqlite3_exec(db, "PRAGMA journal_size_limit=4194304; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < sStmtCount; ++i)
      rc = sqlite3_prepare_v3(db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &m_stmts[i], nullptr);
    if (rc == SQLITE_OK && !load(db))
      rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
      for (auto& s : m_stmts) {
        sqlite3_finalize(s);
        s = nullptr;
      }
      sqlite3_close(db);
      m_keys.clear();
      return rc;
    }
    m_db = db;
    // Everything read is in the mirror now: the pages read for it need not stay cached.
    sqlite3_db_release_memory(db);
    // A store made by an earlier version may be open to others; the user's data is private.
    struct stat st {};
    if (::stat(file.constData(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077))
      ::chmod(file.constData(), st.st_mode & 0700);
    m_checkpointer.start(db);
    return SQLITE_OK;
  }

  bool load(sqlite3* db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, parent, name, folded FROM keys ORDER BY id", -1, &raw,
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
        m_nextId = std::max(m_nextId, k->id + 1);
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

    if (sqlite3_prepare_v2(db, "SELECT key, name, folded, type, data FROM vals ORDER BY id", -1,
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

  static int configureJournal(sqlite3* db) {
    QStringList mode;
    const int rc = query(db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK)
      return rc;
    const char* sync = mode.value(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
                           ? "PRAGMA synchronous=NORMAL"
                           : "PRAGMA synchronous=FULL";
    return sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
  }

  void closeLocked() {
    m_checkpointer.stop();
    for (auto& s : m_stmts) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    if (m_db)
      sqlite3_close(m_db);
    m_db = nullptr;
    m_keys.clear();
    m_pathCache.clear();
    m_opened = false;
    m_read = false;
    m_state = StoreState::Healthy;
    m_nextId = kRootId + 1;
    m_batchDepth = 0;
    m_batchFailed = false;
  }

  QString m_path;
  bool m_opened = false;
  bool m_read = false;
  StoreState m_state = StoreState::Healthy;
  qint64 m_nextId = kRootId + 1; // the next key of a store in memory
  int m_batchDepth = 0;
  bool m_batchFailed = false;
  bool m_batchChanged = false;
  QString m_batchName;
  Checkpointer m_checkpointer;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmts[sStmtCount] = {};
  std::unordered_map<qint64, std::unique_ptr<Key>> m_keys;
  QHash<std::pair<qint64, QString>, qint64> m_pathCache;
};

} // namespace

void RegistryStore::setFilePath(const QString& path) { Store::instance().setPath(path); }
QString RegistryStore::filePath() { return Store::instance().path(); }
void RegistryStore::close() { Store::instance().close(); }

StoreState RegistryStore::open() {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  return st.state();
}

bool RegistryStore::contentsRead() {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  return st.contentsRead();
}

QString RegistryStore::problemText() {
  const StoreState state = open();
  if (state == StoreState::Healthy)
    return QString();
  const QString file = filePath();
  const bool exists = QFileInfo::exists(file);
  QString what;
  switch (state) {
  case StoreState::NotAStore: what = QStringLiteral("is not a store of Tarvolini"); break;
  case StoreState::Damaged: what = QStringLiteral("is damaged"); break;
  case StoreState::ReadOnly: what = QStringLiteral("is read-only"); break;
  case StoreState::Locked: what = QStringLiteral("is locked by another program"); break;
  case StoreState::FolderNotWritable:
    what = exists ? QStringLiteral("is in a folder that cannot be written")
                  : QStringLiteral("cannot be made: its folder cannot be written");
    break;
  default: what = QStringLiteral("cannot be read"); break;
  }
  QString now;
  if (contentsRead())
    now = QStringLiteral("Tarvolini uses the settings it holds, but nothing you change in this run is saved.");
  else if (exists)
    now = QStringLiteral("Tarvolini starts with its default settings and leaves the file as it is; "
                         "nothing you change in this run is saved.");
  else
    now = QStringLiteral("Tarvolini starts with its default settings; nothing you change in this run is saved.");
  return QStringLiteral("Tarvolini keeps its settings, history and favourites in the file \"%1\". This file %2.\n\n%3")
      .arg(QDir::toNativeSeparators(file), what, now);
}

QString RegistryStore::instanceLockPath() {
  const QString folder = QFileInfo(filePath()).absolutePath();
  makePrivateFolder(folder);
  return folder + QStringLiteral("/Tarvolini.lock");
}

RegistryTransaction::RegistryTransaction() {
  Store& st = Store::instance();
  st.mutex.lock(); // held until the transaction ends: its writes are one step of the store
  st.beginBatch();
}

RegistryTransaction::~RegistryTransaction() {
  Store& st = Store::instance();
  if (!m_done)
    st.endBatch(false);
  st.mutex.unlock();
}

void RegistryTransaction::Commit() {
  Store& st = Store::instance();
  if (m_done)
    return;
  m_done = true;
  const QString name = st.batchName();
  if (!st.endBatch(true))
    raiseSet(name);
}

struct TRegistry::Impl {
  qint64 key = kNoKey;
  QString path;

  // The open key, or null when none is open (or it was deleted meanwhile).
  Key* current(Store& st) const {
    if (key == kNoKey)
      return nullptr;
    st.ensureOpen();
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
    if (!k || !st.writeValue(k, name, std::move(v))) {
      st.refused();
      raiseSet(name);
    }
    st.noteWrite(name);
  }
};

TRegistry::TRegistry() : d(std::make_unique<Impl>()) {}
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const QString& path, bool canCreate) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  st.ensureOpen();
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
  st.ensureOpen();
  if (name.isEmpty())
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
  st.ensureOpen();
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
  if (!st.deleteKey(k)) {
    st.refused();
    raiseSet(name);
  }
  return true;
}
} // namespace

bool TRegistry::DeleteKey(const QString& path) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  st.ensureOpen();
  if (splitPath(path).isEmpty())
    return false; // the open key itself is not deleted through an empty path
  return deleteKeyId(st, d->find(st, path, false), path);
}

bool TRegistry::DeleteKeyLiteral(const QString& parentPath, const QString& name) {
  Store& st = Store::instance();
  std::lock_guard lock(st.mutex);
  st.ensureOpen();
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
  if (r < 0) {
    st.refused();
    raiseSet(name);
  }
  return r > 0;
}

} // namespace platform

