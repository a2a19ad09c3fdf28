// The shell: open with the associated program, start a program without a shell, beep.
#include "platform/Shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {
// One set of hooks serves the whole process, built on first use; an empty member leaves the real
// action in place.
ShellHooks& hooks() {
  static ShellHooks h;
  return h;
}

// "http://...", "mailto:...", "about:blank": a scheme of two or more letters.
bool isAddress(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  // A one-letter scheme is a drive, as in "c:/a.txt"; file URLs are left out so that ShellOpen
  // checks that they exist.
  return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}
} // namespace

// Replaces all three at once, so a default ShellHooks brings back the real actions.
void setShellHooks(ShellHooks h) { hooks() = std::move(h); }

bool ShellOpen(const QString& target) {
  if (hooks().open)
    return hooks().open(target);
  if (target.isEmpty())
    return false;
  if (isAddress(target))
    return QDesktopServices::openUrl(QUrl(target));
  // Tried as given first, since a backslash is legal in a Unix file name.
  QString path = target;
  if (target.startsWith(QLatin1String("file:")))
    path = QUrl(target).toLocalFile();
  // Stored paths may use the classic separator.
  if (!QFileInfo::exists(path) && path.contains(QLatin1Char('\\')))
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QFileInfo info(path);
  if (!info.exists())
    return false;
  // Made absolute, as a relative path would give a relative URL.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

QStringList SplitCommandLine(const QString& commandLine) {
  return QProcess::splitCommand(commandLine);
}

int ShellStart(const QString& commandLine) {
  if (hooks().start)
    return hooks().start(commandLine);
  QStringList args = SplitCommandLine(commandLine);
  if (args.isEmpty() || args.first().isEmpty())
    return 0;
  const QString program = args.takeFirst();
  QString resolved;
  // A slash means a path, relative to the current folder, and skips the PATH search.
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    // For a missing "/opt/x/app" the result is 2 if "/opt/x" exists, otherwise 3.
    if (!info.exists())
      return info.absoluteDir().exists() ? SE_ERR_FNF : SE_ERR_PNF;
    if (!info.isFile() || !info.isExecutable())
      return SE_ERR_FNF;
    resolved = info.absoluteFilePath();
  } else {
    resolved = QStandardPaths::findExecutable(program);
    if (resolved.isEmpty())
      return SE_ERR_FNF;
  }
  if (!QProcess::startDetached(resolved, args))
    return SE_ERR_ACCESSDENIED;
  // The smallest value that callers testing for more than 32 take as success.
  return 33;
}

void Beep() {
  if (hooks().beep) {
    hooks().beep();
    return;
  }
  // Null without a widgets application, so a console process stays silent.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::beep();
}

} // namespace platform
