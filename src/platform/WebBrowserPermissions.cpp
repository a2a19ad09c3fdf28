#include "WebBrowserPermissions.h"
#include "WebBrowserPage.h"
#include "platform/PlainText.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>
#include <list>
#include <map>
#include <utility>

namespace platform {

namespace {

using Feature = QWebEnginePage::Feature;
using Key = std::pair<QString, int>; // the site's origin and the feature

QString siteOf(const QUrl& origin) {
  return origin.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The answers given in this run.
std::map<Key, bool>& answers() {
  static std::map<Key, bool> given;
  return given;
}

// A question on the screen and the requests waiting for its answer (the same site may ask
// again, from this or another window, while it is open).
struct Question {
  Key key;
  std::list<std::pair<QPointer<QWebEnginePage>, QUrl>> waiting;
  QPointer<QMessageBox> box;
};
std::list<Question>& questions() {
  static std::list<Question> open;
  return open;
}

void answer(QWebEnginePage* page, const QUrl& origin, Feature feature, bool granted) {
  page->setFeaturePermission(origin, feature,
                             granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

bool ask(QWidget* parent, const QString& site, const QString& wish, Question& question) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Permission"),
                  WrappableText(QStringLiteral("%1 wants to %2.\n\nDo you allow it?").arg(site, wish), kBoxChars),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("webPermissionQuestion"));
  box.setTextFormat(Qt::PlainText);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("&Allow"));
  box.button(QMessageBox::No)->setText(QStringLiteral("&Don't allow"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  question.box = &box;
  return box.exec() == QMessageBox::Yes;
}

void onRequest(WebBrowserPage* page, const QUrl& origin, Feature feature) {
  const QString wish = permissionWish(feature);
  if (page->silent() || wish.isEmpty()) {
    answer(page, origin, feature, false);
    return;
  }
  const Key key{siteOf(origin), int(feature)};
  if (const auto known = answers().find(key); known != answers().end()) {
    answer(page, origin, feature, known->second);
    return;
  }
  for (Question& q : questions())
    if (q.key == key) {
      q.waiting.emplace_back(page, origin);
      return;
    }
  auto& question = questions().emplace_back();
  question.key = key;
  question.waiting.emplace_back(page, origin);
  const auto self = std::prev(questions().end());
  const bool granted = ask(QWebEngineView::forPage(page), key.first, wish, question);
  // Every request that gave up while the question was open has left the list; an answer
  // to none is not one to keep.
  const auto waiting = std::move(self->waiting);
  questions().erase(self);
  if (waiting.empty())
    return;
  answers()[key] = granted;
  for (const auto& [asker, askerOrigin] : waiting)
    if (asker)
      answer(asker, askerOrigin, feature, granted);
}

void onCanceled(QWebEnginePage* page, const QUrl& origin, Feature feature) {
  const Key key{siteOf(origin), int(feature)};
  for (Question& q : questions()) {
    if (q.key != key)
      continue;
    q.waiting.remove_if([&](const auto& w) { return w.first == page || !w.first; });
    if (q.waiting.empty() && q.box)
      q.box->done(QMessageBox::No);
  }
}

} // namespace

QString permissionWish(Feature feature) {
  switch (feature) {
  case QWebEnginePage::Notifications:
    return QStringLiteral("show notifications");
  case QWebEnginePage::Geolocation:
    return QStringLiteral("know your location");
  case QWebEnginePage::MediaAudioCapture:
    return QStringLiteral("use your microphone");
  case QWebEnginePage::MediaVideoCapture:
    return QStringLiteral("use your camera");
  case QWebEnginePage::MediaAudioVideoCapture:
    return QStringLiteral("use your camera and microphone");
  case QWebEnginePage::DesktopVideoCapture:
    return QStringLiteral("see your screen");
  case QWebEnginePage::DesktopAudioVideoCapture:
    return QStringLiteral("see your screen and hear its sound");
  case QWebEnginePage::MouseLock: // a page that takes the pointer away from the user
    break;
  }
  return {};
}

void answerPermissionRequests(WebBrowserPage* page) {
  // From the event loop: the question waits there, not inside the engine's call.
  QObject::connect(
      page, &QWebEnginePage::featurePermissionRequested, page,
      [page](const QUrl& origin, Feature feature) { onRequest(page, origin, feature); }, Qt::QueuedConnection);
  QObject::connect(page, &QWebEnginePage::featurePermissionRequestCanceled, page,
                   [page](const QUrl& origin, Feature feature) { onCanceled(page, origin, feature); });
  QObject::connect(page, &QObject::destroyed, [page] {
    for (Question& q : questions()) {
      q.waiting.remove_if([&](const auto& w) { return !w.first || w.first == page; });
      if (q.waiting.empty() && q.box)
        q.box->done(QMessageBox::No);
    }
  });
  // What the control offers no question for.
  QObject::connect(page, &QWebEnginePage::quotaRequested, page, [](QWebEngineQuotaRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                   [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                   [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, page,
                   [](QWebEngineFullScreenRequest request) { request.reject(); });
}

} // namespace platform
