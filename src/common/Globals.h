#pragma once
// Program-wide values shared by the windows, and the store's key paths.
#include <QString>

// Date-time of the current connection's start, 0 when none.
extern double ConnectionStart;
// Count of the meter's one-second ticks seen while ConnectionStart is set.
extern int ConnectedSeconds;
// The program's folder with a trailing separator; taken on every activation of the main window.
extern QString ProgramFolder;

namespace keys {
inline const QString Setup = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup");
inline const QString URL = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\URL");
inline const QString Log = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Log");
inline const QString Favourites = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Favourites");
inline const QString Engines = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Engines");
inline const QString Accelerators = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Accelerators");
inline const QString Meter = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Meter");
inline const QString WC = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\WC");
} // namespace keys

// A file in the program's folder ("go.wav", "exit.wav").
QString programFile(const QString& name);
// The folder of the running program file with a trailing separator.
QString currentProgramFolder();
