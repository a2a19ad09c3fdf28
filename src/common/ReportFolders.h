#pragma once
#include <QByteArray>
#include <QString>

// The folder for the program's report files ("Captures", "Log book reports",
// "My favorites"): beside the program when that folder is writable, otherwise in the
// user's data folder ($XDG_DATA_HOME/Tarvolini), as a protected program folder's writes
// are redirected to a per-user store. Created when missing; returned with a trailing "/".
// A name beside the program that exists but is no folder stays the place: the file's
// creation then fails there and says so, rather than the report going elsewhere unseen.
QString reportFolder(const QString& name);

// One field of a line-based report file kept on its line: CR and LF become "%0D" and
// "%0A", the escapes of an address, so a stored text cannot add or split lines and an
// importer reading the file back can restore them. All other text is kept as it is.
QString reportLine(const QString& field);

// Writes a report file whole or not at all: a new file is written beside the old one and
// replaces it only once complete, so on any failure the earlier file stays as it was. A
// device or pipe (a link to /dev/full, say) is written in place and never replaced.
enum class ReportWrite { Written, NotCreated, NotWritten };
ReportWrite writeReportFile(const QString& path, const QByteArray& bytes);
