#include "platform/Messages.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform {
namespace {
MessageResponder& responder() {
  static MessageResponder r;
  return r;
}

// The window a box blocks: the modal window in front, else the program's focused window.
// As its parent the box stays above it, with or without a window manager.
QWidget* blockedWindow() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
    return modal;
  auto& app = TApplication::instance();
  if (TForm* f = app.focusedForm(); f && f->isVisible())
    return f->window();
  if (QWidget* active = QApplication::activeWindow())
    return active;
  TForm* main = app.MainForm();
  return main && main->isVisible() ? main : nullptr;
}
} // namespace

void setMessageResponder(MessageResponder r) { responder() = std::move(r); }

int MessageBox(MsgKind kind, const QString& caption, const QString& text) {
  if (responder())
    return responder()(MessageRecord{kind, caption, text});
  // On the heap: a parent that goes while the box is open takes the box with it.
  QPointer<QMessageBox> box = new QMessageBox(blockedWindow());
  box->setWindowTitle(caption);
  // Messages carry names, addresses and paths: shown literally, and wrapped within the screen.
  box->setTextFormat(Qt::PlainText);
  box->setText(WrappableText(text, kBoxChars));
  switch (kind) {
  case MsgKind::Information: box->setIcon(QMessageBox::NoIcon); break; // a plain message window
  case MsgKind::Warning: box->setIcon(QMessageBox::Warning); break;
  case MsgKind::Error: box->setIcon(QMessageBox::Critical); break;
  case MsgKind::Question: box->setIcon(QMessageBox::Question); break;
  }
  if (kind == MsgKind::Question) {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
  } else {
    box->setStandardButtons(QMessageBox::Ok);
  }
  const int answer = box->exec();
  delete box.data();
  if (kind == MsgKind::Question)
    return answer == QMessageBox::Yes ? mrYes : mrNo;
  return mrOk;
}

void ShowMessage(const QString& text) {
  MessageBox(MsgKind::Information, TApplication::Title(), text);
}

bool AskYesNo(const QString& caption, const QString& text) {
  return MessageBox(MsgKind::Question, caption, text) == mrYes;
}

QString ErrorBoxText(const QString& text) {
  if (!text.isEmpty() && text.back() > QChar(u'.'))
    return text + u'.';
  return text;
}

void ShowErrorBox(const QString& text) {
  MessageBox(MsgKind::Error, TApplication::Title(), ErrorBoxText(text));
}

} // namespace platform
