#pragma once
// Answers the program's real message boxes as a person does: each box stays open for a
// while of running event loop (the program's timers keep firing in its loop), then its
// OK or Yes is pressed. The focus then goes where it goes under X: to a modal window still
// open, else back to the window that held it before the box (the offscreen platform moves
// no focus by itself). Records every box it has seen and the window it was given.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace testsupport {

class BoxReader {
public:
  struct Box {
    QString text;
    QString parent;          // object name of the window the box belongs to, empty for none
    bool transientForParent; // the window system is told the box stands above that window
  };

  explicit BoxReader(int holdMs) : m_holdMs(holdMs) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
  }

  const std::vector<Box>& seen() const { return m_seen; }
  bool anyOpen() const {
    for (const auto& o : m_open)
      if (o.box && o.box->isVisible())
        return true;
    return false;
  }
  // Milliseconds since the last box was answered; -1 before any.
  qint64 sinceLastAnswer() const { return m_answered.isValid() ? m_answered.elapsed() : -1; }

private:
  struct Open {
    QPointer<QMessageBox> box;
    QElapsedTimer since;
    QPointer<QWidget> focusBefore;
  };

  void poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible())
        continue;
      auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Open& o) { return o.box == box; });
      if (it == m_open.end()) {
        QWidget* active = QApplication::activeWindow();
        m_open.push_back({box, {}, active != box ? active : nullptr});
        m_open.back().since.start();
        QWidget* parent = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        const QWindow* transient = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        m_seen.push_back({box->text(), parent ? parent->objectName() : QString(),
                          parent && transient && transient == parent->windowHandle()});
        continue;
      }
      if (it->since.elapsed() < m_holdMs)
        continue;
      QAbstractButton* b = box->button(QMessageBox::Ok);
      if (!b)
        b = box->button(QMessageBox::Yes);
      m_answered.start();
      QPointer<QWidget> back = it->focusBefore;
      if (b)
        b->click();
      else
        box->accept();
      if (QWidget* modal = QApplication::activeModalWidget())
        back = modal;
      if (back && back->isVisible())
        back->activateWindow();
    }
  }

  int m_holdMs;
  QTimer m_timer;
  std::vector<Open> m_open;
  std::vector<Box> m_seen;
  QElapsedTimer m_answered;
};

} // namespace testsupport
