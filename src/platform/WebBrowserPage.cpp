/*
 * Connects one page's engine events to modal questions or automatic answers. The constructor wires
 * the engine's signals, while script dialogs and reloads arrive through overridden virtual
 * methods. In silent mode the dialog, certificate, log-in and form-resend paths answer without the
 * user. The request filter shares an atomic off-line flag with the page and reports top-level
 * requests back through queued signals, which feed the form records that triggerAction consults
 * before a reload.
 */
#include "WebBrowserPage.h"

#include "WebBrowserDialogs.h"
#include "WebBrowserLogic.h"
#include "WebBrowserPermissions.h"
#include "WebBrowserScriptDialogs.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace platform {

void WebBrowserInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (offline && webbrowser::isNetworkScheme(info.requestUrl().scheme()))
    info.block(true);
  // Also reached after a block, so a top-level request refused off line is still reported;
  // requests for images, scripts or inner frames are not.
  if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
    emit mainFrameRequest();
    emit mainFrameMethod(info.requestMethod(), info.requestUrl());
  }
}

WebBrowserPage::WebBrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_interceptor(new WebBrowserInterceptor(this)) {
  setUrlRequestInterceptor(m_interceptor);
  // Queued, so that listeners run from the event loop after interceptRequest has returned and the
  // engine has gone on with the request.
  connect(m_interceptor, &WebBrowserInterceptor::mainFrameRequest, this, &WebBrowserPage::mainFrameRequestSent,
          Qt::QueuedConnection);
  connect(this, &QWebEnginePage::certificateError, this, &WebBrowserPage::onCertificateError);
  // The empty host marks a site's own log-in; the proxy signal below passes the proxy's host, and
  // onAuthentication tells the two apart by it.
  connect(this, &QWebEnginePage::authenticationRequired, this,
          [this](const QUrl& url, QAuthenticator* a) { onAuthentication(url, a, QString()); });
  connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
          [this](const QUrl& url, QAuthenticator* a, const QString& host) { onAuthentication(url, a, host); });
  connect(this, &QWebEnginePage::newWindowRequested, this, &WebBrowserPage::onNewWindow);
  // A new load forgets the last log-in, so its first question is not shown as a refusal of the
  // earlier one.
  connect(this, &QWebEnginePage::loadStarted, this, [this] { m_logInSent.reset(); });
  answerPermissionRequests(this);
  // A script opens a window only from a user's click (else window.open returns null).
  settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  connect(m_interceptor, &WebBrowserInterceptor::mainFrameMethod, this,
          [this](const QByteArray& method, const QUrl& url) { m_formEntries.requestSent(method, url); },
          Qt::QueuedConnection);
  connect(this, &QWebEnginePage::urlChanged, this, [this] { m_formEntries.update(*history()); });
  connect(this, &QWebEnginePage::loadFinished, this, [this] { m_formEntries.update(*history()); });
}

void WebBrowserPage::triggerAction(WebAction action, bool checked) {
  if ((action == Reload || action == ReloadAndBypassCache) && m_formEntries.currentIsPost(*history())) {
    const QPointer<WebBrowserPage> alive(this);
    // The order matters: silent mode gives up before any question, and alive is tested only after
    // the question has closed, because the page may have been deleted meanwhile and the base call
    // below would then use a dead object.
    if (m_silent || !askResendForm(QWebEngineView::forPage(this)) || !alive)
      return;
  }
  QWebEnginePage::triggerAction(action, checked);
}

void WebBrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  if (m_silent)
    return;
  if (const auto& hook = webBrowserDialogHooks().scriptDialog) {
    hook(TWebBrowser::ScriptDialog::Alert, msg, nullptr);
    return;
  }
  showScriptAlert(QWebEngineView::forPage(this), securityOrigin, msg);
}

bool WebBrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  if (m_silent) // an unanswered question is a "no"; but a page unasked never holds the user on it
    return isLeavePageQuestion(msg);
  if (const auto& hook = webBrowserDialogHooks().scriptDialog)
    return hook(TWebBrowser::ScriptDialog::Confirm, msg, nullptr);
  return askScriptConfirm(QWebEngineView::forPage(this), securityOrigin, msg);
}

bool WebBrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                      QString* result) {
  if (m_silent)
    return false;
  if (const auto& hook = webBrowserDialogHooks().scriptDialog) {
    // The hook edits a copy, so a cancelled prompt leaves the caller's result untouched.
    QString text = defaultValue;
    const bool ok = hook(TWebBrowser::ScriptDialog::Prompt, msg, &text);
    if (ok && result)
      *result = text;
    return ok;
  }
  return askScriptPrompt(QWebEngineView::forPage(this), securityOrigin, msg, defaultValue, result);
}

void WebBrowserPage::onCertificateError(const QWebEngineCertificateError& error) {
  // Answering changes the error object and the signal hands over a const one, hence the copy,
  // which still stands for the same pending error.
  QWebEngineCertificateError e = error;
  if (m_silent || !e.isOverridable()) {
    e.rejectCertificate();
    return;
  }
  e.defer(); // the answer comes from a modal question
  if (askWebCertificate(QWebEngineView::forPage(this), e.url(), e.description()))
    e.acceptCertificate();
  else
    e.rejectCertificate();
}

void WebBrowserPage::onAuthentication(const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost) {
  QString user, password;
  const QUrl shown = proxyHost.isEmpty() ? url : QUrl(QStringLiteral("http://") + proxyHost);
  const QString site = shown.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                           .toString();
  const QString realm = authenticator->realm();
  // If "ann" was sent for this site and realm and the same pair asks again within the load,
  // refused is true and the question opens with "ann" filled in.
  const bool refused = m_logInSent && m_logInSent->site == site && m_logInSent->realm == realm;
  if (refused)
    user = m_logInSent->user;
  // Cleared only after the name has been copied out, and before asking, so a cancelled or silent
  // request leaves no record behind.
  m_logInSent.reset();
  if (m_silent || !askWebLogIn(QWebEngineView::forPage(this), shown, realm, &user, &password, refused)) {
    *authenticator = QAuthenticator(); // a null authenticator cancels the request
    return;
  }
  m_logInSent = LogInSent{site, realm, user};
  authenticator->setUser(user);
  authenticator->setPassword(password);
}

void WebBrowserPage::onNewWindow(QWebEngineNewWindowRequest& request) { openRequestedWindow(this, request); }

} // namespace platform
