/*
 * Shows a page's alert, confirm and prompt messages in one modal dialog that varies only in its
 * buttons and edit line. The three entry points all go through runScriptDialog, which blocks until
 * the user answers and returns true only for OK. A prompt's text travels in and out through one
 * pointer. The last function recognises the engine's leave-page question by its wording.
 */
#include "WebBrowserScriptDialogs.h"
#include "platform/PlainText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {

enum class Kind { Alert, Confirm, Prompt };

// A message longer than a box shows whole goes into a scrolling text field, so nothing of it
// is cut and the dialog still fits on the screen.
constexpr int kLabelLines = 20;

QWidget* messageWidget(const QString& message, QWidget* parent) {
  const QString text = ShownText(message, 0); // line breaks as LF, nothing cut
  // Both limits must hold for a label: 19 line breaks make 20 lines and still fit, a 20th break
  // moves the message to the scrolling field.
  if (text.size() <= kBoxChars && text.count(u'\n') < kLabelLines) {
    auto* label = new QLabel(parent);
    SetPlainText(label, text);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An empty message hides the label, so it takes no room in the layout.
    label->setVisible(!text.isEmpty());
    return label;
  }
  auto* field = new QPlainTextEdit(parent);
  field->setObjectName(QStringLiteral("messageText"));
  field->setReadOnly(true);
  field->setPlainText(text);
  field->setMinimumHeight(field->fontMetrics().lineSpacing() * kLabelLines / 2);
  return field;
}

// For a prompt, text must not be null, as it is read without a test; it is written only on OK. The
// other kinds pass null.
bool runScriptDialog(QWidget* parent, Kind kind, const QUrl& origin, const QString& message, QString* text) {
  // On the heap: closing the window it belongs to takes the dialog with it.
  QPointer<QDialog> dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("webScriptDialog"));
  const QString title = CaptionText(scriptDialogTitle(origin));
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog.data());
  layout->addWidget(messageWidget(message, dialog.data()));
  QLineEdit* edit = nullptr;
  if (kind == Kind::Prompt) {
    edit = new QLineEdit(dialog.data());
    edit->setObjectName(QStringLiteral("promptEdit"));
    // Must precede setText, which cuts at the limit: a default of 40000 characters raises the
    // usual 32767 to 40000, a shorter one leaves it alone.
    edit->setMaxLength(std::max(edit->maxLength(), int(text->size()))); // the default whole
    edit->setText(*text);
    edit->selectAll();
    layout->addWidget(edit);
  }
  auto* buttons = new QDialogButtonBox(
      kind == Kind::Alert ? QDialogButtonBox::Ok : QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.data());
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.data(), &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.data(), &QDialog::reject);
  layout->addWidget(buttons);
  // Wide enough for the window manager to show the whole title (within the screen).
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  const int titleWidth = dialog->fontMetrics().horizontalAdvance(title) * 5 / 4 + 160;
  // A title 400 pixels wide asks for 400 * 5 / 4 + 160 = 660. A short one gets 360, and on a
  // 1920-pixel screen nothing exceeds 1728; the screen's limit wins even over the 360.
  dialog->setMinimumWidth(std::min(std::max(360, titleWidth), screenWidth * 9 / 10));
  if (edit)
    edit->setFocus();
  // The pointer is tested after exec returns: if the parent was destroyed meanwhile, the dialog
  // and its edit line are gone, ok is false and the text is not read.
  const bool ok = dialog->exec() == QDialog::Accepted && dialog;
  if (ok && edit)
    *text = edit->text();
  delete dialog;
  return ok;
}

} // namespace

QString scriptDialogTitle(const QUrl& origin) {
  QString host = origin.host();
  if (host.isEmpty())
    return QStringLiteral("This page says");
  // QUrl gives an IPv6 host without brackets; they are put back so the port stays distinct, as in
  // "[::1]:8080 says".
  if (host.contains(u':'))
    host = u'[' + host + u']';
  // The port is -1 when the address names none, so a default port is not shown.
  if (origin.port() != -1)
    host += u':' + QString::number(origin.port());
  return QStringLiteral("%1 says").arg(host);
}

void showScriptAlert(QWidget* parent, const QUrl& origin, const QString& message) {
  runScriptDialog(parent, Kind::Alert, origin, message, nullptr);
}

bool askScriptConfirm(QWidget* parent, const QUrl& origin, const QString& message) {
  return runScriptDialog(parent, Kind::Confirm, origin, message, nullptr);
}

bool askScriptPrompt(QWidget* parent, const QUrl& origin, const QString& message, const QString& defaultValue,
                     QString* result) {
  QString text = defaultValue;
  if (!runScriptDialog(parent, Kind::Prompt, origin, message, &text))
    return false;
  if (result)
    *result = text;
  return true;
}

bool isLeavePageQuestion(const QString& message) {
  // The comparison is exact, against the text in the language now installed, or the English source
  // when there is no translation.
  return message == QCoreApplication::translate(
                        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

} // namespace platform
