#pragma once
// What both kinds of child of bench_windows_memory share: the program with its windows and
// the bare program report in the same way when every page has loaded.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSocketNotifier>
#include <QWebEnginePage>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace childside {

inline void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline void say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Waits until every page has loaded, reports it, and then until the parent says "quit".
inline int reportAndWait(const QSet<QWebEnginePage*>& loaded, const int& failed, int count) {
  QElapsedTimer t;
  t.start();
  while (loaded.size() < count && t.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (loaded.size() < count) {
    std::printf("TIMEOUT %d of %d pages loaded\n", int(loaded.size()), count);
    std::fflush(stdout);
    return 1;
  }
  std::printf("LOADED %d %d\n", count, failed);
  std::fflush(stdout);
  bool quit = false;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[64];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0 || std::memchr(buf, 'q', size_t(n)))
      quit = true;
  });
  while (!quit)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
  return 0;
}

} // namespace childside
