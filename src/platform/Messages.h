#pragma once
// Every message box of the program goes through here, so tests can answer them.
#include <QString>
#include <functional>

namespace platform {

enum class MsgKind { Information, Question, Warning, Error };
enum MsgResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct MessageRecord {
  MsgKind kind;
  QString caption;
  QString text;
};

// Shows a box: Information/Warning/Error with OK, Question with Yes and No (Yes default).
int MessageBox(MsgKind kind, const QString& caption, const QString& text);
// An information box titled with the application title.
void ShowMessage(const QString& text);
// A Yes/No question with its own caption; true only for Yes.
bool AskYesNo(const QString& caption, const QString& text);
// The error box of the handler guard: application title, error icon, the full-stop rule.
void ShowErrorBox(const QString& text);
// A full stop is added when the last character sorts after ".".
QString ErrorBoxText(const QString& text);

// Tests answer the boxes instead of a person. Empty restores the real boxes.
using MessageResponder = std::function<int(const MessageRecord&)>;
void setMessageResponder(MessageResponder responder);

} // namespace platform
