// The connection meter: time and share texts, the plan arithmetic, the plan's storage and
// the window's handlers and timers.
#include "support/AppFixture.h"
#include "meter/StatUnit.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QMouseEvent>
#include <optional>

using namespace platform;
using testsupport::AppFixture;
using testsupport::waitFor;

namespace {

// 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:2:5. Hours are not folded into days, and the largest
// 32-bit count still fits: 1193046 hours leave 1695 seconds, which is 28:15.
TEST(StatTexts, DurationTextIsHoursMinutesSecondsWithoutLeadingZeros) {
  const std::pair<std::uint32_t, const char*> rows[] = {
      {0, "0:0:0 (h:m:s)"},       {59, "0:0:59 (h:m:s)"},     {3725, "1:2:5 (h:m:s)"},
      {360000, "100:0:0 (h:m:s)"}, {363599, "100:59:59 (h:m:s)"}, {4294967295u, "1193046:28:15 (h:m:s)"},
  };
  for (const auto& [s, text] : rows)
    EXPECT_EQ(durationText(s), QString::fromLatin1(text)) << s;
}

// The share is value * 100 / whole, rounded to tenths: 1 of 2500 is 0.04 and reads 0, 2499 of 2500
// is 99.96 and reads 100. Negative ties round away from zero, and a share that rounds to nothing
// loses its minus sign. The row with 2147483647 of 1 needs more than 32 bits for the product.
TEST(StatTexts, ShareHasAtMostOneDecimalWithExactHalvesRoundedUp) {
  struct Row {
    qint64 value, whole;
    const char* text;
  };
  const Row rows[] = {
      {0, 300, "0"},         {150, 300, "50"},       {1, 3, "33.3"},        {2, 3, "66.7"},
      {1, 2500, "0"},        {2499, 2500, "100"},    {5, 2, "250"},         {11, 10, "110"},
      // Ties that a double puts just below the half (28.75 reads 28.749999...).
      {115, 400, "28.8"},    {23, 80, "28.8"},       {49, 400, "12.3"},     {1, 2000, "0.1"},
      {1, 400, "0.3"},       {7, 16, "43.8"},        {57, 80, "71.3"},      {1, 8, "12.5"},
      {201, 800, "25.1"},    {-115, 400, "-28.8"},   {-1, 2500, "0"},       {115, -400, "-28.8"},
      {2147483647, 1, "214748364700"},               {1, 2147483647, "0"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(shareText(r.value, r.whole), QString::fromLatin1(r.text)) << r.value << "/" << r.whole;
}

// The first four fields are put into the globals before a tick; the last four are what the tick
// must leave behind and return.
struct TickRow {
  int duration, consumed;
  bool connected;
  int seconds;
  int today, elapsed, remaining;
  bool expired;
};

// Elapsed is the stored consumption plus today's seconds, and what remains is the duration less
// that, held at 0. With 60 stored and 41 today, 101 of 100 is over the plan, so the tick returns
// true; at 40 today it is exactly used up and still returns false.
TEST(ForfaitTick, SharesAndExpiry) {
  const TickRow rows[] = {
      {100, 30, true, 20, 20, 50, 50, false},
      // Only a connected run counts today.
      {100, 30, false, 20, 0, 30, 70, false},
      // A remainder of exactly 0 is not yet an expiry.
      {100, 60, true, 40, 40, 100, 0, false},
      {100, 60, true, 41, 41, 101, 0, true},
      {100, 150, false, 0, 0, 150, 0, true},
  };
  for (const auto& r : rows) {
    ForfaitDuration = r.duration;
    ForfaitConsumed = r.consumed;
    // A start time other than 0 is what marks a running connection; with 0 the 20 seconds of the
    // second row are left out.
    ConnectionStart = r.connected ? 46000.5 : 0;
    ConnectedSeconds = r.seconds;
    EXPECT_EQ(computeForfaitTick(), r.expired) << r.consumed << "+" << r.seconds;
    EXPECT_EQ(ForfaitToday, r.today);
    EXPECT_EQ(ForfaitElapsed, r.elapsed);
    EXPECT_EQ(ForfaitRemaining, r.remaining);
  }
  // Without a plan only the elapsed time is cleared.
  ForfaitDuration = 0;
  // Marker values, so that a tick writing to them would show. Elapsed still holds 150 from the
  // last row, which makes its clearing visible as well.
  ForfaitRemaining = 7;
  ForfaitToday = 5;
  EXPECT_FALSE(computeForfaitTick());
  EXPECT_EQ(ForfaitElapsed, 0);
  EXPECT_EQ(ForfaitRemaining, 7);
  EXPECT_EQ(ForfaitToday, 5);
  // These globals outlive the test, so they are set back to the disconnected state.
  ConnectionStart = 0;
  ConnectedSeconds = 0;
}

// Of a plan of 300, today's 100 reads 33.3% and the elapsed 330 reads 110%: the total is not
// capped at 100, while the remainder stays at 0.
TEST(ForfaitHint, NoPlanAndThreeSharesWithLineFeedBeforeCarriageReturn) {
  ForfaitDuration = 0;
  EXPECT_EQ(forfaitHint(), "No fixed price was defined, so no statistics available !");
  ForfaitDuration = 300;
  ForfaitRemaining = 0;
  ForfaitToday = 100;
  ForfaitElapsed = 330;
  EXPECT_EQ(forfaitHint(), "Remaining time is 0% \n\rToday you have consumed 33.3% \n\rTotal time consumed is 110% ");
  ForfaitDuration = ForfaitRemaining = ForfaitToday = ForfaitElapsed = 0;
}

// Helpers that read and write the stored plan directly, so that a test can compare the registry
// with the form's labels and the in-memory globals without going through the code under test.
class StatFormTest : public AppFixture {
protected:
  // An empty optional leaves that value unwritten, which makes it possible to store a duration
  // without a consumption.
  static void storePlan(std::optional<int> duration, std::optional<int> consumed) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Meter, true));
    if (duration)
      reg.WriteInteger("Duration", *duration);
    if (consumed)
      reg.WriteInteger("Consumed", *consumed);
  }
  // The key is opened without creating it, because a lookup that made the key would spoil a later
  // meterKeyExists. A missing key or value gives nullopt, which keeps "not stored" apart from a
  // stored 0.
  static std::optional<int> stored(const char* name, const QString& key = keys::Meter) {
    TRegistry reg;
    if (!reg.OpenKey(key, false) || !reg.ValueExists(name))
      return std::nullopt;
    return reg.ReadInteger(name);
  }
  static bool meterKeyExists() {
    TRegistry reg;
    return reg.KeyExists(keys::Meter);
  }
  // This runs the same handler as the Set button, so it can raise the overwrite question;
  // messages.answer has to be chosen before the call.
  void setPlan(int h, int m, int s) {
    StatForm->LabeledEdit1->setValue(h);
    StatForm->LabeledEdit2->setValue(m);
    StatForm->LabeledEdit3->setValue(s);
    StatForm->BitBtn1Click();
  }
  // Counts from the last time the list was cleared and leaves out messages of other kinds.
  int questions() const {
    int n = 0;
    for (const auto& m : messages.shown)
      n += m.kind == MsgKind::Question;
    return n;
  }
};

TEST_F(StatFormTest, DesignState) {
  createForms();
  EXPECT_EQ(StatForm->Caption(), " Ruriv-ederu");
  EXPECT_FALSE(StatForm->isVisible());
  EXPECT_EQ(StatForm->Label1->text(), "0");
  EXPECT_EQ(StatForm->Label2->text(), "");
  EXPECT_EQ(StatForm->PageControl1->tabText(0), "Today");
  EXPECT_EQ(StatForm->PageControl1->tabText(1), "Fixed-Price");
  EXPECT_EQ(StatForm->PageControl1->tabText(2), "F-P status");
  EXPECT_EQ(StatForm->LabeledEdit1->maximum(), 100);
  EXPECT_EQ(StatForm->LabeledEdit2->maximum(), 59);
  EXPECT_FALSE(StatForm->LabeledEdit3->wrapping());
  for (TTimer* t : {StatForm->StatTimer, StatForm->UpdateProgressTimer, StatForm->ForfaitTimer})
    EXPECT_TRUE(t->Enabled());
  EXPECT_EQ(StatForm->ForfaitTimer->Interval(), 2000);
  EXPECT_GE(StatForm->width(), 275);
  EXPECT_GE(StatForm->height(), 168);
}

// The handler is called by hand, so each call stands for one second and the test need not wait for
// the real timer.
TEST_F(StatFormTest, ConnectedSecondCountsOnlyWhileTheClockRuns) {
  createForms();
  StatForm->StatTimerTimer();
  EXPECT_EQ(ConnectedSeconds, 0);
  EXPECT_EQ(StatForm->Label2->text(), "");
  EXPECT_EQ(StatForm->Label3->text(), "");

  ConnectionStart = Now();
  StatForm->StatTimerTimer();
  StatForm->StatTimerTimer();
  EXPECT_EQ(ConnectedSeconds, 2);
  EXPECT_EQ(StatForm->Label2->text(), "You've been connected for: 0:0:2 (h:m:s)");
  // The end time comes from the running clock, so only the part up to "To: " can be compared.
  EXPECT_TRUE(StatForm->Label3->text().startsWith("From: " + TimeToStr(ConnectionStart) + " To: "));

  // Paused by Set: the labels keep their text and the count its value.
  setPlan(0, 0, 5);
  // Set stops the clock by zeroing the start time but leaves ConnectedSeconds alone, which is why
  // the count below is still 2.
  EXPECT_EQ(ConnectionStart, 0);
  StatForm->StatTimerTimer();
  EXPECT_EQ(ConnectedSeconds, 2);
  EXPECT_EQ(StatForm->Label2->text(), "You've been connected for: 0:0:2 (h:m:s)");
}

TEST_F(StatFormTest, StartUpLoadsTheStoredPlanAndAHideBeforeTheFirstTickKeepsItsUse) {
  storePlan(500, 120);
  createForms();
  EXPECT_EQ(ForfaitDuration, 500);
  EXPECT_EQ(ForfaitConsumed, 120);
  EXPECT_EQ(StatForm->ForfaitProgressBar->maximum(), 500);
  StatForm->Show();
  StatForm->close();
  // Closing stores the elapsed seconds. No plan tick has run yet, so that figure must already
  // start from the loaded 120; a start from 0 would wipe the use on record.
  EXPECT_EQ(stored("Consumed"), 120);

  StatForm->ForfaitTimerTimer();
  StatForm->UpdateProgressTimerTimer();
  // The bar shows what is left, 500 - 120 = 380, not what is used. The labels give the same three
  // figures: 500 s is 0:8:20, 120 s is 0:2:0 and 380 s is 0:6:20.
  EXPECT_EQ(StatForm->ForfaitProgressBar->value(), 380);
  EXPECT_EQ(StatForm->Label4->text(), "Fixed price duration : 0:8:20 (h:m:s)");
  EXPECT_EQ(StatForm->Label5->text(), "Elapsed : 0:2:0 (h:m:s)");
  EXPECT_EQ(StatForm->Label6->text(), "Remain : 0:6:20 (h:m:s)");
}

TEST_F(StatFormTest, ExpiryAsksOnceAndYesDeletesTheStoredPlan) {
  // Each answer gets its own forms and its own stored plan, so the clean-up at the end of the loop
  // is part of the test.
  for (int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    storePlan(60, 60);
    createForms();
    StatForm->ForfaitTimerTimer(); // remainder 0: no question yet
    EXPECT_EQ(questions(), 0);
    // One connected second takes the elapsed time to 61 of 60, which is past the plan and no
    // longer just level with it.
    ConnectionStart = Now();
    ConnectedSeconds = 1;
    messages.answer = answer;
    StatForm->ForfaitTimerTimer();
    ASSERT_EQ(questions(), 1);
    EXPECT_EQ(messages.shown.back().caption, "Warning !");
    EXPECT_EQ(messages.shown.back().text,
              "Warning : The fixed-price you have set has expired !    Would you like to ignore this fixed price ?");
    // Stopping the plan timer is what keeps the question from coming back at every tick. The
    // connection clock has its own timer and goes on counting.
    EXPECT_FALSE(StatForm->ForfaitTimer->Enabled());
    EXPECT_TRUE(StatForm->StatTimer->Enabled());
    EXPECT_EQ(ForfaitRemaining, 0);
    EXPECT_EQ(StatForm->Label6->text(), "Remain : 0:0:0 (h:m:s)");
    EXPECT_EQ(meterKeyExists(), answer == mrNo);
    EXPECT_EQ(ForfaitDuration, 60); // the in-memory plan stays frozen

    // The next successful Set runs the plan timer again.
    messages.answer = mrYes;
    // After No the old plan is still stored, so this Set asks whether to overwrite it and needs
    // the Yes given above. After Yes the key is gone and there is nothing to ask about.
    setPlan(1, 0, 0);
    EXPECT_TRUE(StatForm->ForfaitTimer->Enabled());
    EXPECT_EQ(stored("Duration"), 3600);
    EXPECT_EQ(stored("Consumed"), 0);
    // The next round needs fresh forms. The test framework calls TearDown once more after the
    // body, so it has to stand a repeated call.
    TearDown();
    messages.shown.clear();
    // Drops the plan of 3600 seconds that Set has just stored, so nothing carries over into the
    // next round or out of the test.
    TRegistry().DeleteKey(keys::Meter);
  }
}

TEST_F(StatFormTest, SetAsksOnlyOverAStoredPlanAndOnlyYesGoesOn) {
  createForms();
  ConnectionStart = Now();
  setPlan(2, 30, 15);
  EXPECT_EQ(questions(), 0);
  EXPECT_EQ(ConnectionStart, 0);
  EXPECT_EQ(ForfaitDuration, 2 * 3600 + 30 * 60 + 15);
  EXPECT_EQ(stored("Duration"), 9015);

  // The clock is started again so that a No can be seen to leave it running, along with both
  // copies of the plan.
  ConnectionStart = Now();
  messages.answer = mrNo;
  setPlan(1, 0, 0);
  ASSERT_EQ(questions(), 1);
  EXPECT_EQ(messages.shown.back().caption, "A fixed price exists, overwrite ? !");
  EXPECT_EQ(messages.shown.back().text, "Warning : You have already set a fixed-price !    Would you like to ignore the "
                                        "old fixed price and confirm the new one ?");
  EXPECT_GT(ConnectionStart, 0);
  EXPECT_EQ(ForfaitDuration, 9015);
  EXPECT_EQ(stored("Duration"), 9015);

  // A zero plan after Yes: the clock and the in-memory plan clear, the stored plan stays.
  messages.answer = mrYes;
  setPlan(0, 0, 0);
  EXPECT_EQ(ConnectionStart, 0);
  EXPECT_EQ(ForfaitDuration, 0);
  EXPECT_EQ(stored("Duration"), 9015);
}

TEST_F(StatFormTest, TypedValueCountsAtSet) {
  createForms();
  // The text goes into the spin box's inner editor with no Enter and no change of focus, so Set
  // itself has to take it up: 7 minutes are 420 seconds.
  auto* edit = StatForm->LabeledEdit2->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText("7");
  StatForm->BitBtn1Click();
  EXPECT_EQ(ForfaitDuration, 420);
}

TEST_F(StatFormTest, ARefusedKeyInANumberBoxIsRefusedVisiblyAtOnce) {
  createForms();
  int beeps = 0;
  // The third hook stands in for the beep. It refers to a local counter, so the hooks are cleared
  // at the end of the test.
  setShellHooks({{}, {}, [&] { ++beeps; }});
  StatForm->Show();
  StatForm->PageControl1->setActivePageIndex(1);
  QApplication::setActiveWindow(StatForm);
  // Typing starts in an active program: its activation would close a hint shown before it.
  ASSERT_TRUE(waitFor([] {
    return QApplication::activeWindow() == StatForm && QGuiApplication::applicationState() == Qt::ApplicationActive;
  }));
  struct Row {
    QSpinBox* box;
    const char* typed;
    const char* shown;
    int refused;
    const char* hint;
  };
  // A key is refused when the text it would make is out of range or not a number: the 0 of "150"
  // would pass 100, so 15 stays. In "-7x" both the sign and the letter are refused, giving two
  // beeps. A leading zero is kept as typed.
  const Row rows[] = {
      {StatForm->LabeledEdit1, "150", "15", 1, "Type a whole number from 0 to 100"},
      {StatForm->LabeledEdit1, "100", "100", 0, nullptr},
      {StatForm->LabeledEdit2, "-7x", "7", 2, "Type a whole number from 0 to 59"},
      {StatForm->LabeledEdit2, "60", "6", 1, "Type a whole number from 0 to 59"},
      {StatForm->LabeledEdit3, "059", "059", 0, nullptr},
  };
  for (const Row& r : rows) {
    // A hint left from the row before would pass for this row's hint, or fail a row that expects
    // none.
    QToolTip::hideText();
    ASSERT_TRUE(waitFor([] { return !QToolTip::isVisible(); }));
    beeps = 0;
    r.box->setFocus();
    // With everything selected the first accepted key replaces the old text; otherwise the digits
    // would join those of the row before.
    r.box->selectAll();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() && r.box->hasFocus(); })) << r.typed;
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(r.typed));
    // Leaves time for a hint to appear, which matters most for the rows that must not show one.
    testsupport::processFor(50);
    EXPECT_EQ(r.box->text(), QString::fromLatin1(r.shown)) << r.typed;
    EXPECT_EQ(beeps, r.refused) << r.typed;
    if (r.hint) {
      EXPECT_TRUE(waitFor([] { return QToolTip::isVisible(); })) << r.typed;
      EXPECT_EQ(QToolTip::text(), QString::fromLatin1(r.hint)) << r.typed;
    } else {
      EXPECT_FALSE(QToolTip::isVisible()) << r.typed;
    }
  }
  StatForm->BitBtn1->click();
  // The boxes hold 100, 6 and 059 from their last rows, which makes 360419 seconds.
  EXPECT_EQ(ForfaitDuration, 100 * 3600 + 6 * 60 + 59) << "what the boxes show";
  setShellHooks({});
}

TEST_F(StatFormTest, HideStoresTheLastTicksElapsedSecondsOnlyForAStoredPlan) {
  createForms();
  StatForm->Show();
  StatForm->close();
  // An empty key is left, and it counts as no plan.
  EXPECT_TRUE(meterKeyExists());
  EXPECT_EQ(stored("Consumed"), std::nullopt);
  StatForm->Show();
  // The page depends on a stored plan, not on the key being there, and the close above has left a
  // key with no plan in it.
  EXPECT_FALSE(StatForm->statusPageOffered());
  setPlan(0, 1, 0);
  EXPECT_EQ(questions(), 0);

  ConnectionStart = Now();
  ConnectedSeconds = 25;
  StatForm->ForfaitTimerTimer();
  ConnectedSeconds = 40; // counted after the last tick: not stored
  StatForm->close();
  // The new plan starts with 0 consumed, so the tick at 25 connected seconds is the whole figure.
  EXPECT_EQ(stored("Consumed"), 25);
  EXPECT_EQ(stored("StatLeft", keys::Setup), StatForm->x());
  EXPECT_EQ(stored("StatTop", keys::Setup), StatForm->y());
}

TEST_F(StatFormTest, AHideRightAfterSetStoresNoUseForTheNewPlan) {
  storePlan(100, 10);
  createForms();
  ConnectionStart = Now();
  ConnectedSeconds = 50;
  // Elapsed is now 10 + 50 = 60. If Set left it there, the close below would charge those seconds
  // to the new plan.
  StatForm->ForfaitTimerTimer(); // elapsed 60 of the old plan
  setPlan(0, 10, 0);
  StatForm->Show();
  StatForm->close();
  EXPECT_EQ(stored("Consumed"), 0);
}

TEST_F(StatFormTest, EndOfRunStoresTheConsumptionOfAShownMeterButNotItsPosition) {
  storePlan(1000, 5);
  createForms();
  StatForm->Show();
  StatForm->move(10, 20);
  ConnectionStart = Now();
  ConnectedSeconds = 7;
  StatForm->ForfaitTimerTimer();
  // The form is destroyed while still shown, with no close before it. The consumption, 5 + 7 = 12,
  // is stored on this path too, while the position belongs to closing alone.
  startup::DestroyForms();
  EXPECT_EQ(stored("Consumed"), 12);
  EXPECT_EQ(stored("StatLeft", keys::Setup), std::nullopt);
}

TEST_F(StatFormTest, ShowOffersTheStatusPageForAStoredPlanAndHoldsHintsLonger) {
  createForms();
  StatForm->PageControl1->setCurrentIndex(1);
  // The hint time is a program-wide setting: showing the meter raises it and closing must give
  // back the value found before.
  const int before = hintHidePause();
  StatForm->Show();
  EXPECT_EQ(StatForm->PageControl1->currentIndex(), 0);
  EXPECT_FALSE(StatForm->statusPageOffered());
  EXPECT_EQ(hintHidePause(), 10000);
  StatForm->close();
  EXPECT_EQ(hintHidePause(), before);

  // A duration alone counts as a stored plan; the missing consumption does not hide the page.
  storePlan(10, std::nullopt);
  StatForm->Show();
  EXPECT_TRUE(StatForm->statusPageOffered());
  StatForm->close();
}

TEST_F(StatFormTest, BarHintOnMouseMove) {
  storePlan(200, 50);
  createForms();
  StatForm->Show();
  StatForm->ForfaitTimerTimer();
  // The hint text is renewed by mouse movement over the bar, so the event is sent straight to it.
  // With 50 of 200 used and no connection, the shares are 75, 0 and 25.
  QMouseEvent ev(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(StatForm->ForfaitProgressBar, &ev);
  EXPECT_EQ(StatForm->ForfaitProgressBar->toolTip(),
            "Remaining time is 75% \n\rToday you have consumed 0% \n\rTotal time consumed is 25% ");
}

TEST_F(StatFormTest, DayLineOnActivationSetsTheProgramDatePattern) {
  createForms();
  const std::pair<QDate, const char*> rows[] = {
      {QDate(2026, 12, 20), "Today is: Sunday December 20 2026"},
      {QDate(2026, 12, 21), "Today is: Monday December 21 2026"},
      {QDate(2027, 1, 2), "Today is: Saturday January 02 2027"},
      {QDate(2027, 7, 9), "Today is: Friday July 09 2027"},
  };
  for (const auto& [day, text] : rows) {
    // The day is copied into the clock function, which therefore does not depend on the loop
    // variable. Half a minute before midnight, the label must still name that day and not round up
    // to the next.
    setClock([d = day] { return QDateTime(d, QTime(23, 59, 30)); });
    // Another pattern is set in each round, so the check below proves that every activation sets
    // it anew.
    setShortDateFormat("m/d/yyyy");
    StatForm->FormActivate();
    EXPECT_EQ(StatForm->Label1->text(), text);
    EXPECT_EQ(ShortDateFormat(), "mmmmm dd yyyy");
  }
  setClock({});
}

TEST_F(StatFormTest, TimersRunWhileTheMeterIsHidden) {
  // A stored plan already used up is asked about by the plan timer without any showing.
  storePlan(30, 31);
  // The answer has to be in place before the forms exist, because the question comes from a timer
  // and not from a call in this test.
  messages.answer = mrNo;
  createForms();
  ConnectionStart = Now();
  // Waiting runs the event loop, so both real timers fire: the plan timer, due after 2 seconds,
  // for the question and the clock timer for the count. The limit of 8 seconds leaves room for
  // both.
  ASSERT_TRUE(waitFor([this] { return questions() == 1 && ConnectedSeconds >= 1; }, 8000));
  EXPECT_FALSE(StatForm->isVisible());
  EXPECT_FALSE(StatForm->ForfaitTimer->Enabled());
  EXPECT_FALSE(StatForm->Label2->text().isEmpty());
}

} // namespace
