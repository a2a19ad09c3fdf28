#pragma once
#include <QString>

// The folder for the program's report files ("Captures", "Log book reports",
// "My favorites"): beside the program when that folder is writable, otherwise in the
// user's data folder ($XDG_DATA_HOME/Tarvolini), as a protected program folder's writes
// are redirected to a per-user store. Created when missing; returned with a trailing "/".
QString reportFolder(const QString& name);
