#include "platform/Forms.h"
#include "platform/Application.h"
#include "platform/PlainText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMdiSubWindow>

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
  setWindowModality(Qt::NonModal);
  // Closing a modal dialog gives the focus back without an activation of that form.
  if (app.focusedForm() == this || !app.focusedForm())
    app.setFocusedFormSilently(before);
  if (m_modalResult == 0)
    m_modalResult = 2; // the close box: cancel
  return m_modalResult;
}

bool TForm::event(QEvent* e) {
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

void TForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous())
    guarded([&] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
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
    setWindowModality(Qt::NonModal);
    if (app.focusedForm() == this || !app.focusedForm())
      app.setFocusedFormSilently(m_modalBefore);
    if (m_modalResult == 0)
      m_modalResult = 2;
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
