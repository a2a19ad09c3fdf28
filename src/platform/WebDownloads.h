#pragma once
// The web browser control's file downloads: one question where to save each, and the
// control's own download window, which shows every download of the run (name, bytes
// received of the total, speed, Cancel; then complete with its folder, or the error).
//
// The engine writes a download to "<chosen name>.download" and gives it its name when it is
// complete; a download that is cancelled, fails or is still running when the program ends
// leaves neither file behind.
#include <QString>

class QWebEngineDownloadRequest;
class QWidget;

namespace platform {

// Where downloads are offered: the user's download folder, else the home folder.
QString downloadFolder();

// The end of an interrupted download (the engine's reason) in plain words.
QString downloadErrorText(int interruptReason);

// Asks where to save the download the engine requests (the save file name hook, or the
// "Save As" dialog over `dialogParent`), then starts it in the download window, or cancels it.
void startDownload(QWebEngineDownloadRequest* request, QWidget* dialogParent);

} // namespace platform
