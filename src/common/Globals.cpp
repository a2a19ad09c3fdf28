/*
 * Defines the shared connection values and program folder; programFile returns the bare name while
 * ProgramFolder is empty.
 */
#include "common/Globals.h"

#include <QCoreApplication>
#include <QDir>

double ConnectionStart = 0;
int ConnectedSeconds = 0;
QString ProgramFolder;

QString currentProgramFolder() {
  QString dir = QCoreApplication::applicationDirPath();
  if (!dir.endsWith(u'/'))
    dir += u'/';
  return dir;
}

QString programFile(const QString& name) { return ProgramFolder + name; }
