#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>

namespace platform {

TApplication::TApplication() = default;

TApplication& TApplication::instance() {
  static TApplication* app = new TApplication();
  return *app;
}

QString TApplication::Title() { return instance().m_title; }

void TApplication::setTitle(const QString& title) {
  // Not Qt's display name: Qt would append it to every window's caption.
  instance().m_title = title;
}

void TApplication::registerForm(TForm* form) {
  m_forms.emplace_back(form);
  if (!m_focusHooked && qApp) {
    m_focusHooked = true;
    connect(qApp, &QApplication::focusChanged, this, &TApplication::onFocusChanged);
  }
}

TForm* TApplication::MainForm() const {
  for (const auto& f : m_forms)
    if (f)
      return f;
  return nullptr;
}

void TApplication::setFormsCreated() {
  if (m_formsCreated)
    return;
  m_formsCreated = true;
  // Held back by an error box's loop during creation, they run from the message loop, after
  // start-up has hidden the main window: run here, a whole splash would run before that.
  auto pending = std::move(m_deferred);
  m_deferred.clear();
  for (auto& fn : pending)
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TApplication::deferUntilCreated(std::function<void()> fn) {
  if (m_formsCreated)
    fn();
  else
    m_deferred.push_back(std::move(fn));
}

int TApplication::Run() {
  setFormsCreated();
  if (ShowMainForm && MainForm())
    MainForm()->Show();
  const int code = QApplication::exec();
  destroyForms();
  return code;
}

void TApplication::Terminate() { QApplication::exit(0); }

void TApplication::destroyForms() {
  // The most recently created first; every form still shown is hidden first, so its hide
  // handler runs, then its destroy handler.
  while (!m_forms.empty()) {
    QPointer<TForm> f = m_forms.back();
    m_forms.pop_back();
    if (!f)
      continue;
    f->runDestroy(true);
    delete f.data();
  }
  m_focusedForm = nullptr;
  m_formsCreated = false;
  m_deferred.clear();
}

TForm* TApplication::formOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* f = qobject_cast<TForm*>(w))
      return f;
  }
  return nullptr;
}

void TApplication::expectFocusReturn(TForm* form) {
  m_returningTo = form;
  // The window system gives the focus back soon after the dialog hides, or never.
  QTimer::singleShot(500, this, [this, p = QPointer<TForm>(form)] {
    if (m_returningTo == p)
      m_returningTo = nullptr;
  });
}

void TApplication::activateForm(TForm* form) {
  if (!form || form == m_focusedForm)
    return;
  if (form == m_returningTo) {
    m_returningTo = nullptr;
    m_focusedForm = form;
    return;
  }
  m_focusedForm = form;
  form->runActivate();
}

void TApplication::onFocusChanged(QWidget*, QWidget* now) {
  TForm* f = formOf(now);
  if (!f || f == m_focusedForm)
    return;
  // A form behind a modal dialog is not activated by the window system's focus moves.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != f && !modal->isAncestorOf(f))
    return;
  // A browser child's own activation follows the MDI area, not the focus.
  if (qobject_cast<QMdiSubWindow*>(f->parentWidget())) {
    m_focusedForm = f;
    return;
  }
  activateForm(f);
}

void TApplication::showException(const std::exception& e) {
  ShowErrorBox(QString::fromUtf8(e.what()));
}

void TApplication::showUnknownException() { ShowErrorBox(QStringLiteral("Unknown error")); }

} // namespace platform
