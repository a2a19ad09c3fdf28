#pragma once
// The frame's keys: the shortcuts of the frame window's actions and the access keys of its
// menu bar are served before the focused control sees them, as a desktop program's
// accelerators are. The line edits' own Ctrl+A, Ctrl+E, Ctrl+U, copy and paste, the page's
// edit keys and the sub-windows' close key never shadow them; keys the frame does not own
// (or whose action is disabled) keep their ordinary meaning.
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMdiSubWindow;
class QWidget;

namespace platform {

class TFrameKeys : public QObject {
public:
  // Installs the rule for `frame` on the application: its actions' shortcuts then work in
  // every window of the program while no modal dialog blocks the frame, its menu bar's
  // access keys while the frame is the active window.
  static void install(QWidget* frame);
  // Who takes a key now: the frame's command, the focused edit field (copy from an edit field
  // copies its text), or the focused control as usual.
  enum class Owner { Frame, Edit, Control };
  static Owner ownerOf(const QKeyEvent* key);
  // Takes from a sub-window's system menu every key that the frame's actions own.
  static void releaseKeys(QMdiSubWindow* sub);
  // The key of a key event as a shortcut compares it (the keypad flag dropped).
  static QKeySequence sequenceOf(const QKeyEvent* key);

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  bool releaseBelongsElsewhere(QObject* o, QEvent* e);
  QPointer<QWidget> m_frame;
  QHash<int, QPointer<QWidget>> m_pressedIn; // per key held: the window that got its press
};

} // namespace platform
