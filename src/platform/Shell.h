#pragma once
#include <QString>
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
