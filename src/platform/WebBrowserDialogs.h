#pragma once
// The web browser control's own dialogs (page properties, log-in, certificate question,
// Internet settings) and the hooks through which tests answer them.
#include "WebBrowser.h"

class QUrl;

namespace platform {

const TWebBrowser::DialogHooks& webBrowserDialogHooks();

struct WebPageProperties {
  QString title;
  QString address;
  QString type;
  QString security;
  QString size;
};
// Modal; with the properties hook set the hook gets the shown dialog instead of the user.
void showWebPagePropertiesDialog(QWidget* parent, const WebPageProperties& properties);

// Asks for a user name and password, the user name preset to `*user`; false when the user
// cancels. `refused`: the site did not take the last ones, and the dialog says so.
bool askWebLogIn(QWidget* parent, const QUrl& url, const QString& realm, QString* user, QString* password,
                 bool refused = false);

// Asks whether to go on to a page whose certificate is in error.
bool askWebCertificate(QWidget* parent, const QUrl& url, const QString& description);

} // namespace platform
