// The per-user marker of a running copy: held by one process at a time, dropped when the
// holder dies however it dies, and not passed on to programs the holder starts.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstanceLock;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    name = QStringLiteral("TarvoliniTest-%1").arg(::getpid());
  }
  void TearDown() override {
    if (saved.isNull())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", saved);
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

  QTemporaryDir runtime;
  QByteArray saved;
  QString name;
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

TEST_F(SingleInstanceTest, MarkerLivesInThePrivateRuntimeFolder) {
  EXPECT_EQ(SingleInstanceLock::lockFilePath("Tarvolini"), runtime.path() + "/Tarvolini.lock");

  const QString fallback = QStringLiteral("/tmp/tarvolini-%1/Tarvolini.lock").arg(::getuid());
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SingleInstanceLock::lockFilePath("Tarvolini"), fallback);
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(fallback).path()).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u);

  // A runtime folder that others may write to is not used.
  QTemporaryDir open;
  ::chmod(QFile::encodeName(open.path()).constData(), 0777);
  qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
  EXPECT_EQ(SingleInstanceLock::lockFilePath("Tarvolini"), fallback);
}

} // namespace
