#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {
// Opens an address, a mail address or a file with its associated program. True on success.
bool ShellOpen(const QString& target);
// Starts a program from a stored command line, without a shell (split into program and
// arguments as a shell would, quotes honoured). Returns a result code as the classic shell
// did: greater than 32 on success, 2 (file not found) when the program does not exist,
// 0 when the command line is empty.
int ShellStart(const QString& commandLine);
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;          // the program's folder does not exist
constexpr int SE_ERR_ACCESSDENIED = 5; // found, but it could not be started
// The program and arguments a command line stands for (empty when it names nothing).
QStringList SplitCommandLine(const QString& commandLine);
// The system beep.
void Beep();
// Tests observe shell actions instead of running them.
struct ShellHooks {
  std::function<bool(const QString&)> open;
  std::function<int(const QString&)> start;
  std::function<void()> beep;
};
void setShellHooks(ShellHooks hooks);
}
