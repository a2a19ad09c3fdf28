// A writer killed with SIGKILL in the middle of its writes leaves a sound file that holds
// every write it had been told was committed, and no record of a transaction half-written.
#include "platform/Registry.h"
#include "support/TempStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using platform::RegistryStore;
using platform::RegistryTransaction;
using platform::TRegistry;

namespace {

const QString kSetup = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup");

// The child: writes numbered values (and a new key every few), reporting each number on the
// pipe once its write has returned. Never returns.
[[noreturn]] void writeForever(const QString& path, int fd) {
  RegistryStore::setFilePath(path);
  try {
    for (int32_t i = 0;; ++i) {
      TRegistry reg;
      if (!reg.OpenKey(kSetup + QStringLiteral("\\Log\\K%1").arg(i / 10), true))
        _exit(2);
      reg.WriteInteger(QStringLiteral("v%1").arg(i), i);
      reg.WriteString(QStringLiteral("t%1").arg(i), QString(200, QChar('a' + i % 26)));
      if (::write(fd, &i, sizeof i) != sizeof i)
        _exit(3);
    }
  } catch (...) {
    _exit(4);
  }
}

std::string integrityOf(const QString& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open";
  }
  std::string result;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    result += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &s, nullptr);
  if (sqlite3_step(s) == SQLITE_ROW)
    result += " orphans";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return result;
}

// Forks a child that runs `writer` on the store at `path`, lets it report `target` numbers
// and write on for up to `maxPauseUs` more, then kills it wherever it is. Every number the
// child reported (those sent just before the kill too); empty when the child ended by itself.
std::set<int32_t> killWriterMidway(const QString& path, void (*writer)(const QString&, int), int target,
                                   unsigned pauseUs) {
  RegistryStore::close(); // the child must not share a connection with us
  int fds[2];
  if (::pipe(fds) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid < 0)
    return {};
  if (pid == 0) {
    ::close(fds[0]);
    writer(path, fds[1]);
    _exit(5);
  }
  ::close(fds[1]);
  std::set<int32_t> committed;
  int32_t n = 0;
  while (int(committed.size()) < target && ::read(fds[0], &n, sizeof n) == sizeof n)
    committed.insert(n);
  ::usleep(pauseUs);
  ::kill(pid, SIGKILL);
  while (::read(fds[0], &n, sizeof n) == sizeof n)
    committed.insert(n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFSIGNALED(status)) {
    ADD_FAILURE() << "writer ended by itself, status " << status;
    return {};
  }
  return committed;
}

TEST(RegistryCrashTest, KilledWriterLosesNoCommittedWrite) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    testsupport::TempStore store;
    // Let it write a varying number of values, then kill it wherever it is.
    const int target = 50 + int(rng() % 400);
    const std::set<int32_t> committed = killWriterMidway(store.path(), writeForever, target, rng() % 3000);
    ASSERT_GE(int(committed.size()), target);

    EXPECT_EQ(integrityOf(store.path()), "ok");
    for (int32_t i : committed) {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSetup + QStringLiteral("\\Log\\K%1").arg(i / 10), false)) << i;
      ASSERT_TRUE(reg.ValueExists(QStringLiteral("v%1").arg(i))) << i;
      EXPECT_EQ(reg.ReadInteger(QStringLiteral("v%1").arg(i)), i);
      EXPECT_EQ(reg.ReadString(QStringLiteral("t%1").arg(i)), QString(200, QChar('a' + i % 26)));
    }
    // And the store goes on working on the file the killed writer left.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, true));
    reg.WriteString("after", "yes");
    EXPECT_EQ(reg.ReadString("after"), "yes");
  }
}

// The child: writes history entries as the browser window does, a new key with its two
// values in one transaction, with a pause between the values (the handler's own work).
[[noreturn]] void writeRecordsForever(const QString& path, int fd) {
  RegistryStore::setFilePath(path);
  try {
    for (int32_t i = 0;; ++i) {
      RegistryTransaction record;
      TRegistry reg;
      if (!reg.OpenKeyLiteral(kSetup + QStringLiteral("\\URL"), QStringLiteral("Page %1").arg(i), true))
        _exit(2);
      reg.WriteDateTime(QStringLiteral("DateTime"), 45000.0 + i);
      ::usleep(300);
      reg.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1/%1").arg(i));
      record.Commit();
      if (::write(fd, &i, sizeof i) != sizeof i)
        _exit(3);
    }
  } catch (...) {
    _exit(4);
  }
}

TEST(RegistryCrashTest, AKilledTransactionLeavesNoRecordHalfWritten) {
  std::mt19937 rng(777);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    testsupport::TempStore store;
    const int target = 5 + int(rng() % 40);
    const std::set<int32_t> committed = killWriterMidway(store.path(), writeRecordsForever, target, rng() % 700);
    ASSERT_GE(int(committed.size()), target);

    EXPECT_EQ(integrityOf(store.path()), "ok");
    TRegistry history;
    ASSERT_TRUE(history.OpenKey(kSetup + QStringLiteral("\\URL"), false));
    const QStringList names = history.GetKeyNames();
    EXPECT_GE(names.size(), qsizetype(committed.size()));
    for (const QString& name : names) {
      TRegistry entry;
      ASSERT_TRUE(entry.OpenKeyLiteral(kSetup + QStringLiteral("\\URL"), name, false));
      EXPECT_EQ(entry.GetValueNames(), (QStringList{"DateTime", "URL"})) << name.toStdString();
    }
  }
}

} // namespace
