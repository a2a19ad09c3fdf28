// The bare program of bench_windows_memory: as many QWebEngineViews as asked in a QMdiArea,
// each loading the same page, and nothing else of the program linked in.
// Usage: bare_views MODE COUNT PAGE, MODE one of bare, bare+profile, bare+world, bare+mark.
#include "BenchQt.h"
#include "ChildSide.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>

using namespace childside;

namespace {

// The bare program; with --explain also with one of the things the program's control adds:
// its own off-the-record profile shared by the views; a script in a world of its own once
// the page has loaded (the control's last sample); and besides, a script in that world when
// a load starts (the control's mark, which runs in the document being left).
struct BareExtras {
  bool ownProfile = false;
  bool endScript = false;
  bool startScript = false;
};

const char* const kBareSample =
    "(function(){var n=performance.getEntriesByType('navigation')[0];"
    "var r=performance.getEntriesByType('resource');"
    "return {state:document.readyState,type:document.contentType,"
    "size:n?n.decodedBodySize:document.documentElement.outerHTML.length,count:r.length};})()";

int runBare(int count, const QString& page, BareExtras extras) {
  QWebEngineProfile* profile = extras.ownProfile ? new QWebEngineProfile(qApp) : nullptr;
  QWidget frame;
  frame.resize(675, 456);
  auto* layout = new QVBoxLayout(&frame);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* area = new QMdiArea(&frame);
  layout->addWidget(area);
  frame.show();
  processFor(300);

  QSet<QWebEnginePage*> loaded;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    auto* view = new QWebEngineView;
    if (profile)
      view->setPage(new QWebEnginePage(profile, view));
    QMdiSubWindow* sub = area->addSubWindow(view);
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    sub->resize(437, 260);
    const QSize room = area->viewport()->size();
    sub->move(std::max(0, (room.width() - sub->width()) / 2), std::max(0, (room.height() - sub->height()) / 2));
    sub->show();
    QWebEnginePage* p = view->page();
    if (extras.startScript)
      QObject::connect(p, &QWebEnginePage::loadStarted, p, [p] {
        p->runJavaScript(QStringLiteral("window.__mark = true;"), QWebEngineScript::ApplicationWorld);
      });
    QObject::connect(p, &QWebEnginePage::loadFinished, p, [&loaded, &failed, p, extras](bool ok) {
      if (!ok)
        ++failed;
      if (extras.endScript)
        p->runJavaScript(QString::fromLatin1(kBareSample), QWebEngineScript::ApplicationWorld);
      loaded.insert(p);
    });
    view->load(QUrl::fromLocalFile(page));
  }
  return reportAndWait(loaded, failed, count);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    return 2;
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const int count = std::atoi(argv[2]);
  const QString page = QString::fromLocal8Bit(argv[3]);
  bench::prepareQtEnvironment();
  QApplication app(argc, argv);
  if (mode == QLatin1String("bare"))
    return runBare(count, page, {});
  if (mode == QLatin1String("bare+profile"))
    return runBare(count, page, {true, false, false});
  if (mode == QLatin1String("bare+world"))
    return runBare(count, page, {false, true, false});
  if (mode == QLatin1String("bare+mark"))
    return runBare(count, page, {false, true, true});
  return 2;
}
