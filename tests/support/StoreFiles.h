#pragma once
// Store files that are not sound stores of the program, and what a test looks at in them.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace testsupport {

// A file of random bytes.
void writeRandomBytes(const QString& path, int size = 8192);
// An SQLite database of another program: other tables.
void writeForeignDatabase(const QString& path);
// A database with the store's two tables, but other columns in one of them.
void writeForeignColumns(const QString& path);
// Makes a sound store at `path` holding Setup "Clock" = 0 and 300 history entries, and
// closes it again (the store points at `path` afterwards, closed).
void writeSoundStore(const QString& path);
// Overwrites the middle page of an SQLite file with garbage.
void damagePage(const QString& path);
// Starts a process that opens the file as an SQLite database and holds it locked until it is
// killed; its pid, or -1.
pid_t holdLocked(const QString& path);
void killHolder(pid_t pid);

// The file's bytes, hashed; empty when there is no file.
QByteArray hashOf(const QString& path);
// The names in a folder, sorted, without "." and "..".
QStringList namesIn(const QString& folder);

} // namespace testsupport
