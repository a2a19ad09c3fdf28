#include "platform/FrameKeys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace platform {

namespace {

TFrameKeys* g_keys = nullptr;

// A text control of its own: an edit field or a text box, not the edit part of a combo box.
bool isPlainEdit(QWidget* w) {
  if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
    return true;
  if (!qobject_cast<QLineEdit*>(w))
    return false;
  return !qobject_cast<QComboBox*>(w->parentWidget());
}

bool hasSequence(const QAction* a, const QKeySequence& seq) { return a->shortcuts().contains(seq); }

} // namespace

void TFrameKeys::install(QWidget* frame) {
  if (!g_keys) {
    g_keys = new TFrameKeys();
    qApp->installEventFilter(g_keys);
  }
  g_keys->m_frame = frame;
  // The frame's commands answer in the tool windows too, as long as no modal dialog blocks it.
  for (QAction* a : frame->actions())
    a->setShortcutContext(Qt::ApplicationShortcut);
}

QKeySequence TFrameKeys::sequenceOf(const QKeyEvent* key) {
  return QKeySequence(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
}

TFrameKeys::Owner TFrameKeys::ownerOf(const QKeyEvent* key) {
  QWidget* frame = g_keys ? g_keys->m_frame.data() : nullptr;
  if (!frame || !frame->isVisible() || !frame->isEnabled() || QApplication::activeModalWidget())
    return Owner::Control;
  // An open menu keeps its own keys.
  if (qobject_cast<QMenu*>(QApplication::activePopupWidget()))
    return Owner::Control;
  const int k = key->key();
  if (k == Qt::Key_unknown || k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta)
    return Owner::Control;
  const QKeySequence seq = sequenceOf(key);
  for (QAction* a : frame->actions()) {
    if (!a->isEnabled() || !hasSequence(a, seq))
      continue;
    // Copy copies from a focused edit field, as the standard copy action does.
    QWidget* focus = QApplication::focusWidget();
    if (focus && isPlainEdit(focus) && QKeySequence::keyBindings(QKeySequence::Copy).contains(seq))
      return Owner::Edit;
    return Owner::Frame;
  }
  if (QApplication::activeWindow() == frame) {
    if (auto* bar = frame->findChild<QMenuBar*>()) {
      for (QAction* m : bar->actions())
        if (m->isVisible() && m->isEnabled() && !m->text().isEmpty() && QKeySequence::mnemonic(m->text()) == seq)
          return Owner::Frame;
    }
  }
  return Owner::Control;
}

void TFrameKeys::releaseKeys(QMdiSubWindow* sub) {
  QWidget* frame = g_keys ? g_keys->m_frame.data() : nullptr;
  if (!frame || !sub || !sub->systemMenu())
    return;
  for (QAction* s : sub->systemMenu()->actions()) {
    QList<QKeySequence> kept;
    for (const QKeySequence& seq : s->shortcuts()) {
      bool owned = false;
      for (const QAction* a : frame->actions())
        owned = owned || hasSequence(a, seq);
      if (!owned)
        kept << seq;
    }
    if (kept.size() != s->shortcuts().size())
      s->setShortcuts(kept);
  }
}

// A key's release reaches only the window that had its press: a dialog closed by pressing
// Return must not leave its release to the address box below, which would Go again (and
// bring the same dialog back).
bool TFrameKeys::releaseBelongsElsewhere(QObject* o, QEvent* e) {
  if (!o->isWidgetType() || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
    return false;
  const auto* k = static_cast<QKeyEvent*>(e);
  if (k->isAutoRepeat() || k->key() == 0 || k->key() == Qt::Key_unknown)
    return false;
  QWidget* window = static_cast<QWidget*>(o)->window();
  if (e->type() == QEvent::KeyPress) {
    m_pressedIn[k->key()] = window;
    return false;
  }
  const auto pressed = m_pressedIn.find(k->key());
  if (pressed == m_pressedIn.end())
    return false; // pressed before the program had the keyboard: as it comes
  const bool elsewhere = pressed.value() != window; // also when that window is gone
  m_pressedIn.erase(pressed);
  return elsewhere;
}

bool TFrameKeys::eventFilter(QObject* o, QEvent* e) {
  if (releaseBelongsElsewhere(o, e)) {
    e->accept(); // and not passed on to the control's parents either
    return true;
  }
  if (e->type() == QEvent::ShortcutOverride) {
    switch (ownerOf(static_cast<QKeyEvent*>(e))) {
    case Owner::Frame:
      // Left unaccepted, so the key goes to the frame's shortcut and never to the control.
      e->ignore();
      return true;
    case Owner::Edit:
      // Accepted, so the edit field gets the key (also a read-only one, which claims nothing).
      e->accept();
      return true;
    case Owner::Control:
      break;
    }
  }
  return QObject::eventFilter(o, e);
}

} // namespace platform
