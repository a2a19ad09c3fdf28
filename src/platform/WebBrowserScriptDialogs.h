#pragma once
// A page's alert, confirm and prompt in the control's own dialogs: the page's text shown
// literally with its line breaks, a prompt's default value exactly as the page gave it, and
// a title naming where the page comes from.
#include <QString>

class QUrl;
class QWidget;

namespace platform {

// "127.0.0.1:8080 says"; "This page says" for a page without a host (a file, data).
QString scriptDialogTitle(const QUrl& securityOrigin);

void showScriptAlert(QWidget* parent, const QUrl& securityOrigin, const QString& message);
// True when the user answers OK.
bool askScriptConfirm(QWidget* parent, const QUrl& securityOrigin, const QString& message);
// True with the text typed (preset to `defaultValue`) when the user answers OK.
bool askScriptPrompt(QWidget* parent, const QUrl& securityOrigin, const QString& message,
                     const QString& defaultValue, QString* result);

// The engine asks whether to leave a page that wants to be kept (its beforeunload) as a
// confirm with this fixed text.
bool isLeavePageQuestion(const QString& message);

} // namespace platform
