// The registry store under the load of its heaviest users.
//  - HistoryLoad: list the 10,000 subkeys of Setup\URL and read one text value from each in
//    the listing order, as the history page does (goal: under 20 ms in all).
//  - HandlerWrite: one handler's write: create an accessor, open a key with creation, write
//    a date-time and a text, release (goal: under 2 ms). Both a new key and an existing one.
// The store file lives in a temporary folder beside the working folder (a real disk), or
// under $BENCH_STORE_DIR.
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using platform::RegistryStore;
using platform::TRegistry;

namespace {

const QString kUrlKey = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\URL");
constexpr int kEntries = 10000;

QTemporaryDir& folder() {
  static QTemporaryDir dir(qEnvironmentVariable("BENCH_STORE_DIR", QDir::currentPath()) +
                           QStringLiteral("/bench_store-XXXXXX"));
  return dir;
}

void fillHistory() {
  static bool done = false;
  if (done)
    return;
  done = true;
  RegistryStore::close();
  RegistryStore::setFilePath(folder().filePath(QStringLiteral("registry.db")));
  for (int i = 0; i < kEntries; ++i) {
    TRegistry reg;
    reg.OpenKeyLiteral(kUrlKey, QStringLiteral("Page title number %1 - Example site").arg(i), true);
    reg.WriteDateTime(QStringLiteral("DateTime"), 45000.0 + i / 100.0);
    reg.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:8080/page/%1.html").arg(i));
  }
}

void HistoryLoad(benchmark::State& state) {
  fillHistory();
  if (state.range(0) == 0)
    RegistryStore::close(); // the first load after start: the connection opens too
  for (auto _ : state) {
    if (state.range(0) == 0) {
      state.PauseTiming();
      RegistryStore::close();
      state.ResumeTiming();
    }
    TRegistry reg;
    qsizetype chars = 0;
    if (reg.OpenKey(kUrlKey, false)) {
      const QStringList names = reg.GetKeyNames();
      for (const QString& name : names) {
        TRegistry entry;
        if (entry.OpenKeyLiteral(kUrlKey, name, false) && entry.ValueExists(QStringLiteral("URL")))
          chars += entry.ReadString(QStringLiteral("URL")).size();
      }
      if (names.size() != kEntries)
        state.SkipWithError("history incomplete");
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(HistoryLoad)->Arg(1)->Arg(0)->ArgName("warm")->Unit(benchmark::kMillisecond);

void HandlerWrite(benchmark::State& state) {
  fillHistory();
  const bool fresh = state.range(0) == 1;
  int n = 0;
  for (auto _ : state) {
    const QString title = fresh ? QStringLiteral("New page %1").arg(n++) : QStringLiteral("Page title number 42 - Example site");
    TRegistry reg;
    if (!reg.OpenKeyLiteral(kUrlKey, title, true)) {
      state.SkipWithError("open failed");
      break;
    }
    reg.WriteDateTime(QStringLiteral("DateTime"), 45678.25);
    reg.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:8080/"));
  }
}

// The same write through an absolute path with backslashes (the log book's form).
void HandlerWritePath(benchmark::State& state) {
  fillHistory();
  for (auto _ : state) {
    TRegistry reg;
    if (!reg.OpenKey(QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup\\Log\\01 02 2024"), true)) {
      state.SkipWithError("open failed");
      break;
    }
    reg.WriteDateTime(QStringLiteral("Start"), 0.25);
    reg.WriteDateTime(QStringLiteral("End"), 0.75);
  }
}
BENCHMARK(HandlerWritePath)->Unit(benchmark::kMicrosecond);
// Last: the new keys it makes would lengthen the history listed above.
BENCHMARK(HandlerWrite)->Arg(0)->Arg(1)->ArgName("newkey")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
