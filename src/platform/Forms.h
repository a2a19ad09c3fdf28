#pragma once
// The form framework: a form is a window class whose handlers run inside the guard, with
// create, activate, show, hide, close and destroy hooks and modal showing; plus the timer,
// check box and action rules the program's handlers rely on.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QEventLoop;
class QKeyEvent;
class QPushButton;

namespace platform {

class TRegistry;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QWidget {
  Q_OBJECT
public:
  explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
  ~TForm() override;

  // The caption as set; the title bar shows it as plain text (see CaptionText).
  QString Caption() const { return m_caption; }
  virtual void setCaption(const QString& caption);

  // Shows the form and makes it the focused form (which runs its activation).
  virtual void Show();
  void Hide() { hide(); }
  void Close() { close(); }
  bool Visible() const { return isVisible(); }

  // Shows the form modally; returns its modal result when it ends.
  int ShowModal();
  int ModalResult() const { return m_modalResult; }
  void setModalResult(int result);
  // Shows the form modally and returns at once; the showing ends as one of ShowModal does (a
  // modal result or the close box hides the form). For a caller inside a wait, whose pump must
  // not run a dialog's own loop.
  void ShowModalWithoutLoop();
  bool isShowingModal() const { return m_modalLoop != nullptr || m_modalWithoutLoop; }

  // Return presses the focused button, or else the form's default button (a push button
  // marked default); Escape presses the cancel button. Controls that use Return themselves
  // (multi-line edits, in-place editors of lists) keep it.
  QPushButton* DefaultButton() const;
  QAbstractButton* CancelButton() const { return m_cancelButton; }
  void setCancelButton(QAbstractButton* button) { m_cancelButton = button; }

  // The window's outer corner (the top left of its frame), as the program stores and
  // restores it; placing a window that is not shown takes effect at its showing, when a
  // corner that would put the title bar off every screen is pulled back onto one.
  QPoint FramePos() const;
  void setFramePos(const QPoint& corner);
  // The outer bounds: the window with its frame.
  QRect FrameGeometry() const;

  // A fixed client area: the design's, or the smallest that shows every control whole at
  // the platform's font. A hidden form is measured when it is first shown: laying out forms
  // nobody opens would load fonts and code for nothing.
  void setClientSize(const QSize& design);
  void setVisible(bool visible) override;

  // The main form's activation rule differs from other forms' (see TApplication).
  bool isMainForm() const;

  // Called by the application object; each runs the matching hook inside the guard.
  void runCreate();
  void runActivate();
  void runDestroy(bool hideFirst);

protected:
  virtual void FormCreate() {}
  virtual void FormActivate() {}
  virtual void FormShow() {}
  virtual void FormHide() {}
  virtual void FormDestroy() {}
  virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
  // Runs once, before the client size asked for is worked out at the first showing.
  virtual void FormLayout() {}
  virtual void FormClose(TCloseAction& action) { (void)action; }
  // The close action a form takes by default (hide; a browser child frees itself).
  virtual TCloseAction defaultCloseAction() const { return TCloseAction::caHide; }

  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  QString m_caption;
  bool dialogKey(QKeyEvent* e);
  // What ends every modal showing once the form is hidden: `before` gets the focus back.
  void endModal(TForm* before);
  void noteFrame() const;
  bool expectedFrame(QMargins& frame) const;
  void placePending();
  void checkPlaceSoon(int tries);

  mutable QMargins m_frame; // the window manager's frame, once known
  mutable bool m_frameKnown = false;
  // A corner asked for and the content position it was given then; the corner holds while
  // nothing else has moved the window.
  std::optional<QPoint> m_pendingFrame;
  QPoint m_pendingClient;
  int m_placeTries = 0;
  bool m_placing = false;
  QPointer<QAbstractButton> m_cancelButton;
  int m_modalResult = 0;
  QEventLoop* m_modalLoop = nullptr;
  bool m_modalWithoutLoop = false;
  QPointer<TForm> m_modalBefore;
  bool m_destroying = false;
  std::optional<QSize> m_clientDesign; // until the first showing
  void applyClientSize();
};

// Where a window whose frame has the outer bounds `frame` goes so that its title bar (the
// top `titleHeight` rows) can be reached: unchanged when one of `screens` holds the whole
// height of the bar and a grip of it, else the least move that puts the bar inside the
// screen nearest to it.
QPoint titleBarOnScreen(const QRect& frame, int titleHeight, const QList<QRect>& screens);

// A timer whose handler runs inside the guard. Enabling a running timer does not restart
// it; no handler runs before every long-lived form exists (a tick that comes earlier is
// delivered by the event loop once they do).
class TTimer : public QObject {
  Q_OBJECT
public:
  explicit TTimer(QObject* parent = nullptr, int interval = 1000, bool enabled = true);
  bool Enabled() const { return m_enabled; }
  void setEnabled(bool on);
  int Interval() const { return m_interval; }
  void setInterval(int ms);
  std::function<void()> OnTimer;
  bool isActive() const { return m_timer.isActive(); }
private:
  void tick();
  QTimer m_timer;
  int m_interval;
  bool m_enabled = false;
  bool m_pendingTick = false;
};

// A check box whose click handler runs on every change of its state, also when the
// program sets it, and only then.
class TCheckBox : public QCheckBox {
  Q_OBJECT
public:
  explicit TCheckBox(const QString& text = {}, QWidget* parent = nullptr);
  bool Checked() const { return isChecked(); }
  void setChecked(bool on) { QCheckBox::setChecked(on); }
  std::function<void()> OnClick;
};

// A form's stored corner, read at start for a form made later and given to it when made.
struct TKeptPlace {
  std::optional<int> left, top;
  // The values stored under the two names, those that exist; an unreadable one throws the
  // store's error, what was read before it stays.
  void read(TRegistry& reg, const QString& leftName, const QString& topName);
  // Each kept coordinate replaces the form's own.
  void applyTo(TForm& form) const;
  void reset() {
    left.reset();
    top.reset();
  }
};

// Connects an action's trigger to a handler run inside the guard.
void bindAction(QAction* action, std::function<void()> handler);
// Runs an action's handler through the action mechanism: only while it is enabled.
bool Execute(QAction* action);

} // namespace platform
