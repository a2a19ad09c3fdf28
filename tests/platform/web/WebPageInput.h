#pragma once
// Scripts and real mouse input into a control's page, for tests that click as a user does.
#include "WebBrowserTestSupport.h"

#include <QPoint>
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

} // namespace webtest
