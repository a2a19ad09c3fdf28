// The shell: command lines split as a shell would (without one), the classic result codes,
// and the hooks through which tests watch opens and beeps.
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each row pins one splitting rule. Runs of blanks separate words and leave no empty parts, quotes
// join blanks into a word and are dropped, and a quoted piece touching a bare one stays in the
// same word, so x"y z" gives "xy z". Three quotes in a row stand for one literal quote. An empty
// or blank line gives no parts at all, not one empty part.
TEST(ShellTest, CommandLinesSplitIntoProgramAndArguments) {
  struct Case {
    const char* line;
    QStringList parts;
  };
  const Case cases[] = {
    {"mutt", {"mutt"}},
    {"/usr/bin/thunderbird -compose", {"/usr/bin/thunderbird", "-compose"}},
    {"  xchat   -d  /home/u/.xchat ", {"xchat", "-d", "/home/u/.xchat"}},
    {"\"/opt/My Mail/mail\" --new", {"/opt/My Mail/mail", "--new"}},
    {"prog \"two words\" x\"y z\"", {"prog", "two words", "xy z"}},
    {"prog \"\"\"quoted\"\"\"", {"prog", "\"quoted\""}},
    {"", {}},
    {"   ", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.parts) << c.line;
}

class ShellStartTest : public ::testing::Test {
protected:
  // Writes a shell script into the test's own folder and returns its full path. The mode is set by
  // chmod after closing, so the umask has no say in whether the script can be run.
  QString script(const QString& name, const QByteArray& body, bool executable = true) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), executable ? 0755 : 0644);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(ShellStartTest, ResultCodes) {
  const QString notExecutable = script("plain", "exit 0\n", false);
  struct Case {
    QString line;
    int result; // 0, 2, 3, or 33 for "more than 32"
  };
  const Case cases[] = {
    {"", 0},
    {"   ", 0},
    {"/bin/true", 33},
    {"true --anything", 33},                       // found on the search path
    {"no-such-program-tarvolini-test", SE_ERR_FNF},
    {dir.filePath("missing"), SE_ERR_FNF},          // folder exists, file does not
    {dir.filePath("nowhere/missing") + " -x", SE_ERR_PNF},
    {notExecutable, SE_ERR_FNF},
    {dir.path(), SE_ERR_FNF},                       // a folder is no program
  };
  // Above 32 the exact number is left open, so success is checked as a range and the failures by
  // their exact code.
  for (const Case& c : cases) {
    const int r = ShellStart(c.line);
    if (c.result > 32)
      EXPECT_GT(r, 32) << c.line.toStdString();
    else
      EXPECT_EQ(r, c.result) << c.line.toStdString();
  }
}

TEST_F(ShellStartTest, StartsTheProgramWithItsArgumentsWithoutAShell) {
  const QString out = dir.filePath("args.txt");
  // The script fills a .tmp file and then renames it, so the polling loop below can't find a
  // half-written args.txt. The blank in the program's name makes the quotes in the command line
  // necessary.
  const QString prog = script("my prog", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT.tmp\"; mv \"$OUT.tmp\" \"$OUT\"\n");
  // The script learns its output path from the environment it inherits, so OUT has to be set
  // before the start.
  qputenv("OUT", out.toUtf8());
  const int r = ShellStart("\"" + prog + "\" one \"two words\" '$HOME' ;ls");
  qunsetenv("OUT");
  ASSERT_GT(r, 32);
  // ShellStart doesn't report when the program ends, so the result is polled: 1000 rounds of 10
  // ms, about ten seconds at most.
  for (int i = 0; i < 1000 && !QFileInfo::exists(out); ++i)
    ::usleep(10000);
  ASSERT_TRUE(QFileInfo::exists(out));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // No shell: no expansion, and ";ls" is a plain argument.
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "one\ntwo words\n'$HOME'\n;ls\n");
}

TEST(ShellHooksTest, OpenStartAndBeepGoThroughTheHooks) {
  QStringList opened, started;
  int beeps = 0;
  setShellHooks({[&](const QString& t) { opened << t; return t.startsWith("http"); },
                 [&](const QString& c) { started << c; return 42; },
                 [&] { ++beeps; }});
  EXPECT_TRUE(ShellOpen("http://127.0.0.1:1/help"));
  EXPECT_FALSE(ShellOpen("help\\index.htm"));
  EXPECT_EQ(ShellStart("mutt -x"), 42);
  Beep();
  Beep();
  // The hooks hold references to this test's locals and must be gone before it returns.
  setShellHooks({});
  EXPECT_EQ(opened, (QStringList{"http://127.0.0.1:1/help", "help\\index.htm"}));
  EXPECT_EQ(started, QStringList{"mutt -x"});
  EXPECT_EQ(beeps, 2);
}

TEST(ShellOpenTest, MissingLocalFileFailsWithoutOpeningAnything) {
  // Never reaches the desktop: the file is checked first.
  QTemporaryDir dir;
  EXPECT_FALSE(ShellOpen(dir.filePath("help/index.htm")));
  EXPECT_FALSE(ShellOpen(QStringLiteral("no-such-folder-tarvolini\\help\\index.htm")));
  EXPECT_FALSE(ShellOpen(QString()));
  Beep(); // no application object: nothing happens, nothing breaks
}

} // namespace
