// The time of File > New (TMainForm::NewBrowserWindow) with an empty history and with
// 10,000 stored history entries ("Save URL" on, the default): every new window fills its
// address list from the history records. Goal: the long history adds under 50 ms.
//
// For each case the program's windows are created once over a fresh store that already
// holds the history (as at a start), then NewBrowserWindow is timed over many calls. Each
// created window is closed and freed between calls, outside the timed part. A few first
// calls are not counted: the first one also starts the web engine.
//
// Options: --calls N (timed calls per case, default 30), --entries N (default 10000),
// --warmup N (default 3), --long-url CHARS (the first record's address made that long). Runs headless (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include "BenchQt.h"
#include "app/Startup.h"
#include "common/Globals.h"
#include "meter/StatUnit.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/IPWatch.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "records/AcceleratorUnit.h"
#include "records/EnginesUnit.h"
#include "records/FavouritesUnit.h"
#include "records/SettingsUnit.h"
#include "shell/CHILDWIN.h"
#include "shell/InfoUnit.h"
#include "shell/IntroUnit.h"
#include "shell/MAIN.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"
#include "tools/SetDNSUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <unistd.h>

using namespace platform;

namespace {

struct Options {
  int calls = 30;
  int entries = 10000;
  int warmup = 3;
  int longUrl = 0; // >0: the first record's address is this long
};

void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double ms(qint64 ns) { return double(ns) / 1e6; }

double percentile(std::vector<double> v, double p) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const double pos = p * double(v.size() - 1);
  const size_t lo = size_t(pos);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

// History records as browser windows write them: a page title as one literal key name,
// its visit time and address.
void fillHistory(int entries, int longUrl) {
  for (int i = 0; i < entries; ++i) {
    TRegistry reg;
    const QString title = QStringLiteral("Page %1 of the example site - Section %2").arg(i).arg(i % 37);
    if (!reg.OpenKeyLiteral(keys::URL, title, true))
      qFatal("cannot create a history record");
    reg.WriteDateTime(QStringLiteral("DateTime"), 45000.0 + i / 1000.0);
    QString url = QStringLiteral("http://127.0.0.1:8080/section/%1/page-%2.html").arg(i % 37).arg(i);
    if (i == 0 && longUrl > url.size())
      url += QStringLiteral("?q=") + QString(longUrl - url.size() - 3, u'x');
    reg.WriteString(QStringLiteral("URL"), url);
  }
}

// The address list a new window should show: every record in the store's listing order.
QStringList expectedAddresses() {
  QStringList list;
  TRegistry reg;
  if (!reg.OpenKey(keys::URL, false))
    return list;
  for (const QString& name : reg.GetKeyNames()) {
    TRegistry entry;
    QString url;
    if (entry.OpenKeyLiteral(keys::URL, name, false) && entry.ValueExists(QStringLiteral("URL")))
      url = entry.ReadString(QStringLiteral("URL"));
    list << url;
  }
  return list;
}

std::vector<QString> g_errors;

void createForms() {
  setMessageResponder([](const MessageRecord& r) {
    if (r.kind == MsgKind::Error)
      g_errors.push_back(r.text);
    return r.kind == MsgKind::Question ? int(mrYes) : int(mrOk);
  });
  TApplication::setTitle(QStringLiteral("Tarvolini"));
  TIdIPWatch::setProbe([] { return QString(); }); // off line: nothing leaves the machine
  startup::CreateForms();
  MainForm->ShowIntroFormTimer->setEnabled(false);
  MainForm->Show();
  processFor(300);
}

void destroyForms() {
  startup::DestroyForms();
  ConnectionStart = 0;
  ConnectedSeconds = 0;
  setMessageResponder({});
  TIdIPWatch::setProbe({});
  processFor(200);
}

TMDIChild* newestChild() {
  const QList<TMDIChild*> children = MainForm->MDIChildren();
  return children.isEmpty() ? nullptr : children.last();
}

// Closes the window as its close box does and waits until it is freed.
bool closeAndFree(TMDIChild* child) {
  QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
  QPointer<TMDIChild> c = child;
  if (sub)
    sub->close();
  else
    child->close();
  QElapsedTimer t;
  t.start();
  while ((sub || c) && t.elapsed() < 5000) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return !sub && !c;
}

struct CaseResult {
  int entries = 0;
  double fillSeconds = 0;
  double firstCall = 0;
  std::vector<double> calls;       // the call alone
  std::vector<double> withEvents;  // the call plus the events it posted (layout, show, paint)
  QSize windowSize;                // the first window after its first layout
  int boxWidthHint = 0;
  int boxMinimumWidth = 0;
  bool ok = true;
};

CaseResult runCase(const Options& opt, int entries) {
  CaseResult r;
  r.entries = entries;
  QTemporaryDir dir;
  RegistryStore::close();
  RegistryStore::setFilePath(dir.filePath(QStringLiteral("registry.db")));
  QElapsedTimer fill;
  fill.start();
  fillHistory(entries, opt.longUrl);
  r.fillSeconds = double(fill.elapsed()) / 1000.0;
  const QStringList expected = expectedAddresses();
  if (expected.size() != entries) {
    std::fprintf(stderr, "history holds %d records, not %d\n", int(expected.size()), entries);
    r.ok = false;
  }
  RegistryStore::close(); // the program opens its store afresh at its start

  g_errors.clear();
  createForms();
  if (!SettingsForm.Checked(&TSettingsForm::SaveURLCheckBox)) {
    std::fprintf(stderr, "\"Save URL\" is off by default: the history is not read\n");
    r.ok = false;
  }

  const int total = opt.warmup + opt.calls;
  for (int i = 0; i < total; ++i) {
    QElapsedTimer t;
    t.start();
    MainForm->NewBrowserWindow();
    const qint64 call = t.nsecsElapsed();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const qint64 withEvents = t.nsecsElapsed();

    TMDIChild* child = newestChild();
    if (!child) {
      std::fprintf(stderr, "NewBrowserWindow made no window\n");
      r.ok = false;
      break;
    }
    if (i == 0) {
      // The list must be what the window is meant to show, whatever makes it faster.
      if (child->URLBox->Items() != expected) {
        std::fprintf(stderr, "the address list (%d items) differs from the history records (%d)\n",
                     int(child->URLBox->count()), int(expected.size()));
        r.ok = false;
      }
      if (!child->URLBox->currentText().isEmpty()) {
        std::fprintf(stderr, "the address box is not empty: \"%s\"\n", qPrintable(child->URLBox->currentText()));
        r.ok = false;
      }
      r.firstCall = ms(call);
      if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        r.windowSize = sub->size();
      r.boxWidthHint = child->URLBox->sizeHint().width();
      r.boxMinimumWidth = child->URLBox->minimumSizeHint().width();
    }
    if (i >= opt.warmup) {
      r.calls.push_back(ms(call));
      r.withEvents.push_back(ms(withEvents));
    }
    if (!closeAndFree(child)) {
      std::fprintf(stderr, "the window was not freed after its close\n");
      r.ok = false;
      break;
    }
    processFor(30);
  }
  if (!g_errors.empty()) {
    std::fprintf(stderr, "error boxes shown: %d (first: %s)\n", int(g_errors.size()), qPrintable(g_errors.front()));
    r.ok = false;
  }
  destroyForms();
  RegistryStore::close();
  return r;
}

bool parse(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    auto value = [&](int& out) {
      if (i + 1 >= argc)
        return false;
      out = std::atoi(argv[++i]);
      return out >= 0;
    };
    bool ok = false;
    if (!std::strcmp(argv[i], "--calls"))
      ok = value(opt.calls) && opt.calls > 0;
    else if (!std::strcmp(argv[i], "--entries"))
      ok = value(opt.entries);
    else if (!std::strcmp(argv[i], "--warmup"))
      ok = value(opt.warmup);
    else if (!std::strcmp(argv[i], "--long-url"))
      ok = value(opt.longUrl);
    if (!ok) {
      std::fprintf(stderr, "usage: %s [--calls N] [--entries N] [--warmup N] [--long-url CHARS]\n", argv[0]);
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt))
    return 2;
  bench::prepareQtEnvironment();
  QApplication app(argc, argv);

  std::printf("NewBrowserWindow: %d timed calls per case after %d uncounted (times in ms)\n", opt.calls, opt.warmup);
  std::fflush(stdout);
  std::vector<CaseResult> results;
  for (int entries : {0, opt.entries}) {
    results.push_back(runCase(opt, entries));
    const CaseResult& r = results.back();
    std::printf("  %6d history entries (filled in %.1f s): first %.1f  median %.2f  min %.2f  p90 %.2f"
                "  | with its events: median %.2f  | window %dx%d, address box hint %d, minimum %d\n",
                r.entries, r.fillSeconds, r.firstCall, percentile(r.calls, 0.5), percentile(r.calls, 0),
                percentile(r.calls, 0.9), percentile(r.withEvents, 0.5), r.windowSize.width(),
                r.windowSize.height(), r.boxWidthHint, r.boxMinimumWidth);
    std::fflush(stdout);
  }
  const double diff = percentile(results[1].calls, 0.5) - percentile(results[0].calls, 0.5);
  const double diffEvents = percentile(results[1].withEvents, 0.5) - percentile(results[0].withEvents, 0.5);
  const bool met = diff < 50.0;
  std::printf("  difference of medians: %.2f ms (with its events: %.2f ms); goal under 50 ms: %s\n", diff,
              diffEvents, met ? "met" : "MISSED");
  const bool ok = results[0].ok && results[1].ok;
  if (!ok)
    std::printf("  FAILED: see the messages above\n");
  return ok ? 0 : 1;
}
