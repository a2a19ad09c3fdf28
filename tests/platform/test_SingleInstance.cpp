// The marker of a running copy: held by one process at a time, dropped when the holder dies
// however it dies, not passed on to programs the holder starts, and kept beside the store.
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "support/Unwritable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RegistryStore;
using platform::SingleInstanceLock;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    name = folder.filePath(QStringLiteral("Tarvolini.lock"));
  }

  // Starts a process that takes the marker, optionally starts `sleep` itself, reports on a
  // pipe ('y' taken / 'n' refused, then the pid of its own child or 0) and waits.
  pid_t startHolder(bool startChild, char* answer, pid_t* grandchild) {
    int fds[2];
    if (::pipe(fds) != 0)
      return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      SingleInstanceLock lock(name);
      const char got = lock.tryAcquire() ? 'y' : 'n';
      pid_t sub = 0;
      if (startChild) {
        sub = ::fork();
        if (sub == 0) {
          ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
          _exit(127);
        }
      }
      if (::write(fds[1], &got, 1) != 1 || ::write(fds[1], &sub, sizeof sub) != sizeof sub)
        _exit(1);
      for (;;)
        ::pause();
    }
    ::close(fds[1]);
    *answer = 0;
    *grandchild = 0;
    if (::read(fds[0], answer, 1) != 1 || ::read(fds[0], grandchild, sizeof *grandchild) != sizeof *grandchild)
      *answer = '?';
    ::close(fds[0]);
    return pid;
  }

  static void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }

  QTemporaryDir folder;
  QString name; // the lock file
};

TEST_F(SingleInstanceTest, SecondCopyIsRefusedUntilTheFirstIsKilled) {
  char answer;
  pid_t none;
  const pid_t first = startHolder(false, &answer, &none);
  ASSERT_GT(first, 0);
  ASSERT_EQ(answer, 'y');

  SingleInstanceLock second(name);
  EXPECT_FALSE(second.tryAcquire());
  EXPECT_FALSE(second.tryAcquire()); // asking again changes nothing

  killAndReap(first);
  EXPECT_TRUE(second.tryAcquire());

  // Now this process holds it: another process is refused.
  const pid_t third = startHolder(false, &answer, &none);
  ASSERT_GT(third, 0);
  EXPECT_EQ(answer, 'n');
  killAndReap(third);
}

TEST_F(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheMarker) {
  char answer;
  pid_t sleeper = 0;
  const pid_t holder = startHolder(true, &answer, &sleeper);
  ASSERT_GT(holder, 0);
  ASSERT_EQ(answer, 'y');
  ASSERT_GT(sleeper, 0);
  // Until it has become `sleep`, the forked child still holds the holder's descriptors.
  const QString comm = QStringLiteral("/proc/%1/comm").arg(sleeper);
  for (int i = 0; i < 500; ++i) {
    QFile f(comm);
    if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "sleep")
      break;
    ::usleep(10000);
  }
  killAndReap(holder);
  // The holder's own child (a mail program, say) still runs, yet a new copy may start.
  EXPECT_EQ(::kill(sleeper, 0), 0);
  SingleInstanceLock next(name);
  EXPECT_TRUE(next.tryAcquire());
  ::kill(sleeper, SIGKILL);
}

TEST_F(SingleInstanceTest, OneHolderAtATimeWithinAProcessToo) {
  SingleInstanceLock a(name);
  SingleInstanceLock b(name);
  EXPECT_TRUE(a.tryAcquire());
  EXPECT_TRUE(a.tryAcquire()); // the holder keeps it
  EXPECT_FALSE(b.tryAcquire());
  SingleInstanceLock other(name + "-other"); // another name is another marker
  EXPECT_TRUE(other.tryAcquire());
}

TEST_F(SingleInstanceTest, MarkerLivesBesideTheStoreInFoldersOfTheUserAlone) {
  const QString store = folder.filePath("config/Kembrak/Tarvolo/registry.db");
  RegistryStore::close();
  RegistryStore::setFilePath(store);
  // Whatever the runtime folder says: the marker belongs to the store.
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  for (const char* runtime : {"/nonexistent", ""}) {
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(RegistryStore::instanceLockPath(), folder.filePath("config/Kembrak/Tarvolo/Tarvolini.lock"));
  }
  if (saved.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", saved);

  // The folders it needed were made, each the user's alone; so is the marker.
  for (const char* made : {"config", "config/Kembrak", "config/Kembrak/Tarvolo"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder.filePath(made)).constData(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  SingleInstanceLock lock(RegistryStore::instanceLockPath());
  EXPECT_TRUE(lock.tryAcquire());
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(RegistryStore::instanceLockPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  RegistryStore::setFilePath(QString());
}

TEST_F(SingleInstanceTest, AMarkerThatCanOnlyBeReadStillKeepsASecondCopyOut) {
  SingleInstanceLock first(name);
  ASSERT_TRUE(first.tryAcquire());
  testsupport::Unwritable readOnly(name); // as in a folder the user cannot write
  ASSERT_TRUE(readOnly.ok());
  char answer;
  pid_t none;
  const pid_t other = startHolder(false, &answer, &none);
  ASSERT_GT(other, 0);
  EXPECT_EQ(answer, 'n');
  killAndReap(other);
}

} // namespace
