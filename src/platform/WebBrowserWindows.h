#pragma once
// Windows a page asks for (links with a target, middle-click, window.open) and the form
// results a reload would send again.
#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>

class QWebEngineHistory;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWidget;

namespace platform {

class TWebBrowser;

// Opens a window the user asked for: the program's (through the new-window provider) or,
// without one, a window of the control's own. Requests no user gesture made are refused.
void openRequestedWindow(QWebEnginePage* opener, QWebEngineNewWindowRequest& request);

// Controls created while the provider makes the window for a request: navigations asked of
// them before the request is opened in one are dropped.
void noteNewWebBrowser(TWebBrowser* browser);
bool awaitsRequestedPage(const TWebBrowser* browser);

// Asks whether to send a form's information again; true = send.
bool askResendForm(QWidget* parent);

// Which history entries of a page show the answer to a POST, so a reload of one asks first.
class WebBrowserFormEntries {
public:
  // A top-level document was asked for (redirects included).
  void requestSent(const QByteArray& method, const QUrl& url);
  // The page may show another history entry now.
  void update(const QWebEngineHistory& history);
  bool currentIsPost(const QWebEngineHistory& history) const;

private:
  struct Entry {
    QUrl url;
    bool post = false;
  };
  QList<Entry> m_entries; // by history index
  std::optional<Entry> m_lastRequest; // not yet shown
};

} // namespace platform
