#pragma once
// The engine page behind one web browser control: silent mode (no script dialogs, no
// certificate or log-in prompts) and the off-line filter of its requests.
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include "WebBrowserWindows.h"
#include <atomic>
#include <functional>
#include <optional>

class QAuthenticator;
class QWebEngineCertificateError;

namespace platform {

// Blocks every network request of its page while off line; local files still load.
class WebBrowserInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  std::atomic<bool> offline{false};
signals:
  void mainFrameRequest(); // a top-level document is asked for (on the engine's thread)
  void mainFrameMethod(const QByteArray& method, const QUrl& url); // likewise, with its method
};

class WebBrowserPage : public QWebEnginePage {
  Q_OBJECT
public:
  WebBrowserPage(QWebEngineProfile* profile, QObject* parent);

  bool silent() const { return m_silent; }
  void setSilent(bool on) { m_silent = on; }
  bool offline() const { return m_interceptor->offline; }
  void setOffline(bool on) { m_interceptor->offline = on; }

  // The page now shows a window another page asked for: the engine's contents it took over
  // get this page's request filter too.
  void adoptedRequestedWindow() { setUrlRequestInterceptor(m_interceptor); }

  // A reload of the answer to a form sent with POST asks first (silent: not sent).
  void triggerAction(WebAction action, bool checked = false) override;

signals:
  // A top-level document's request has been handed to the network (or blocked); sent from
  // the event loop, once the engine's work that sends it has run.
  void mainFrameRequestSent();

protected:
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;

private:
  void onCertificateError(const QWebEngineCertificateError& error);
  void onAuthentication(const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost);
  void onNewWindow(QWebEngineNewWindowRequest& request);

  WebBrowserInterceptor* m_interceptor;
  // The last log-in this page sent during the current load: asked again for the same site
  // and realm, the server did not take it.
  struct LogInSent {
    QString site;
    QString realm;
    QString user;
  };
  std::optional<LogInSent> m_logInSent;
  WebBrowserFormEntries m_formEntries;
  bool m_silent = false;
};

} // namespace platform
