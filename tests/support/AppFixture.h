#pragma once
// Creates the program's windows in their order over a temporary store, answers every
// message box and records it, and tears everything down again after the test.
#include "app/Startup.h"
#include "meter/StatUnit.h"
#include "platform/Application.h"
#include "platform/IPWatch.h"
#include "platform/Messages.h"
#include "records/AcceleratorUnit.h"
#include "records/EnginesUnit.h"
#include "records/FavouritesUnit.h"
#include "records/SettingsUnit.h"
#include "shell/InfoUnit.h"
#include "shell/IntroUnit.h"
#include "shell/MAIN.h"
#include "support/TempStore.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"
#include "tools/SetDNSUnit.h"
#include "common/Globals.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

struct Messages {
  std::vector<platform::MessageRecord> shown;
  int answer = platform::mrYes;
  void install() {
    platform::setMessageResponder([this](const platform::MessageRecord& r) {
      shown.push_back(r);
      return r.kind == platform::MsgKind::Question ? answer : platform::mrOk;
    });
  }
  std::vector<QString> errors() const {
    std::vector<QString> e;
    for (const auto& m : shown)
      if (m.kind == platform::MsgKind::Error)
        e.push_back(m.text);
    return e;
  }
};

// Opens (creating) a key of the store and lets `fn` write into it.
inline void writeKey(const QString& key, const std::function<void(platform::TRegistry&)>& fn) {
  platform::TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  fn(reg);
}

// A local date-time as the store holds it.
inline platform::TDateTime dateTime(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return platform::fromQDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
}

inline void processFor(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <class Pred> bool waitFor(Pred pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The windows of the program over a fresh store. With `showMain`, the splash is skipped and
// the main window shown (its first activation runs); otherwise nothing is shown yet.
class AppFixture : public ::testing::Test {
protected:
  void createForms(bool showMain = true) {
    messages.install();
    platform::TApplication::setTitle(QStringLiteral("Tarvolini"));
    platform::TIdIPWatch::setProbe([this] { return onlineAddress; });
    startup::CreateForms();
    if (showMain) {
      MainForm->ShowIntroFormTimer->setEnabled(false);
      MainForm->Show();
    }
  }
  void TearDown() override {
    startup::DestroyForms();
    ConnectionStart = 0;
    ConnectedSeconds = 0;
    platform::setMessageResponder({});
    platform::TIdIPWatch::setProbe({});
  }
  TempStore store;
  Messages messages;
  QString onlineAddress; // empty: off line
};

} // namespace testsupport
