#pragma once
// A page's requests for what needs the user's leave. Location, notifications, camera,
// microphone and the screen are asked for in a plain question naming the site; the answer
// holds for that site and feature in every control until the program ends (nothing is kept
// on disk, as the profile keeps nothing). Every other request of the engine is refused at
// once, and in silent mode every request is refused without a question.
#include <QString>
#include <QWebEnginePage>

namespace platform {

class WebBrowserPage;

// Answers every request of the page from now on.
void answerPermissionRequests(WebBrowserPage* page);

// What the question says the site wants to do ("know your location"); empty for what is
// refused without asking.
QString permissionWish(QWebEnginePage::Feature feature);

} // namespace platform
