#include "common/ReportFolders.h"
#include "common/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString reportFolder(const QString& name) {
  const QString base = ProgramFolder.isEmpty() ? currentProgramFolder() : ProgramFolder;
  QDir beside(base);
  if (QFileInfo(base).isWritable() && beside.mkpath(name))
    return beside.filePath(name) + u'/';
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty())
    data = QDir::homePath() + QStringLiteral("/.local/share");
  QDir user(data + QStringLiteral("/Tarvolini"));
  user.mkpath(name);
  return user.filePath(name) + u'/';
}
