// Tarvolini: a multiple-document web browser.
#include "app/Startup.h"

#include <QApplication>
#include <unistd.h>

int main(int argc, char** argv) {
  // Chromium refuses its sandbox as root; an ordinary user keeps it.
  if (::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvolini"));
  QApplication::setOrganizationName(QStringLiteral("Kembrak"));
  return startup::Run();
}
