#pragma once
// The application object: title, the handler guard, form creation in a fixed order, the
// form that holds the focus, and the end of the run in reverse creation order.
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Forms.h"

namespace platform {


class TApplication : public QObject {
  Q_OBJECT
public:
  static TApplication& instance();

  static QString Title();
  static void setTitle(const QString& title);

  // Creates a form, sets its global reference and then runs its creation handler, so the
  // handler may use its own reference and every reference created before it.
  template <class Reference> void CreateForm(Reference& reference) {
    using T = std::remove_reference_t<decltype(*reference)>;
    T* form = new T();
    reference = form;
    registerForm(form);
    form->runCreate();
  }
  // The first form created is the main form; closing it ends the run.
  TForm* MainForm() const;
  // Browser child windows are owned like the long-lived forms and so destroyed first.
  void registerChild(TForm* form) { registerForm(form); }
  const std::vector<QPointer<TForm>>& forms() const { return m_forms; }

  // No timer handler runs before every long-lived form exists; a handler held back until
  // then runs from the event loop.
  bool formsCreated() const { return m_formsCreated; }
  void setFormsCreated();
  void deferUntilCreated(std::function<void()> fn);

  bool ShowMainForm = true;
  // Runs the message loop; at its end destroys the forms, the most recent first, each
  // still-shown form hidden first. Returns the exit code.
  int Run();
  void Terminate();
  // Destroys the forms as the end of a run does (tests call it without a loop).
  void destroyForms();

  // The form that holds the focus (a browser child window counts as a form of its own).
  TForm* focusedForm() const { return m_focusedForm; }
  // Makes `form` the focused form, running its activation when it changes.
  void activateForm(TForm* form);
  void setFocusedFormSilently(TForm* form) { m_focusedForm = form; }
  // While a modal dialog closes, the focus going back to `form` is no activation.
  void expectFocusReturn(TForm* form);
  static TForm* formOf(QWidget* widget);

  // Shows an exception as the platform's error box.
  static void showException(const std::exception& e);
  static void showUnknownException();

private:
  TApplication();
  void registerForm(TForm* form);
  void onFocusChanged(QWidget* old, QWidget* now);

  std::vector<QPointer<TForm>> m_forms;
  std::vector<std::function<void()>> m_deferred;
  bool m_formsCreated = false;
  QPointer<TForm> m_focusedForm;
  QPointer<TForm> m_returningTo;
  QString m_title;
  bool m_focusHooked = false;
  friend class TForm;
};

inline TApplication& Application() { return TApplication::instance(); }

// The global reference of a form made when first used rather than at start: the first use
// creates it as CreateForm does (registered, so destroyed with the others at the end of the
// run, then its creation handler). Reset at the end of the run; the next run makes it again.
template <class T> class TFormOnUse {
public:
  TFormOnUse() = default;
  virtual ~TFormOnUse() = default;
  TFormOnUse(const TFormOnUse&) = delete;
  TFormOnUse& operator=(const TFormOnUse&) = delete;
  T* get() const {
    if (!m_form)
      beforeMade();
    if (!m_form) {
      Application().CreateForm(m_form);
      afterMade();
      for (const auto& act : std::exchange(m_pending, {}))
        act(m_form);
    }
    return m_form;
  }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  bool isMade() const { return !m_form.isNull(); }
  // Runs `act` on the form: at once when it is made, else right after its making, in the
  // order asked; never makes it.
  void whenMade(std::function<void(T*)> act) {
    if (m_form)
      act(m_form);
    else
      m_pending.push_back(std::move(act));
  }
  // The end of the run: the form and what was kept for it go.
  void reset() {
    m_form.clear();
    m_pending.clear();
    forgetKept();
  }

protected:
  // Around the making, for forms made together.
  virtual void beforeMade() const {}
  virtual void afterMade() const {}
  // What a handle keeps for its form until the form is made.
  virtual void forgetKept() {}

private:
  // Cleared by the form's destruction too, so a use after it never reaches a freed form.
  mutable QPointer<T> m_form;
  mutable std::vector<std::function<void(T*)>> m_pending;
};

// Runs a handler so that no exception unwinds through Qt: an error ends the handler and is
// shown in the error box, and the program carries on.
template <class F> void guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    TApplication::showException(e);
  } catch (...) {
    TApplication::showUnknownException();
  }
}

// Swallows any error (the handlers that ignore the browser control's failures).
template <class F> bool swallowed(F&& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    return false;
  }
}

} // namespace platform
