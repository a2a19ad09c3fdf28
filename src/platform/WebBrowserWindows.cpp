#include "WebBrowserWindows.h"

#include "Application.h"
#include "WebBrowser.h"
#include "WebBrowserPage.h"

#include <QMessageBox>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <algorithm>

namespace platform {

namespace {

TWebBrowser::NewWindowProvider& provider() {
  static TWebBrowser::NewWindowProvider p;
  return p;
}

// While a provider runs: the controls it has created so far.
int g_providing = 0;
QList<QPointer<TWebBrowser>>& created() {
  static QList<QPointer<TWebBrowser>> list;
  return list;
}

TWebBrowser* browserOf(QWebEnginePage* page) {
  QWebEngineView* view = QWebEngineView::forPage(page);
  return view ? qobject_cast<TWebBrowser*>(view->parentWidget()) : nullptr;
}

// Without the program's windows: a window of the control's own, closed with its opener.
TWebBrowser* ownWindow(TWebBrowser* opener, const QRect& geometry) {
  auto* window = new TWebBrowser(opener);
  window->setWindowFlag(Qt::Window, true);
  window->setAttribute(Qt::WA_DeleteOnClose, true);
  if (opener)
    window->setSilent(opener->Silent());
  QObject::connect(window, &TWebBrowser::TitleChange, window, &QWidget::setWindowTitle);
  window->resize(geometry.width() > 0 && geometry.height() > 0 ? geometry.size() : QSize(800, 600));
  window->show();
  return window;
}

QUrl withoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

} // namespace

void TWebBrowser::setNewWindowProvider(NewWindowProvider p) { provider() = std::move(p); }

void noteNewWebBrowser(TWebBrowser* browser) {
  if (g_providing > 0)
    created().append(browser);
}

bool awaitsRequestedPage(const TWebBrowser* browser) {
  return g_providing > 0 && std::any_of(created().cbegin(), created().cend(),
                                        [browser](const QPointer<TWebBrowser>& p) { return p == browser; });
}

void openRequestedWindow(QWebEnginePage* opener, QWebEngineNewWindowRequest& request) {
  // A pop-up no user gesture asked for opens nowhere; the engine then closes the window the
  // script holds. (Scripts without a gesture do not get that far: their window.open is
  // refused by the page's settings and returns null.)
  if (!request.isUserInitiated())
    return;
  TWebBrowser* from = browserOf(opener);
  TWebBrowser* target = nullptr;
  if (provider()) {
    ++g_providing;
    guarded([&] { target = provider()(); });
    if (--g_providing == 0)
      created().clear();
  } else {
    target = ownWindow(from, request.requestedGeometry());
  }
  if (!target)
    return;
  // A page kept off line reaches the network through no window it opens either.
  if (from && from->Offline())
    target->setOffline(true);
  request.openIn(target->page());
  if (auto* page = qobject_cast<WebBrowserPage*>(target->page()))
    page->adoptedRequestedWindow();
}

bool askResendForm(QWidget* parent) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Web Browser"),
                  QStringLiteral("This page is the answer to information you sent, such as a filled-in form. "
                                 "To show it again, the web browser has to send that information once more, "
                                 "and whatever it did (an order, a payment, a message) may be done twice.\n\n"
                                 "Click Retry to send the information again, or Cancel to keep the page as it is."),
                  QMessageBox::Retry | QMessageBox::Cancel, parent ? parent->window() : nullptr);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Retry;
}

// ---- form entries ------------------------------------------------------------------------

void WebBrowserFormEntries::requestSent(const QByteArray& method, const QUrl& url) {
  m_lastRequest = Entry{withoutFragment(url), method.compare("POST", Qt::CaseInsensitive) == 0};
}

// A request counts for the entry that shows its address; an entry shown without one (from
// the back-forward cache, a fragment) keeps what it was, a new address is no form answer.
void WebBrowserFormEntries::update(const QWebEngineHistory& history) {
  const int count = history.count();
  const int index = history.currentItemIndex();
  m_entries.resize(std::max(count, 0));
  if (index < 0 || index >= count)
    return;
  const QUrl url = withoutFragment(history.currentItem().url());
  Entry& entry = m_entries[index];
  if (m_lastRequest && m_lastRequest->url == url) {
    entry = *m_lastRequest;
    m_lastRequest.reset();
  } else if (entry.url != url) {
    entry = Entry{url, false};
  }
}

bool WebBrowserFormEntries::currentIsPost(const QWebEngineHistory& history) const {
  const int index = history.currentItemIndex();
  return index >= 0 && index < m_entries.size() && m_entries[index].post &&
         m_entries[index].url == withoutFragment(history.currentItem().url());
}

} // namespace platform
