// The memory of the whole program with 1, 4 and 16 browser windows showing the same local
// page, against a bare program that puts as many QWebEngineViews in a QMdiArea.
// Goal: at most 3 % over the bare program with 1, 4 and 16 windows, and with no browser
// window the program at most 5 MB over the bare one (a QMdiArea alone).
//
// Memory is the proportional set size (Pss of /proc/<pid>/smaps_rollup) summed over the
// process tree: the program and every web engine process below it. Each figure comes from
// a fresh child process, this program started in "tarvolini" mode or the bare program
// (bare_views, which links nothing of ours): the child opens
// its windows, loads the page in each and reports when every page has loaded; this process
// then waits until the tree's memory has settled, takes the figure and lets the child end.
// The two modes alternate, so a drift of the machine touches both alike.
//
// Pss counts a page shared with another process in part only, so another program of the web
// engine running meanwhile (it maps the same library) lowers the figures unevenly: the
// figures of one count are taken again while one runs, and the output says when that did
// not help. The split without file pages is free of that effect.
//
// Options: --runs N (figures per cell, the median is shown; default 3), --counts 0,1,4,16,
// --retries N (default 3), --explain (also the bare program with things of the control
// added, see BareExtras), --verbose (every figure and the children's error output).
#include "BenchQt.h"
#include "app/Startup.h"
#include "platform/Application.h"
#include "platform/IPWatch.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/WebBrowser.h"
#include "shell/CHILDWIN.h"
#include "shell/MAIN.h"
#include "ChildSide.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <unistd.h>

using namespace platform;
using namespace childside;

namespace {

// ---- the process tree ----

QList<int> childrenOf(int pid) {
  QList<int> kids;
  bool listed = false;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(task + QStringLiteral("/children")));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    listed = true;
    for (const QByteArray& p : f.readAll().split(' ')) {
      bool ok = false;
      const int kid = p.trimmed().toInt(&ok);
      if (ok && !kids.contains(kid))
        kids << kid;
    }
  }
  if (listed)
    return kids;
  // Kernels without the children files: the parent links of every process.
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const int other = entry.toInt(&ok);
    if (!ok)
      continue;
    QFile f(QStringLiteral("/proc/%1/stat").arg(other));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')'); // the name may hold spaces and brackets
    if (close < 0)
      continue;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' '); // state, ppid, ...
    if (fields.size() > 1 && fields[1].toInt() == pid)
      kids << other;
  }
  return kids;
}

// Pss in all, and the part of it in file pages: those are shared with every other process
// that maps the same libraries, so another program of the web engine running meanwhile
// lowers them. Anonymous and shared-memory pages are shared only within the tree.
struct Pss {
  qint64 kb = 0;
  qint64 fileKb = 0;
};

Pss pssOf(int pid) {
  Pss p;
  QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return p; // already gone
  for (const QByteArray& line : f.readAll().split('\n')) {
    const int colon = line.indexOf(':');
    if (colon < 0)
      continue;
    const QByteArray key = line.left(colon);
    const qint64 kb = line.mid(colon + 1).trimmed().split(' ').first().toLongLong();
    if (key == "Pss")
      p.kb = kb;
    else if (key == "Pss_File")
      p.fileKb = kb;
  }
  return p;
}

QString commOf(int pid) {
  QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().trimmed()) : QString();
}

// The type of a web engine process from its command line ("renderer", "zygote", ...).
QString engineType(int pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("?");
  for (const QByteArray& arg : f.readAll().split('\0'))
    if (arg.startsWith("--type="))
      return QString::fromUtf8(arg.mid(7));
  return commOf(pid);
}

struct TreeSample {
  qint64 totalKb = 0;
  qint64 fileKb = 0;                  // of it in file pages (see Pss)
  qint64 mainKb = 0;                  // the program's own process
  qint64 mainFileKb = 0;
  std::map<QString, qint64> byType;   // web engine processes, by type
  std::map<QString, int> countByType;
  int processes = 0;
  int foreignEngines = 0;             // foreignEngineUsers() at the sample
  QList<int> pids;
};

// Processes outside the tree that map the web engine's library (another program of the
// engine, or its helpers): while one runs, the file part of the figures is shared with it.
int foreignEngineUsers(const QSet<int>& ours) {
  int n = 0;
  const int self = int(::getpid());
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const int pid = entry.toInt(&ok);
    if (!ok || pid == self || ours.contains(pid))
      continue;
    QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains("libQt6WebEngineCore"))
      ++n;
  }
  return n;
}

TreeSample sampleTree(int root) {
  TreeSample s;
  struct Node {
    int pid;
    QString parentType;
  };
  QList<Node> todo{{root, QString()}};
  QSet<int> seen;
  while (!todo.isEmpty()) {
    const Node node = todo.takeFirst();
    if (seen.contains(node.pid))
      continue;
    seen.insert(node.pid);
    const Pss pss = pssOf(node.pid);
    const qint64 kb = pss.kb;
    s.totalKb += kb;
    s.fileKb += pss.fileKb;
    ++s.processes;
    QString type;
    if (node.pid == root) {
      s.mainKb = kb;
      s.mainFileKb = pss.fileKb;
    } else {
      type = engineType(node.pid);
      // Renderers are forked by the zygote and keep its command line.
      if (type == QLatin1String("zygote") && node.parentType == QLatin1String("zygote"))
        type = QStringLiteral("renderer");
      s.byType[type] += kb;
      s.countByType[type] += 1;
    }
    for (int kid : childrenOf(node.pid))
      todo << Node{kid, type};
  }
  s.foreignEngines = foreignEngineUsers(seen);
  s.pids = seen.values();
  return s;
}

// ---- the child: one program with its windows ----

int runTarvolini(int count, const QString& page) {
  QTemporaryDir store;
  RegistryStore::setFilePath(store.filePath(QStringLiteral("registry.db")));
  setMessageResponder([](const MessageRecord& r) {
    if (r.kind == MsgKind::Error)
      std::fprintf(stderr, "error box: %s\n", qPrintable(r.text));
    return r.kind == MsgKind::Question ? int(mrYes) : int(mrOk);
  });
  TApplication::setTitle(QStringLiteral("Tarvolini"));
  TIdIPWatch::setProbe([] { return QString(); }); // off line: nothing leaves the machine
  startup::CreateForms();
  MainForm->ShowIntroFormTimer->setEnabled(false);
  MainForm->Show();
  processFor(300);

  QSet<QWebEnginePage*> loaded;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    MainForm->NewBrowserWindow(); // File > New, then the page as File > Open gives it
    const QList<TMDIChild*> children = MainForm->MDIChildren();
    if (children.isEmpty()) {
      say("FAILED no window");
      return 1;
    }
    TWebBrowser* browser = children.last()->WebBrowser1;
    QWebEnginePage* p = browser->page();
    QObject::connect(p, &QWebEnginePage::loadFinished, p, [&loaded, &failed, p](bool ok) {
      if (!ok)
        ++failed;
      loaded.insert(p);
    });
    browser->Navigate(page);
  }
  const int rc = reportAndWait(loaded, failed, count);
  startup::DestroyForms();
  return rc;
}

int runChild(int argc, char** argv) {
  // --child MODE COUNT PAGE
  if (argc < 5)
    return 2;
  const QString mode = QString::fromLocal8Bit(argv[2]);
  const int count = std::atoi(argv[3]);
  const QString page = QString::fromLocal8Bit(argv[4]);
  bench::prepareQtEnvironment();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvolini"));
  QApplication::setOrganizationName(QStringLiteral("Kembrak"));
  if (mode == QLatin1String("tarvolini"))
    return runTarvolini(count, page);
  return 2;
}

// ---- the parent: the table ----

// A page of an ordinary size with some layout, styles and a script, and nothing from outside.
QString writePage(const QString& dir) {
  QString html = QStringLiteral(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Local test page</title>"
      "<style>body{font-family:sans-serif;margin:1em} table{border-collapse:collapse}"
      "td,th{border:1px solid #999;padding:2px 6px} .note{color:#345;background:#eef}</style>"
      "</head><body><h1>Local test page</h1>");
  for (int i = 0; i < 20; ++i)
    html += QStringLiteral("<h2>Section %1</h2><p class=\"note\">Lorem ipsum dolor sit amet, consectetur "
                           "adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna "
                           "aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris.</p>")
                .arg(i);
  html += QStringLiteral("<table><tr><th>#</th><th>Name</th><th>Value</th></tr>");
  for (int i = 0; i < 50; ++i)
    html += QStringLiteral("<tr><td>%1</td><td>Item %1</td><td>%2</td></tr>").arg(i).arg(i * 37 % 101);
  html += QStringLiteral("</table><p id=\"s\"></p><script>document.getElementById('s').textContent="
                         "'Rows: '+document.querySelectorAll('tr').length;</script></body></html>");
  const QString path = QDir(dir).filePath(QStringLiteral("page.html"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0)
    qFatal("cannot write the page");
  return path;
}

struct Figure {
  bool ok = false;
  bool disturbed = false; // another program of the web engine ran during the figure
  TreeSample sample;
  double settleSeconds = 0;
};

Figure measure(const QString& mode, int count, const QString& page, bool verbose) {
  Figure fig;
  const bool busyBefore = foreignEngineUsers({}) > 0;
  QProcess child;
  // The bare program is a program of its own, which links nothing of ours.
  if (mode.startsWith(QLatin1String("bare"))) {
    child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/bare_views"));
    child.setArguments({mode, QString::number(count), page});
  } else {
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child"), mode, QString::number(count), page});
  }
  child.setProcessChannelMode(verbose ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
  if (!verbose)
    child.setStandardErrorFile(QProcess::nullDevice());
  child.start();
  if (!child.waitForStarted(10000)) {
    std::fprintf(stderr, "%s: cannot start the child\n", qPrintable(mode));
    return fig;
  }
  QByteArray line;
  QElapsedTimer t;
  t.start();
  while (!line.contains('\n') && t.elapsed() < 150000 && child.state() == QProcess::Running) {
    child.waitForReadyRead(1000);
    line += child.readAllStandardOutput();
  }
  if (!line.startsWith("LOADED")) {
    std::fprintf(stderr, "%s with %d windows: %s\n", qPrintable(mode), count,
                 line.isEmpty() ? "no report" : line.trimmed().constData());
    child.kill();
    child.waitForFinished(5000);
    return fig;
  }
  if (line.trimmed().split(' ').value(2) != "0")
    std::fprintf(stderr, "%s with %d windows: some pages failed to load\n", qPrintable(mode), count);

  // Settled: three samples 250 ms apart within 1 % of each other, after a second at least.
  const int pid = int(child.processId());
  QElapsedTimer settle;
  settle.start();
  QThread::msleep(1000);
  std::vector<TreeSample> samples;
  while (settle.elapsed() < 8000) {
    samples.push_back(sampleTree(pid));
    if (samples.size() >= 3) {
      qint64 lo = samples.back().totalKb, hi = lo;
      for (size_t i = samples.size() - 3; i < samples.size(); ++i) {
        lo = std::min(lo, samples[i].totalKb);
        hi = std::max(hi, samples[i].totalKb);
      }
      if (double(hi - lo) <= 0.01 * double(hi))
        break;
    }
    QThread::msleep(250);
  }
  fig.sample = samples.back();
  fig.disturbed = busyBefore || fig.sample.foreignEngines > 0;
  fig.settleSeconds = double(settle.elapsed()) / 1000.0;
  fig.ok = true;

  child.write("quit\n");
  child.closeWriteChannel();
  if (!child.waitForFinished(30000)) {
    child.kill();
    child.waitForFinished(5000);
  }
  // The engine's processes end a moment after the program; the next figure waits for them.
  QElapsedTimer gone;
  gone.start();
  auto alive = [&] {
    for (int p : std::as_const(fig.sample.pids))
      if (QFile::exists(QStringLiteral("/proc/%1").arg(p)))
        return true;
    return false;
  };
  while (alive() && gone.elapsed() < 10000)
    QThread::msleep(100);
  return fig;
}

double mb(qint64 kb) { return double(kb) / 1024.0; }

template <class T> T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T() : v[v.size() / 2];
}

QString breakdown(const TreeSample& s) {
  QString text = QStringLiteral("program %1 (file pages %2)").arg(mb(s.mainKb), 0, 'f', 1).arg(mb(s.mainFileKb), 0, 'f', 1);
  for (const auto& [type, kb] : s.byType)
    text += QStringLiteral(", %1 x%2 %3").arg(type).arg(s.countByType.at(type)).arg(mb(kb), 0, 'f', 1);
  return text;
}

int runParent(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 3;
  QList<int> counts{0, 1, 4, 16};
  bool verbose = false;
  bool explain = false;
  int retries = 3;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc) {
      counts.clear();
      for (const QByteArray& c : QByteArray(argv[++i]).split(','))
        if (c.trimmed() == "0" || c.toInt() > 0)
          counts << c.toInt();
    } else if (!std::strcmp(argv[i], "--verbose")) {
      verbose = true;
    } else if (!std::strcmp(argv[i], "--explain")) {
      explain = true;
    } else if (!std::strcmp(argv[i], "--retries") && i + 1 < argc) {
      retries = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--counts 0,1,4,16] [--verbose] [--explain] [--retries N]\n", argv[0]);
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  QStringList modes{QStringLiteral("bare"), QStringLiteral("tarvolini")};
  if (explain)
    modes << QStringLiteral("bare+profile") << QStringLiteral("bare+world") << QStringLiteral("bare+mark");
  QTemporaryDir dir;
  const QString page = writePage(dir.path());
  std::map<std::pair<int, QString>, std::vector<Figure>> figures;
  bool ok = true;
  // The modes of one count are taken together; while another program of the web engine
  // runs, they are taken again (after it ends, or at most `retries` more times).
  int disturbed = 0;
  for (int run = 0; run < runs; ++run) {
    for (int count : counts) {
      std::vector<std::pair<QString, Figure>> taken;
      for (int attempt = 0;; ++attempt) {
        QElapsedTimer quiet;
        quiet.start();
        while (foreignEngineUsers({}) > 0 && quiet.elapsed() < 20000)
          QThread::msleep(500);
        taken.clear();
        bool anyDisturbed = false;
        for (const QString& mode : modes) {
          Figure f = measure(mode, count, page, verbose);
          ok = ok && f.ok;
          anyDisturbed = anyDisturbed || f.disturbed;
          if (verbose && f.ok)
            std::printf("  run %d, %2d windows, %-12s: %8.1f MB in %d processes (settled after %.1f s; %s)%s\n",
                        run + 1, count, qPrintable(mode), mb(f.sample.totalKb), f.sample.processes,
                        f.settleSeconds, qPrintable(breakdown(f.sample)), f.disturbed ? " [disturbed]" : "");
          std::fflush(stdout);
          taken.emplace_back(mode, f);
        }
        if (!anyDisturbed || attempt >= retries) {
          disturbed += anyDisturbed ? 1 : 0;
          break;
        }
      }
      for (const auto& [mode, f] : taken)
        if (f.ok)
          figures[{count, mode}].push_back(f);
    }
  }

  auto pick = [&](int count, const QString& mode, auto part) {
    std::vector<qint64> v;
    for (const Figure& f : figures[{count, mode}])
      v.push_back(part(f.sample));
    return median(v);
  };
  auto total = [](const TreeSample& t) { return t.totalKb; };
  auto program = [](const TreeSample& t) { return t.mainKb; };
  auto engine = [](const TreeSample& t) { return t.totalKb - t.mainKb; };

  auto nonFile = [](const TreeSample& t) { return t.totalKb - t.fileKb; };
  auto percentOver = [](qint64 base, qint64 with) { return 100.0 * double(with - base) / double(base); };
  const QString bareMode = QStringLiteral("bare"), ourMode = QStringLiteral("tarvolini");

  // With no browser window the tree is the program alone: its goal is in MB, the others in %.
  constexpr double kGoalPercent = 3.0;
  constexpr double kGoalNoWindowMb = 5.0;
  std::printf("Memory: PSS of the whole process tree in MB, median of %d runs\n", runs);
  std::printf("  windows      bare  Tarvolini   overhead   goal\n");
  bool met = true;
  for (int count : counts) {
    const qint64 bare = pick(count, bareMode, total);
    const qint64 ours = pick(count, ourMode, total);
    if (bare <= 0 || ours <= 0) {
      std::printf("  %7d  (no figure)\n", count);
      met = false;
      continue;
    }
    const double overhead = percentOver(bare, ours);
    const double overMb = mb(ours - bare);
    const bool cellMet = count == 0 ? overMb <= kGoalNoWindowMb : overhead <= kGoalPercent;
    met = met && cellMet;
    if (count == 0)
      std::printf("  %7d  %8.1f  %9.1f  %+6.1f MB   <= +%.0f MB  %s\n", count, mb(bare), mb(ours), overMb,
                  kGoalNoWindowMb, cellMet ? "met" : "MISSED");
    else
      std::printf("  %7d  %8.1f  %9.1f  %+7.2f %%   <= %.0f %%     %s\n", count, mb(bare), mb(ours), overhead,
                  kGoalPercent, cellMet ? "met" : "MISSED");
  }
  std::printf("  split:   program process (bare / Tarvolini), engine processes (bare / Tarvolini),\n"
              "           without file pages (bare / Tarvolini / overhead)\n");
  for (int count : counts) {
    if (pick(count, bareMode, total) <= 0 || pick(count, ourMode, total) <= 0)
      continue;
    std::printf("  %7d  %6.1f / %6.1f   %6.1f / %6.1f   %6.1f / %6.1f / %+.1f %%\n", count,
                mb(pick(count, bareMode, program)), mb(pick(count, ourMode, program)),
                mb(pick(count, bareMode, engine)), mb(pick(count, ourMode, engine)),
                mb(pick(count, bareMode, nonFile)), mb(pick(count, ourMode, nonFile)),
                percentOver(pick(count, bareMode, nonFile), pick(count, ourMode, nonFile)));
  }
  if (disturbed > 0)
    std::printf("  note: %d of the %d sets of figures were taken while another program of the web engine\n"
                "  ran; it shares the library pages, which lowers the file part of those figures unevenly\n",
                disturbed, runs * int(counts.size()));
  if (explain) {
    std::printf("  the bare program with one thing of the control added (MB over bare; program / engine):\n");
    for (int count : counts)
      for (const QString& mode : {QStringLiteral("bare+profile"), QStringLiteral("bare+world"),
                                  QStringLiteral("bare+mark"), QStringLiteral("tarvolini")}) {
        const qint64 bare = pick(count, QStringLiteral("bare"), total);
        const qint64 with = pick(count, mode, total);
        if (bare <= 0 || with <= 0)
          continue;
        std::printf("    %2d %-12s %+6.1f (%+.1f %%; %+.1f / %+.1f)\n", count, qPrintable(mode), mb(with - bare),
                    100.0 * double(with - bare) / double(bare),
                    mb(pick(count, mode, program) - pick(count, QStringLiteral("bare"), program)),
                    mb(pick(count, mode, engine) - pick(count, QStringLiteral("bare"), engine)));
      }
  }
  // Where the memory is, from the last run of each cell.
  std::printf("  by process (last run, MB):\n");
  for (int count : counts)
    for (const QString& mode : modes) {
      const auto& list = figures[{count, mode}];
      if (!list.empty())
        std::printf("    %2d %-12s %s\n", count, qPrintable(mode), qPrintable(breakdown(list.back().sample)));
    }
  std::printf("  goal: %s\n", met ? "met at every count" : "MISSED");
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !std::strcmp(argv[1], "--child"))
    return runChild(argc, argv);
  return runParent(argc, argv);
}
