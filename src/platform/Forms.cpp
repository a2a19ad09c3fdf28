#include "platform/Forms.h"
#include "platform/Application.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

namespace platform {

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() {
  if (m_modalLoop)
    m_modalLoop->exit(0);
}

void TForm::setCaption(const QString& caption) {
  m_caption = caption;
  setWindowTitle(CaptionText(caption));
}

bool TForm::isMainForm() const { return TApplication::instance().MainForm() == this; }

void TForm::runCreate() { guarded([&] { FormCreate(); }); }

void TForm::runActivate() { guarded([&] { FormActivate(); }); }

void TForm::runDestroy(bool hideFirst) {
  m_destroying = true;
  if (hideFirst && isVisible() && !qobject_cast<QMdiSubWindow*>(parentWidget()))
    hide();
  guarded([&] { FormDestroy(); });
}

void TForm::Show() {
  show();
  raise();
  // Without a window manager nothing keeps an open modal window above one raised after it.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && modal->isVisible())
    modal->raise();
  activateWindow();
  TApplication::instance().activateForm(this);
}

void TForm::setClientSize(const QSize& design) {
  m_clientDesign = design;
  if (isVisible())
    applyClientSize();
}

void TForm::applyClientSize() {
  if (!m_clientDesign)
    return;
  const QSize design = *m_clientDesign;
  m_clientDesign.reset();
  FormLayout();
  if (QLayout* l = layout()) {
    l->setSizeConstraint(QLayout::SetDefaultConstraint);
    l->activate();
  }
  setFixedSize(design.expandedTo(minimumSizeHint()));
}

void TForm::setVisible(bool visible) {
  if (visible)
    applyClientSize();
  QWidget::setVisible(visible);
}

void TForm::setModalResult(int result) {
  m_modalResult = result;
  if (m_modalLoop && result != 0)
    m_modalLoop->exit(result);
  if (m_modalWithoutLoop && result != 0)
    hide();
}

void TForm::ShowModalWithoutLoop() {
  m_modalBefore = TApplication::instance().focusedForm();
  m_modalResult = 0;
  m_modalWithoutLoop = true;
  setWindowModality(Qt::ApplicationModal);
  Show();
}

int TForm::ShowModal() {
  auto& app = TApplication::instance();
  QPointer<TForm> before = app.focusedForm();
  m_modalResult = 0;
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  m_modalLoop = &loop;
  Show();
  if (m_modalResult == 0 && isVisible())
    loop.exec(QEventLoop::DialogExec);
  m_modalLoop = nullptr;
  if (before && before != this)
    app.expectFocusReturn(before);
  hide();
  endModal(before);
  return m_modalResult;
}

void TForm::endModal(TForm* before) {
  auto& app = TApplication::instance();
  setWindowModality(Qt::NonModal);
  // Closing a modal dialog gives the focus back without an activation of that form.
  if (app.focusedForm() == this || !app.focusedForm())
    app.setFocusedFormSilently(before);
  if (m_modalResult == 0)
    m_modalResult = 2; // the close box: cancel
}

QPoint titleBarOnScreen(const QRect& frame, int titleHeight, const QList<QRect>& screens) {
  if (screens.isEmpty())
    return frame.topLeft();
  const int h = std::max(1, titleHeight);
  const QRect bar(frame.topLeft(), QSize(frame.width(), h));
  const int grip = std::min(bar.width(), 100);
  for (const QRect& s : screens) {
    const QRect in = bar.intersected(s);
    if (in.height() == h && in.width() >= grip)
      return frame.topLeft();
  }
  const QPoint c = bar.center();
  const QRect* nearest = nullptr;
  qint64 best = 0;
  for (const QRect& s : screens) {
    const qint64 dx = c.x() < s.left() ? s.left() - c.x() : c.x() > s.right() ? c.x() - s.right() : 0;
    const qint64 dy = c.y() < s.top() ? s.top() - c.y() : c.y() > s.bottom() ? c.y() - s.bottom() : 0;
    if (!nearest || dx * dx + dy * dy < best) {
      nearest = &s;
      best = dx * dx + dy * dy;
    }
  }
  const QRect& s = *nearest;
  return {std::clamp(bar.left(), s.left(), std::max(s.left(), s.right() + 1 - bar.width())),
          std::clamp(bar.top(), s.top(), std::max(s.top(), s.bottom() + 1 - h))};
}

namespace {
// The frames the window manager has given this run's windows, by window type: a window not
// yet shown most likely gets the same.
QHash<int, QMargins>& framesSeen() {
  static QHash<int, QMargins> seen;
  return seen;
}
QPoint topLeft(const QMargins& m) { return {m.left(), m.top()}; }
} // namespace

bool TForm::expectedFrame(QMargins& frame) const {
  noteFrame();
  if (m_frameKnown) {
    frame = m_frame;
    return true;
  }
  const auto& seen = framesSeen();
  if (seen.isEmpty())
    return false;
  frame = seen.value(int(windowType()), *seen.constBegin());
  return true;
}

QPoint TForm::FramePos() const {
  noteFrame();
  if (m_pendingFrame && geometry().topLeft() == m_pendingClient)
    return *m_pendingFrame;
  if (m_frameKnown)
    return geometry().topLeft() - topLeft(m_frame);
  return pos();
}

void TKeptPlace::read(TRegistry& reg, const QString& leftName, const QString& topName) {
  if (reg.ValueExists(leftName))
    left = reg.ReadInteger(leftName);
  if (reg.ValueExists(topName))
    top = reg.ReadInteger(topName);
}

void TKeptPlace::applyTo(TForm& form) const {
  if (left)
    form.setFramePos({*left, form.FramePos().y()});
  if (top)
    form.setFramePos({form.FramePos().x(), *top});
}

QRect TForm::FrameGeometry() const {
  QMargins m;
  return QRect(FramePos(), expectedFrame(m) ? size().grownBy(m) : size());
}

void TForm::setFramePos(const QPoint& corner) {
  // Qt places a window by its content once it exists, or by a frame it does not know yet,
  // and a later resize of such a window may move it again: the program places the content
  // by the frame known or expected, and corrects the place once the frame is known.
  QMargins m;
  const bool framed = expectedFrame(m);
  m_pendingFrame = corner;
  m_placeTries = 0;
  const bool resized = testAttribute(Qt::WA_Resized);
  m_placing = true;
  setGeometry(QRect(framed ? corner + topLeft(m) : corner, size()));
  m_placing = false;
  setAttribute(Qt::WA_Resized, resized); // a window not sized yet still takes its content's size
  m_pendingClient = geometry().topLeft();
}

void TForm::noteFrame() const {
  if (!isWindow() || !isVisible() || !windowHandle())
    return;
  const QMargins m = windowHandle()->frameMargins();
  if (!m.isNull()) {
    m_frame = m;
    m_frameKnown = true;
    framesSeen().insert(int(windowType()), m);
  }
}

void TForm::placePending() {
  if (!m_pendingFrame || !m_frameKnown || !isVisible())
    return;
  const QPoint target = *m_pendingFrame + topLeft(m_frame);
  // A window manager that insists on its own place wins after a few tries.
  if (geometry().topLeft() == target || ++m_placeTries > 5) {
    m_pendingFrame.reset();
    return;
  }
  m_placing = true;
  setGeometry(QRect(target, size()));
  m_placing = false;
  m_pendingClient = geometry().topLeft();
}

// The window manager tells a window's frame only after it has mapped it, and sends no move
// when it keeps the window where it was asked to be.
void TForm::checkPlaceSoon(int tries) {
  QTimer::singleShot(50, this, [this, tries] {
    if (!m_pendingFrame || !isVisible())
      return;
    noteFrame();
    placePending();
    if (m_pendingFrame && tries > 1)
      checkPlaceSoon(tries - 1);
  });
}

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::Move && isWindow()) {
    noteFrame();
    if (m_pendingFrame && !m_placing) {
      if (!isVisible()) {
        // The window manager letting go of a hidden window moves it to where its frame was.
        if (e->spontaneous())
          m_pendingClient = geometry().topLeft();
      } else if (e->spontaneous()) {
        placePending();
      } else if (geometry().topLeft() != m_pendingClient && pos() != *m_pendingFrame) {
        m_pendingFrame.reset(); // the program moved it since
      }
    }
  }
  // A window behind a modal dialog is not activated: the dialog keeps the focus.
  QWidget* modal = QApplication::activeModalWidget();
  if (e->type() == QEvent::WindowActivate && isWindow() && (!modal || modal == this)) {
    auto& app = TApplication::instance();
    TForm* f = TApplication::formOf(focusWidget());
    if (!f || !isAncestorOf(f))
      f = this;
    if (qobject_cast<QMdiSubWindow*>(f->parentWidget()))
      app.setFocusedFormSilently(f);
    else
      app.activateForm(f);
  }
  return QWidget::event(e);
}

namespace {
// Controls that act on Return themselves: editable multi-line texts and the in-place
// editor of a list.
bool wantsReturn(const QWidget* w) {
  if (const auto* t = qobject_cast<const QTextEdit*>(w))
    return !t->isReadOnly();
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
    return !t->isReadOnly();
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p))
      return true;
  return false;
}

// The key's release belongs to the press that closed a window: it must not reach the
// control that gets the focus next (an address box acts on the release of Return).
class ReleaseEater : public QObject {
public:
  ReleaseEater(int key, QObject* parent) : QObject(parent), m_key(key) {}
protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (m_done)
      return false;
    if (e->type() == QEvent::KeyRelease) {
      const auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == m_key && !k->isAutoRepeat()) {
        finish();
        return true;
      }
    } else if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
      finish();
    }
    return false;
  }
private:
  void finish() {
    m_done = true;
    deleteLater();
  }
  int m_key;
  bool m_done = false;
};
} // namespace

QPushButton* TForm::DefaultButton() const {
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* b : buttons)
    if (b->isDefault() && TApplication::formOf(b) == this)
      return b;
  return nullptr;
}

bool TForm::dialogKey(QKeyEvent* e) {
  if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  QWidget* focus = QApplication::focusWidget();
  // What a form inside this one (a browser window in the frame) leaves over is not ours.
  if (focus && TApplication::formOf(focus) != this)
    return false;
  QAbstractButton* target = nullptr;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (wantsReturn(focus))
      return false;
    auto* focused = qobject_cast<QAbstractButton*>(focus);
    target = focused && !focused->isCheckable() ? focused : DefaultButton();
  } else if (e->key() == Qt::Key_Escape) {
    target = m_cancelButton;
  }
  if (!target || !target->isVisible() || !target->isEnabled())
    return false;
  qApp->installEventFilter(new ReleaseEater(e->key(), qApp));
  target->click();
  return true;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (!e->isAutoRepeat() && dialogKey(e)) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Placed now, with its final size and the frame expected, before it is mapped.
  if (!e->spontaneous() && isWindow() && m_pendingFrame && geometry().topLeft() == m_pendingClient) {
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
      screens << s->availableGeometry();
    QMargins m;
    const int title = expectedFrame(m) && m.top() > 0 ? m.top()
                                                        : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    setFramePos(titleBarOnScreen(FrameGeometry(), title, screens));
    checkPlaceSoon(40);
  }
  if (!e->spontaneous())
    guarded([&] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // The corner as shown; what the window manager reports of a hidden window is no frame.
  if (!e->spontaneous() && isWindow() && m_frameKnown) {
    if (!m_pendingFrame || geometry().topLeft() != m_pendingClient)
      m_pendingFrame = geometry().topLeft() - topLeft(m_frame);
    m_pendingClient = geometry().topLeft();
    m_placeTries = 0;
  }
  if (!e->spontaneous())
    guarded([&] { FormHide(); });
  if (m_modalLoop && !e->spontaneous())
    m_modalLoop->exit(m_modalResult);
  if (m_modalWithoutLoop && !e->spontaneous()) {
    // What ShowModal does once its loop ends.
    m_modalWithoutLoop = false;
    auto& app = TApplication::instance();
    if (m_modalBefore && m_modalBefore != this)
      app.expectFocusReturn(m_modalBefore);
    endModal(m_modalBefore);
  }
}

void TForm::closeEvent(QCloseEvent* e) {
  if (m_destroying) {
    e->accept();
    return;
  }
  bool canClose = true;
  bool failed = false;
  guarded([&] {
    try {
      FormCloseQuery(canClose);
    } catch (...) {
      failed = true;
      throw;
    }
  });
  if (failed || !canClose) {
    e->ignore();
    return;
  }
  TCloseAction action = defaultCloseAction();
  if (isMainForm())
    action = TCloseAction::caFree;
  guarded([&] { FormClose(action); });
  switch (action) {
  case TCloseAction::caNone:
    e->ignore();
    return;
  case TCloseAction::caMinimize:
    e->ignore();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->showMinimized();
    else
      showMinimized();
    return;
  case TCloseAction::caHide:
    e->ignore();
    if (m_modalLoop)
      setModalResult(m_modalResult ? m_modalResult : 2);
    hide();
    return;
  case TCloseAction::caFree:
    e->accept();
    if (isMainForm()) {
      TApplication::instance().Terminate();
      return;
    }
    hide();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->deleteLater();
    else
      deleteLater();
    return;
  }
}

// ---- TTimer ----

TTimer::TTimer(QObject* parent, int interval, bool enabled) : QObject(parent), m_interval(interval) {
  m_timer.setInterval(interval);
  // Coarse timers may fire 5 % early; the splash and the meters count real seconds.
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &TTimer::tick);
  setEnabled(enabled);
}

void TTimer::setEnabled(bool on) {
  if (on == m_enabled)
    return;
  m_enabled = on;
  if (on && m_interval > 0)
    m_timer.start(m_interval);
  else
    m_timer.stop();
}

void TTimer::setInterval(int ms) {
  m_interval = ms;
  m_timer.setInterval(ms);
  if (m_enabled && ms > 0)
    m_timer.start(ms);
  else
    m_timer.stop();
}

void TTimer::tick() {
  auto& app = TApplication::instance();
  if (!app.formsCreated()) {
    // Deliver one tick once every form exists, never before.
    if (!m_pendingTick) {
      m_pendingTick = true;
      QPointer<TTimer> self(this);
      app.deferUntilCreated([self] {
        if (self) {
          self->m_pendingTick = false;
          if (self->m_enabled)
            self->tick();
        }
      });
    }
    return;
  }
  if (OnTimer)
    guarded(OnTimer);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  connect(this, &QCheckBox::toggled, this, [this](bool) {
    if (OnClick)
      guarded(OnClick);
  });
}

// ---- actions ----

void bindAction(QAction* action, std::function<void()> handler) {
  QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)](bool) {
    guarded(handler);
  });
}

bool Execute(QAction* action) {
  if (!action || !action->isEnabled())
    return false;
  action->trigger();
  return true;
}

} // namespace platform
