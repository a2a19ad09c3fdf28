/*
 * Builds the control's modal windows on the stack and runs each until the user answers, so a
 * window and its child widgets are gone when its function returns and the answers are copied out
 * before that. The log-in and certificate questions look for a test hook first and build no window
 * when one is set; the properties window is built either way and handed to its hook. The settings
 * window consults no hook and works straight on the stored start and search pages. Text that comes
 * from sites is shown as plain text throughout.
 */
#include "WebBrowserDialogs.h"
#include "platform/PlainText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {

// The parent owns the label. The object name lets code that holds only the dialog, such as a hook,
// find the value with findChild, and the text can be selected with the mouse for copying.
QLabel* plainLabel(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  SetPlainText(label, text); // page titles and addresses are never rich text
  label->setObjectName(QString::fromLatin1(objectName));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

} // namespace

void showWebPagePropertiesDialog(QWidget* parent, const WebPageProperties& p) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("webPagePropertiesDialog"));
  dialog.setWindowTitle(QStringLiteral("Properties"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Title:"), plainLabel(p.title, "titleValue", &dialog));
  form->addRow(QStringLiteral("Address:"), plainLabel(p.address, "addressValue", &dialog));
  form->addRow(QStringLiteral("Type:"), plainLabel(p.type, "typeValue", &dialog));
  form->addRow(QStringLiteral("Security:"), plainLabel(p.security, "securityValue", &dialog));
  form->addRow(QStringLiteral("Size:"), plainLabel(p.size, "sizeValue", &dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  dialog.setMinimumWidth(420);
  // show() returns at once, where exec() would block until a user closes the window. The dialog is
  // destroyed on return, so a hook must finish with the pointer before it returns.
  if (const auto& hook = webBrowserDialogHooks().propertiesDialog) {
    dialog.show();
    hook(&dialog);
    return;
  }
  dialog.exec();
}

// Both pointers must be valid: `*user` is read to preset the field. Without a hook they are
// written only after OK, so cancelling leaves the caller's values as they were.
bool askWebLogIn(QWidget* parent, const QUrl& url, const QString& realm, QString* user, QString* password,
                 bool refused) {
  const QString shown = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery);
  // The hook fills `user` and `password` itself and its result is returned unchanged; `refused` is
  // not passed on to it.
  if (const auto& hook = webBrowserDialogHooks().logIn)
    return hook(shown, realm, user, password);
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Log in"));
  auto* prompt = new QLabel(&dialog);
  // The two-argument arg() replaces both markers in one pass, so a "%1" or "%2" inside the realm
  // stays as text.
  SetPlainText(prompt, realm.isEmpty()
                           ? QStringLiteral("%1 asks for a user name and password.").arg(shown)
                           : QStringLiteral("%1 asks for a user name and password for \"%2\".").arg(shown, realm));
  auto* userEdit = new QLineEdit(*user, &dialog);
  userEdit->setObjectName(QStringLiteral("userEdit"));
  auto* passwordEdit = new QLineEdit(&dialog);
  passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("User name:"), userEdit);
  form->addRow(QStringLiteral("Password:"), passwordEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(prompt);
  if (refused)
    layout->addWidget(plainLabel(QStringLiteral("The user name or password was not accepted."), "refusedLabel", &dialog));
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (!user->isEmpty())
    passwordEdit->setFocus(); // the name is kept: the password is what to type again
  if (dialog.exec() != QDialog::Accepted)
    return false;
  *user = userEdit->text();
  *password = passwordEdit->text();
  return true;
}

// True only for an explicit Yes; Escape counts as No, the box's single button with that role.
bool askWebCertificate(QWidget* parent, const QUrl& url, const QString& description) {
  // The path stays, unlike in the log-in question, because the question is about going on to this
  // page.
  const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
  if (const auto& hook = webBrowserDialogHooks().certificateError)
    return hook(shown, description);
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Security Alert"),
                  WrappableText(QStringLiteral("There is a problem with the security certificate of %1:\n\n%2\n\n"
                                               "Do you want to go on to this page?")
                                    .arg(shown, description),
                                kBoxChars),
                  QMessageBox::Yes | QMessageBox::No, parent);
  // The default format guesses from the text, so markup in the address or description could
  // otherwise be rendered.
  box.setTextFormat(Qt::PlainText);
  // Enter pressed without reading must not accept the certificate.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void InternetSettings::showDialog(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("internetSettingsDialog"));
  dialog.setWindowTitle(QStringLiteral("Internet Settings"));
  auto* startEdit = new QLineEdit(startPage(), &dialog);
  startEdit->setObjectName(QStringLiteral("startPageEdit"));
  auto* searchEdit = new QLineEdit(searchPage(), &dialog);
  searchEdit->setObjectName(QStringLiteral("searchPageEdit"));
  auto* form = new QFormLayout;
  // The ampersand makes Alt+H move to the field, since addRow ties the label to it as its buddy.
  form->addRow(QStringLiteral("&Home page:"), startEdit);
  form->addRow(QStringLiteral("&Search page:"), searchEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  dialog.setMinimumWidth(420);
  dialog.setModal(true);
  // Cancel or Escape leaves both stored pages untouched.
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Written after the dialog has closed, so a refused write reaches the caller.
  setStartPage(startEdit->text().trimmed());
  // Reached only once the start page is written. Neither text is checked as an address here, and a
  // cleared field is passed on as an empty string.
  setSearchPage(searchEdit->text().trimmed());
}

} // namespace platform
