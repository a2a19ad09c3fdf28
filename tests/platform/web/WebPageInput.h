#pragma once
// Scripts and real mouse input into a control's page, for tests that click as a user does,
// and a user answering the control's questions.
#include "WebBrowserTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>
#include <QWidget>

namespace webtest {

// A page body that notes the mouse moving over it, for clickPage.
inline QString clickable(const QString& body) {
  return body + QStringLiteral("<script>addEventListener('mousemove', function () { window.moved = true; });</script>");
}

// A link that covers the top of a clickable page, so a click at (40, 40) lands on it.
inline QString bigLink(const QString& attributes) {
  return clickable(QStringLiteral("<a id='l' %1 style='display:block;height:300px'>open</a>").arg(attributes));
}

// The page's answer to a script, read back through the event loop.
inline QVariant evaluate(platform::TWebBrowser& browser, const QString& script) {
  QVariant result;
  bool done = false;
  browser.page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitUntil([&] { return done; }, 30000);
  return result;
}

// Clicks at (40, 40) into a clickable page: into the widget that takes the view's input, once
// the page follows the mouse (the engine drops input that comes before a new page's first
// paint). False when the page never did.
inline bool clickPage(platform::TWebBrowser& browser, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
  int step = 0;
  const bool ready = waitUntil([&] {
    QWidget* input = browser.view()->focusProxy();
    if (!input)
      return false;
    QTest::mouseMove(input, QPoint(40 + (++step % 2), 40));
    return evaluate(browser, QStringLiteral("window.moved === true")).toBool();
  });
  if (ready)
    QTest::mouseClick(browser.view()->focusProxy(), button, modifiers, QPoint(40, 40));
  return ready;
}

// Clicks `button` in each message box that comes up while it lives, as a user would; counts
// them and keeps the last one's title and text.
class ResendAnswerer {
public:
  explicit ResendAnswerer(QMessageBox::StandardButton button) : m_button(button) {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == m_answered)
        return;
      m_answered = box;
      ++asked;
      title = box->windowTitle();
      text = box->text();
      QTest::mouseClick(box->button(m_button), Qt::LeftButton);
    });
    m_timer.start();
  }
  int asked = 0;
  QString title;
  QString text;

private:
  QMessageBox::StandardButton m_button;
  QPointer<QMessageBox> m_answered;
  QTimer m_timer;
};

} // namespace webtest
