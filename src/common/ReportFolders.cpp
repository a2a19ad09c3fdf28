#include "common/ReportFolders.h"
#include "common/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

QString reportFolder(const QString& name) {
  const QString base = ProgramFolder.isEmpty() ? currentProgramFolder() : ProgramFolder;
  QDir beside(base);
  if (QFileInfo(base).isWritable()) {
    beside.mkpath(name); // a failure shows when the file is created
    return beside.filePath(name) + u'/';
  }
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty())
    data = QDir::homePath() + QStringLiteral("/.local/share");
  QDir user(data + QStringLiteral("/Tarvolini"));
  user.mkpath(name);
  return user.filePath(name) + u'/';
}

QString reportLine(const QString& field) {
  QString line = field;
  line.replace(u'\r', QStringLiteral("%0D"));
  line.replace(u'\n', QStringLiteral("%0A"));
  return line;
}

ReportWrite writeReportFile(const QString& path, const QByteArray& bytes) {
  const QFileInfo target(path); // through links
  if (target.exists() && !target.isFile() && !target.isDir()) {
    // A device or a pipe is written in place: replacing it would put a plain file there.
    // Opened without waiting, so a pipe that nobody reads cannot freeze the program.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QFile device;
    if (fd < 0 || !device.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0)
        ::close(fd);
      return ReportWrite::NotCreated;
    }
    return device.write(bytes) == bytes.size() && device.flush() ? ReportWrite::Written : ReportWrite::NotWritten;
  }
  QSaveFile file(path);
  // Unbuffered, so a disk that fills up shows as a short write here: a buffered save file
  // can lose the tail in its final flush and still report success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return ReportWrite::NotCreated;
  if (file.write(bytes) != bytes.size() || !file.commit())
    return ReportWrite::NotWritten;
  return ReportWrite::Written;
}
