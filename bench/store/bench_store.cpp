// The registry store under the load of its heaviest users.
//  - HistoryLoad: list the 10,000 subkeys of Setup\URL and read one text value from each in
//    the listing order, as the history page does (goal: under 20 ms in all).
//  - HandlerWrite: one handler's write: create an accessor, open a key with creation, write
//    a date-time and a text in one transaction, release. Both a new key and an existing one.
//  - Write latency: 6,000 such writes one after another, each timed on its own; the mean
//    hides the rare slow write (a checkpoint), so the percentiles and the worst are shown
//    (goal: below 2 ms at the 99.9th percentile).
// After Google Benchmark's table the goals are printed beside their figures.
// The store file lives in a temporary folder beside the working folder (a real disk), or
// under $BENCH_STORE_DIR.
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// Points the store at `file` in the bench folder, filling it with the history the first time.
void useStore(const QString& file = QStringLiteral("registry.db")) {
  const QString path = folder().filePath(file);
  if (RegistryStore::filePath() == path)
    return;
  const bool fill = !QFileInfo::exists(path);
  RegistryStore::close();
  RegistryStore::setFilePath(path);
  for (int i = 0; fill && i < kEntries; ++i) {
    TRegistry reg;
    reg.OpenKeyLiteral(kUrlKey, QStringLiteral("Page title number %1 - Example site").arg(i), true);
    reg.WriteDateTime(QStringLiteral("DateTime"), 45000.0 + i / 100.0);
    reg.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:8080/page/%1.html").arg(i));
  }
}

void HistoryLoad(benchmark::State& state) {
  useStore();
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

// The history entry's write as the browser window makes it; false when the store refused it.
bool historyWrite(const QString& title) {
  platform::RegistryTransaction record;
  TRegistry reg;
  if (!reg.OpenKeyLiteral(kUrlKey, title, true))
    return false;
  reg.WriteDateTime(QStringLiteral("DateTime"), 45678.25);
  reg.WriteString(QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:8080/"));
  record.Commit();
  return true;
}

void HandlerWrite(benchmark::State& state) {
  useStore();
  const bool fresh = state.range(0) == 1;
  int n = 0;
  for (auto _ : state) {
    const QString title = fresh ? QStringLiteral("New page %1").arg(n++) : QStringLiteral("Page title number 42 - Example site");
    if (!historyWrite(title)) {
      state.SkipWithError("open failed");
      break;
    }
  }
}

// The same write through an absolute path with backslashes (the log book's form).
void HandlerWritePath(benchmark::State& state) {
  useStore();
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

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value below which `share` of the sorted figures lie (nearest rank).
double percentile(const std::vector<double>& sorted, double share) {
  const size_t rank = size_t(share * double(sorted.size()) + 0.999999);
  return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

// 6,000 writes timed one by one on the filled store; prints the spread and the goal.
bool writeLatency(const char* what, bool fresh) {
  constexpr int kWrites = 6000;
  constexpr double kGoalMs = 2.0;
  std::vector<double> ms;
  ms.reserve(kWrites);
  for (int i = 0; i < kWrites; ++i) {
    const QString title = fresh ? QStringLiteral("Latency page %1").arg(i) : QStringLiteral("Page title number 42 - Example site");
    const auto start = Clock::now();
    if (!historyWrite(title)) {
      std::printf("  %-22s the store refused a write\n", what);
      return false;
    }
    ms.push_back(msSince(start));
  }
  double sum = 0;
  for (double v : ms)
    sum += v;
  std::sort(ms.begin(), ms.end());
  const double p999 = percentile(ms, 0.999);
  const int slow = int(ms.end() - std::upper_bound(ms.begin(), ms.end(), kGoalMs));
  std::printf("  %-22s %7.3f %7.3f %7.3f %7.3f %7.3f  %5d   %s\n", what, sum / kWrites, percentile(ms, 0.5),
              percentile(ms, 0.99), p999, ms.back(), slow, p999 < kGoalMs ? "met" : "MISSED");
  return p999 < kGoalMs;
}

// The history page's load, median of several runs; `cold` closes the store before each, so
// the figure holds the opening of the file too (done once, at start).
double historyLoad(bool cold) {
  std::vector<double> ms;
  for (int run = 0; run < 15; ++run) {
    if (cold)
      RegistryStore::close();
    const auto start = Clock::now();
    TRegistry reg;
    qsizetype chars = 0;
    if (reg.OpenKey(kUrlKey, false))
      for (const QString& name : reg.GetKeyNames()) {
        TRegistry entry;
        if (entry.OpenKeyLiteral(kUrlKey, name, false) && entry.ValueExists(QStringLiteral("URL")))
          chars += entry.ReadString(QStringLiteral("URL")).size();
      }
    ms.push_back(msSince(start));
    benchmark::DoNotOptimize(chars);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // A store of its own, so the keys the benchmarks above made do not count.
  useStore(QStringLiteral("goals.db"));
  constexpr double kLoadGoalMs = 20.0;
  const double warm = historyLoad(false);
  const double cold = historyLoad(true);
  bool met = warm < kLoadGoalMs;
  std::printf("\nHistory page load of %d entries, median of 15, in ms\n", kEntries);
  std::printf("  store open            %7.2f   goal < %.0f ms: %s\n", warm, kLoadGoalMs, met ? "met" : "MISSED");
  std::printf("  with opening the file %7.2f   (no goal: the file is opened once, at start)\n", cold);
  std::printf("\nOne handler write (key + DateTime + URL), 6000 in a row, in ms\n");
  std::printf("  %-22s %7s %7s %7s %7s %7s  %5s   %s\n", "", "mean", "median", "p99", "p99.9", "max", ">2 ms",
              "goal p99.9 < 2 ms");
  met = writeLatency("new key each time", true) && met;
  met = writeLatency("the same key", false) && met;
  std::printf("  goal: %s\n", met ? "met" : "MISSED");
  return 0;
}
