#pragma once
// The environment a Qt (web engine) benchmark starts its application in.
#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace bench {

// Call before the QApplication is made: headless unless a display is asked for, and the
// engine's sandbox off only as root, where Chromium refuses to start with it.
inline void prepareQtEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace bench
