#include "platform/Messages.h"
#include "platform/Application.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {
MessageResponder& responder() {
  static MessageResponder r;
  return r;
}
} // namespace

void setMessageResponder(MessageResponder r) { responder() = std::move(r); }

int MessageBox(MsgKind kind, const QString& caption, const QString& text) {
  if (responder())
    return responder()(MessageRecord{kind, caption, text});
  QMessageBox box;
  box.setWindowTitle(caption);
  // Messages carry names, addresses and paths: shown literally, and wrapped within the screen.
  box.setTextFormat(Qt::PlainText);
  box.setText(WrappableText(text, kBoxChars));
  switch (kind) {
  case MsgKind::Information: box.setIcon(QMessageBox::NoIcon); break; // a plain message window
  case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
  case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
  case MsgKind::Question: box.setIcon(QMessageBox::Question); break;
  }
  if (kind == MsgKind::Question) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? mrYes : mrNo;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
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
