// The IP watcher with an injected probe: periodic checks once active, checks on demand, and
// a failing check that keeps what was known.
#include "platform/IPWatch.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::TIdIPWatch;

namespace {

class IPWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    clock.start();
    TIdIPWatch::setProbe([this]() -> QString {
      ++calls;
      times.push_back(clock.elapsed());
      if (failing)
        throw std::runtime_error("no interfaces");
      return address;
    });
  }
  void TearDown() override { TIdIPWatch::setProbe({}); }
  int calls = 0;
  std::vector<qint64> times;
  QElapsedTimer clock;
  bool failing = false;
  QString address;
};

TEST_F(IPWatchTest, InactiveUntilSwitchedOnAndThenChecksEvery500ms) {
  TIdIPWatch watch;
  address = "192.0.2.7";
  EXPECT_FALSE(watch.Active());
  QTest::qWait(700);
  EXPECT_EQ(calls, 0); // off: no checks, reports off line
  EXPECT_FALSE(watch.IsOnline());

  const qint64 on = clock.elapsed();
  watch.setActive(true);
  watch.setActive(true); // switching on again changes nothing
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 10000));
  // Every 500 ms: never sooner (a busy machine may make it later).
  EXPECT_GE(times[0] - on, 450);
  EXPECT_GE(times[1] - times[0], 450);
  EXPECT_GE(times[2] - times[1], 450);
  EXPECT_TRUE(watch.IsOnline());
  EXPECT_EQ(watch.CurrentIP(), "192.0.2.7");

  address.clear(); // the line drops: the next periodic check notices
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.IsOnline(); }, 10000));
  EXPECT_EQ(watch.CurrentIP(), "");

  watch.setActive(false);
  const int before = calls;
  QTest::qWait(700);
  EXPECT_EQ(calls, before);
}

TEST_F(IPWatchTest, ForceCheckLooksAtOnceOnThisThread) {
  TIdIPWatch watch;
  address = "198.51.100.1";
  watch.ForceCheck(); // also while inactive
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(watch.IsOnline());
  EXPECT_EQ(watch.CurrentIP(), "198.51.100.1");
  EXPECT_FALSE(watch.Active());
}

TEST_F(IPWatchTest, FailedCheckKeepsThePreviousState) {
  TIdIPWatch watch;
  address = "203.0.113.9";
  watch.ForceCheck();
  failing = true;
  EXPECT_NO_THROW(watch.ForceCheck());
  EXPECT_TRUE(watch.IsOnline());
  EXPECT_EQ(watch.CurrentIP(), "203.0.113.9");
  EXPECT_EQ(watch.LocalIP(), "203.0.113.9"); // the last known address

  watch.setActive(true);
  const int before = calls;
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls > before; }, 10000)); // periodic checks fail quietly too
  EXPECT_TRUE(watch.IsOnline());

  failing = false;
  address.clear();
  watch.ForceCheck();
  EXPECT_FALSE(watch.IsOnline());
  failing = true;
  watch.ForceCheck();
  EXPECT_FALSE(watch.IsOnline()); // off line stays off line
}

TEST(IPWatchSystemTest, SystemProbeGivesANonLoopbackIPv4AddressOrNothing) {
  const QString ip = TIdIPWatch::systemProbe();
  if (ip.isEmpty())
    return;
  QHostAddress addr;
  ASSERT_TRUE(addr.setAddress(ip)) << ip.toStdString();
  EXPECT_EQ(addr.protocol(), QAbstractSocket::IPv4Protocol);
  EXPECT_FALSE(addr.isLoopback()) << ip.toStdString();
}

} // namespace
