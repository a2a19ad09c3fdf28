#include "WebBrowserPermissions.h"
#include "WebBrowserPage.h"
#include "platform/PlainText.h"

#include <QGeoPositionInfoSource>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>
#include <list>
#include <map>
#include <memory>
#include <optional>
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
  std::list<std::pair<QPointer<WebBrowserPage>, QUrl>> waiting;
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

// The user's answer; none when the question went without one (its window was closed).
std::optional<bool> ask(QWidget* parent, const QString& site, const QString& wish, Question& question) {
  // On the heap: closing the window it belongs to takes the question with it.
  QPointer<QMessageBox> box = new QMessageBox(
      QMessageBox::Question, QStringLiteral("Permission"),
      WrappableText(QStringLiteral("%1 wants to %2.\n\nDo you allow it?").arg(site, wish), kBoxChars),
      QMessageBox::Yes | QMessageBox::No, parent);
  box->setObjectName(QStringLiteral("webPermissionQuestion"));
  box->setTextFormat(Qt::PlainText);
  box->button(QMessageBox::Yes)->setText(QStringLiteral("&Allow"));
  box->button(QMessageBox::No)->setText(QStringLiteral("&Don't allow"));
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  question.box = box;
  const int reply = box->exec(); // closed from the title bar, it gives the escape button's "no"
  if (!box)
    return std::nullopt;
  delete box;
  return reply == QMessageBox::Yes;
}

// The engine waits for ever for a position from a location service that cannot give one
// (none running on the computer): a question whose "allow" leaves the page waiting is not
// asked.
bool locationServiceWorks() {
  const std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
  return source && source->error() == QGeoPositionInfoSource::NoError;
}

void onRequest(WebBrowserPage* page, const QUrl& origin, Feature feature) {
  const QString wish = permissionWish(feature);
  if (page->silent() || wish.isEmpty() || (feature == QWebEnginePage::Geolocation && !locationServiceWorks())) {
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
  const std::optional<bool> granted = ask(QWebEngineView::forPage(page), key.first, wish, question);
  // The requests of pages closed while the question was open have left the list.
  const auto waiting = std::move(self->waiting);
  questions().erase(self);
  for (const auto& [asker, askerOrigin] : waiting) {
    if (!asker)
      continue;
    if (granted) {
      answers()[key] = *granted;
      answer(asker, askerOrigin, feature, *granted);
    } else {
      // The question went with another window: asked again of the ones still waiting.
      WebBrowserPage* again = asker;
      QTimer::singleShot(0, again, [again, againOrigin = askerOrigin, feature] { onRequest(again, againOrigin, feature); });
    }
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
  // A page closed while its question is open takes its requests with it.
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
