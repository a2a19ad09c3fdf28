// The main window: creation, placement, resize rules, clock, close, activation.
#include "support/AppFixture.h"
#include "support/Unwritable.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>

using namespace platform;
using testsupport::AppFixture;

namespace {
// Tests call this before createForms when the forms should find the values as they start. The key
// defaults to the setup key, and other callers pass the engines key or a favourite's own subkey.
void writeSetup(const std::function<void(TRegistry&)>& fn, const QString& key = keys::Setup) {
  testsupport::writeKey(key, fn);
}
bool setupExists() {
  TRegistry reg;
  return reg.KeyExists(keys::Setup);
}
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
} // namespace

class MainWindow : public AppFixture {};

// No value is stored, so size and place come from the form itself. The centre is compared within 2
// pixels, which leaves room for rounding when sizes are halved.
TEST_F(MainWindow, FirstStartOnEmptyStoreIsCentredDesignSizeAndWritesNothing) {
  createForms();
  EXPECT_EQ(MainForm->size(), QSize(675, 456));
  EXPECT_FALSE(MainForm->isMaximized());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint centre = MainForm->frameGeometry().center();
  EXPECT_NEAR(centre.x(), area.center().x(), 2);
  EXPECT_NEAR(centre.y(), area.center().y(), 2);
  // Events run for 200 ms first, so a write started by a timer or a late resize would also show up
  // in the check that follows.
  testsupport::processFor(200);
  EXPECT_FALSE(setupExists()) << "nothing is written before the close";
  EXPECT_FALSE(MainForm->GoBackAction->isEnabled());
  EXPECT_FALSE(MainForm->GoForwardAction->isEnabled());
  EXPECT_FALSE(MainForm->AbortAction->isEnabled());
  EXPECT_TRUE(messages.shown.empty());
}

// HSize is the height and WSize the width, so 500 and 800 give a window of 800 by 500. Left and
// Top are stored near the screen corner, and the centre check shows that they are not used for
// placement.
TEST_F(MainWindow, StoredSizeAppliesButPositionIsCentred) {
  writeSetup([](TRegistry& r) {
    r.WriteInteger("Left", 3);
    r.WriteInteger("Top", 4);
    r.WriteInteger("HSize", 500);
    r.WriteInteger("WSize", 800);
  });
  createForms();
  EXPECT_EQ(MainForm->size(), QSize(800, 500));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_NEAR(MainForm->frameGeometry().center().x(), area.center().x(), 2);
}

TEST_F(MainWindow, CloseWritesPlacementAndMaximizedState) {
  createForms();
  MainForm->showMaximized();
  // Maximizing goes through the window system and may take effect later. The state is awaited, and
  // the further 100 ms let the geometry settle before it is read.
  ASSERT_TRUE(testsupport::waitFor([] { return MainForm->isMaximized(); }));
  testsupport::processFor(100);
  // Taken before the close, as the values to compare with. It is the maximized geometry, so the
  // test expects that size in the store and not the size the window had before.
  const QRect g = MainForm->geometry();
  MainForm->Close();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
  EXPECT_TRUE(reg.ReadBool("WStateMax"));
  EXPECT_EQ(reg.ReadInteger("HSize"), g.height());
  EXPECT_EQ(reg.ReadInteger("WSize"), g.width());
  EXPECT_EQ(reg.ReadInteger("Left"), g.x());
  EXPECT_EQ(reg.ReadInteger("Top"), g.y());
  // The list is compared whole and in order, so an extra value, a missing one or a different order
  // fails here.
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"HSize", "WSize", "Left", "Top", "WStateMax"}));
}

TEST_F(MainWindow, StoredMaximizedStateShowsMaximized) {
  writeSetup([](TRegistry& r) { r.WriteBool("WStateMax", true); });
  createForms();
  EXPECT_TRUE(testsupport::waitFor([] { return MainForm->isMaximized(); }));
}

TEST_F(MainWindow, StatusPanelWidthsFollowTheBar) {
  createForms();
  MainForm->resize(1000, 500);
  testsupport::processFor(50);
  // The expected widths below hold only for a bar of exactly 1000 pixels, so any other width ends
  // the test here.
  ASSERT_EQ(MainForm->StatusBar->width(), 1000);
  // These are shares of the bar width: 20, 22, 28, 5 and 25 percent. At 1000 pixels they add up to
  // exactly 1000, so the last panel ends where the bar does.
  const int expected[] = {200, 220, 280, 50, 250};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(MainForm->StatusBar->panelWidth(i), expected[i]) << "panel " << i;
}

namespace {
// The columns of a panel that hold dark (text) pixels, inside its frame: first and last, or
// {-1, -1} when it shows no text.
std::pair<int, int> inkColumns(QLabel* panel) {
  // Works on the rendered picture and not on the label's properties, so it sees what elision and
  // alignment really produce. Columns are scanned from left to right; the first one with a dark
  // pixel sets first, and each later one moves last. Ink in columns 12 to 40 gives {12, 40}.
  const QImage shot = panel->grab().toImage();
  // One pixel is taken off each side so that a dark frame line is not mistaken for text.
  const QRect r = panel->contentsRect().adjusted(1, 1, -1, -1);
  int first = -1, last = -1;
  for (int x = r.left(); x <= r.right(); ++x)
    for (int y = r.top(); y <= r.bottom(); ++y)
      if (qGray(shot.pixel(x, y)) < 140) {
        if (first < 0)
          first = x;
        last = x;
        // One dark pixel is enough to count the column, so the rest of it is skipped.
        break;
      }
  return {first, last};
}
} // namespace

// A panel's text is centred; one that does not fit is cut at its end and still centred.
TEST_F(MainWindow, StatusPanelsCentreTheirTextAndCutItAtTheEnd) {
  createForms();
  MainForm->resize(1000, 500);
  MainForm->Show();
  testsupport::processFor(50);
  // Relies on the panels being children of the bar in panel order, so that child 1 is panel 1. A
  // missing child or one of another class gives null, which the next line catches.
  auto* panel = qobject_cast<QLabel*>(MainForm->StatusBar->children().value(1));
  ASSERT_NE(panel, nullptr);
  // 63 wide letters cannot fit into 152 pixels, the largest width tried, so this text is cut at
  // every width.
  const QString longText = QStringLiteral("HHH") + QString(60, u'W');
  // Widths a few pixels apart: the cut leaves a different gap at the end for each.
  for (int width = 140; width <= 152; width += 2) {
    for (const QString& text : {QStringLiteral("Done"), longText}) {
      SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(width).arg(text.left(8)).toStdString());
      MainForm->StatusBar->setPanelWidth(1, width);
      MainForm->StatusBar->setPanelText(1, text);
      testsupport::processFor(10);
      const auto [first, last] = inkColumns(panel);
      ASSERT_GE(first, 0) << "no text shown";
      const QRect r = panel->contentsRect();
      // Both gaps are measured from the full contents rectangle. In a rectangle from 0 to 139, ink
      // from 10 to 128 gives 10 on the left and 11 on the right, a difference of 1, which passes.
      const int before = first - r.left(), after = r.right() - last;
      EXPECT_LE(std::abs(before - after), 2) << "left gap " << before << ", right gap " << after;
      // Only the cut text has to begin near the left edge. A short text that is centred rightly
      // leaves a wide gap there.
      if (text == longText) {
        EXPECT_LT(before, 16) << "the start of the text is shown";
      }
    }
  }
}

TEST_F(MainWindow, MinimumWidthFollowsTheStoredOptionOnly) {
  struct Case {
    const char* stored; // "absent", "on", "off"
    int requested;
    int expected;
  };
  // An absent value counts as on, so 600 is raised to 675. A width of 675 or more is kept in
  // either state, and only a stored off lets the window become 600 wide.
  const Case cases[] = {{"absent", 600, 675}, {"on", 600, 675}, {"off", 600, 600},
                        {"absent", 700, 700}, {"on", 675, 675}, {"off", 800, 800}};
  createForms();
  for (const Case& c : cases) {
    {
      // The inner block ends the registry object before the resize, so the new value is in place
      // when the resize rule looks it up. The window stays open across all cases, so the option
      // has to be read anew at each resize.
      TRegistry reg;
      reg.OpenKey(keys::Setup, true);
      if (QString::fromLatin1(c.stored) == "absent")
        reg.DeleteValue("MinSize1");
      else
        reg.WriteBool("MinSize1", QString::fromLatin1(c.stored) == "on");
    }
    // The settings box is not consulted, only the store.
    SettingsForm->MainCheckBox->setChecked(QString::fromLatin1(c.stored) != "on");
    // The box was just set against the store: ticked for off, unticked for on. Code that asked the
    // box would give 675 for the case off with 600, and 600 for the case on with 600.
    MainForm->resize(c.requested, 400);
    testsupport::processFor(30);
    EXPECT_EQ(MainForm->width(), c.expected) << c.stored << " " << c.requested;
  }
}

TEST_F(MainWindow, WrongTypedMinSizeEndsResizeBeforeThePanels) {
  createForms();
  // Written after createForms, because loading the options at activation reads this value too and
  // would report the error before any resize.
  writeSetup([](TRegistry& r) { r.WriteString("MinSize1", "yes"); });
  messages.shown.clear();
  MainForm->resize(900, 400);
  testsupport::processFor(30);
  ASSERT_FALSE(messages.errors().empty());
  EXPECT_EQ(messages.errors().front(), "Invalid data type for 'MinSize1'");
  // A resize that ran to its end would give the first panel 20 percent of 900, which is 180. Any
  // other width shows that the error came before the panels were laid out.
  EXPECT_NE(MainForm->StatusBar->panelWidth(0), 180);
}

TEST_F(MainWindow, ClockShowsDateInLongPatternAndLeavesTimeOutAtMidnight) {
  createForms();
  // With a fixed time and a direct call to the timer handler, the result depends neither on the
  // real clock nor on waiting for a tick.
  setClock([] { return at(2026, 3, 7, 14, 5, 9); });
  MainForm->ClockTimerTimer();
  EXPECT_EQ(ShortDateFormat(), "mmmm dd yyyy");
  // The trailing space in the prefix matters: it shows that something follows the date. The form
  // of the time itself is left open.
  EXPECT_TRUE(MainForm->StatusBar->panelText(0).startsWith("March 07 2026 ")) << MainForm->StatusBar->panelText(0).toStdString();
  setClock([] { return at(2026, 3, 7, 0, 0, 0); });
  MainForm->ClockTimerTimer();
  EXPECT_EQ(MainForm->StatusBar->panelText(0), "March 07 2026");
  // Takes the fixed time away again, so that it does not reach code that runs later.
  setClock({});
}

class LogBook : public AppFixture {};

TEST_F(LogBook, CloseWritesTheDaysEntryUnderTheStartDate) {
  createForms();
  const QDateTime start = at(2026, 12, 20, 23, 30, 0);
  ConnectionStart = fromQDateTime(start);
  // The close comes 75 minutes after the start and on the next day, so the start date and the
  // closing date would give different key names.
  setClock([] { return at(2026, 12, 21, 0, 45, 0); });
  MainForm->Close();
  setClock({});
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Log, false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"12 20 2026"});
  ASSERT_TRUE(reg.OpenKey(keys::Log + "\\12 20 2026", false));
  EXPECT_EQ(reg.GetDataType("Start"), TRegDataType::rdBinary);
  EXPECT_EQ(reg.GetDataSize("Start"), 8);
  EXPECT_EQ(reg.GetDataSize("End"), 8);
  // ReadTime gives the time as a fraction of a day, without the date: 23:30 is 23.5/24, about
  // 0.979, and 00:45 is 0.75/24, or 0.03125. The tolerance of 1e-6 of a day is just under a tenth
  // of a second.
  EXPECT_NEAR(reg.ReadTime("Start"), 23.5 / 24, 1e-6);
  EXPECT_NEAR(reg.ReadTime("End"), 0.75 / 24, 1e-6) << "the end is earlier than the start";
}

TEST_F(LogBook, NothingWrittenWithLogOffOrWithoutAConnection) {
  for (bool logOn : {false, true}) {
    createForms();
    SettingsForm->LogCheckBox->setChecked(logOn);
    // Each pass leaves out one condition: first the log is off while a connection exists, then the
    // log is on while the start is 0, which stands for no connection.
    ConnectionStart = logOn ? 0 : fromQDateTime(at(2026, 1, 2, 10, 0, 0));
    MainForm->Close();
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(keys::Log)) << "log " << logOn;
    // Called by hand to end this pass's forms before the loop creates new ones. The test framework
    // calls TearDown once more after the test, so it has to bear repeated calls.
    TearDown();
    // The store is closed before its file is removed, so the next pass opens a new, empty one and
    // cannot find a key left by this pass.
    RegistryStore::close();
    QFile::remove(store.path());
  }
}

TEST_F(LogBook, ACloseWhoseWritesAreRefusedShowsTheFirstRefusalOnceAndEnds) {
  // Stored while writing still works, so that there is an older value whose survival can be
  // checked at the end.
  writeSetup([](TRegistry& r) { r.WriteInteger("HSize", 500); });
  createForms();
  SettingsForm->LogCheckBox->setChecked(true);
  ConnectionStart = fromQDateTime(at(2026, 3, 4, 10, 0, 0));
  bool closed = false;
  {
    // The disk refuses every write of the store from now on (the log is where they go).
    testsupport::Unwritable refusing(store.path() + "-wal");
    if (!refusing.refusesOpenFiles())
      GTEST_SKIP() << "needs the immutable flag (root), which refuses writes to open files";
    MainForm->Close();
    // Noted inside the block, while writes are still refused, and checked after it, when the store
    // can be used again.
    closed = !MainForm->isVisible();
  }
  EXPECT_TRUE(closed) << "the close goes on";
  // The log book's record is refused as a whole, when it is committed after its last value.
  EXPECT_EQ(messages.errors(), std::vector<QString>{"Failed to set data for 'End'"});
  // Nothing stored is lost, and nothing of the refused records was kept.
  RegistryStore::close();
  // The store was closed just before, so these reads open it afresh and see what was really kept
  // in the file.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
  EXPECT_EQ(reg.ReadInteger("HSize"), 500);
  // The window was opened with the stored height of 500, so a rewritten HSize could look the same.
  // The missing WSize, Left, Top and WStateMax are the clearer sign that the placement was
  // refused.
  EXPECT_EQ(reg.GetValueNames(), QStringList{"HSize"});
  EXPECT_FALSE(reg.KeyExists(keys::Log));
}

// ---- activation: the stored options into their controls ----

class Activation : public AppFixture {};

TEST_F(Activation, EmptyStoreKeepsDefaultsAndShowsFlatPages) {
  createForms();
  struct Default {
    TCheckBox* box;
    bool on;
  };
  // The state each box must have when nothing is stored for it. The box text is printed on
  // failure, because the loop would not otherwise tell which one differs.
  const Default defaults[] = {
      {SettingsForm->MainCheckBox, true},        {SettingsForm->WindowCheckBox, true},
      {SettingsForm->SoundCheckBox, false},      {SettingsForm->ShowClockCheckBox, true},
      {SettingsForm->AutoLaunchCheckBox, false}, {SettingsForm->NewWindowCheckBox, true},
      {SettingsForm->HomeCheckBox, false},       {SettingsForm->MaximizeCheckBox, false},
      {SettingsForm->LogCheckBox, true},         {SettingsForm->TabsCheckBox, false},
      {SettingsForm->SaveURLCheckBox, true},     {SettingsForm->AutoCompleteCheckBox, false},
      {SettingsForm->AutoDropCheckBox, false},   {SettingsForm->DocInfoCheckBox, true},
      {SettingsForm->ShowMessagesCheckBox, true}, {SettingsForm->ConfirmationCheckBox, true},
  };
  for (const auto& d : defaults)
    EXPECT_EQ(d.box->Checked(), d.on) << d.box->text().toStdString();
  EXPECT_TRUE(SettingsForm->HistoryListView->GridLines());
  EXPECT_TRUE(SettingsForm->LogListView->GridLines());
  EXPECT_TRUE(FavouritesForm->FavouritesListView->GridLines());
  EXPECT_TRUE(FavouritesForm->FavGrid->Checked()) << "the first activation aligns the box with its list";
  EXPECT_EQ(SettingsForm->PageControl1->style(), TPageControl::Style::FlatButtons);
  EXPECT_TRUE(MainForm->ClockTimer->Enabled());
  EXPECT_EQ(ProgramFolder, currentProgramFolder());
  EXPECT_EQ(MainForm->EnginesComboBox->count(), 0);
  EXPECT_EQ(MainForm->FavoritesComboBox->count(), 0);
}

TEST_F(Activation, StoredValuesReachTheirControlsWithTheirSideEffects) {
  writeSetup([](TRegistry& r) {
    r.WriteBool("Sound", true);
    // Written as a number although the box is a yes or no option: 0 must read as off, just as 2
    // below must read as on.
    r.WriteInteger("NewWin", 0);
    r.WriteInteger("Maximize", 2); // any non-zero number is on
    r.WriteBool("Clock", false);
    r.WriteBool("Tabs", true);
    r.WriteBool("HistoryGrid", false);
    r.WriteBool("LogBookGrid", false);
    r.WriteBool("FavoritesGrid", false);
    r.WriteString("MailProg", "mutt -s hello");
    r.WriteString("ChatProg", "/usr/bin/irssi");
  });
  writeSetup([](TRegistry& r) { r.WriteString("Yahoo", "http://127.0.0.1/?q="); r.WriteString("Alta", "x"); },
             keys::Engines);
  // A favourite is a subkey of its own that holds a url value, while the engines above are plain
  // values side by side in one key. Each list is filled with names: value names for engines, key
  // names for favourites.
  writeSetup([](TRegistry& r) { r.WriteString("url", "http://127.0.0.1/"); }, keys::Favourites + "\\Home page");
  createForms();
  MainForm->StatusBar->setPanelText(0, "tick");
  // A second activation: the clock switched off empties its panel.
  platform::Application().setFocusedFormSilently(nullptr);
  // The focused form was cleared just before, so the main window becomes active anew and loads the
  // options again.
  platform::Application().activateForm(MainForm);
  EXPECT_TRUE(SettingsForm->SoundCheckBox->Checked());
  EXPECT_FALSE(SettingsForm->NewWindowCheckBox->Checked());
  EXPECT_TRUE(SettingsForm->MaximizeCheckBox->Checked());
  EXPECT_FALSE(SettingsForm->ShowClockCheckBox->Checked());
  EXPECT_FALSE(MainForm->ClockTimer->Enabled());
  EXPECT_EQ(SettingsForm->PageControl1->style(), TPageControl::Style::Tabs);
  EXPECT_FALSE(SettingsForm->HistoryListView->GridLines());
  EXPECT_FALSE(SettingsForm->HistGrid->Checked());
  EXPECT_FALSE(SettingsForm->LogGrid->Checked());
  EXPECT_FALSE(FavouritesForm->FavouritesListView->GridLines());
  EXPECT_FALSE(FavouritesForm->FavGrid->Checked());
  EXPECT_EQ(SettingsForm->MailProg->text(), "mutt -s hello");
  EXPECT_EQ(SettingsForm->chatProg->text(), "/usr/bin/irssi");
  EXPECT_EQ(MainForm->EnginesComboBox->Items(), (QStringList{"Yahoo", "Alta"}));
  // The two lists start differently: the first engine is selected, while no favourite is, shown by
  // the index -1.
  EXPECT_EQ(MainForm->EnginesComboBox->currentIndex(), 0);
  EXPECT_EQ(MainForm->FavoritesComboBox->Items(), QStringList{"Home page"});
  EXPECT_EQ(MainForm->FavoritesComboBox->currentIndex(), -1);
}

TEST_F(Activation, AStoredClockOffStopsTheClockThatRanDuringTheSplash) {
  writeSetup([](TRegistry& r) { r.WriteBool("Clock", false); });
  // With false the stored options have not been loaded yet, so the clock still runs although the
  // store says off.
  createForms(false);
  EXPECT_TRUE(MainForm->ClockTimer->Enabled());
  MainForm->ClockTimerTimer();
  EXPECT_FALSE(MainForm->StatusBar->panelText(0).isEmpty());
  // Stopped so that the splash sequence cannot show the window by itself. The Show call below is
  // then what brings the activation.
  MainForm->ShowIntroFormTimer->setEnabled(false);
  MainForm->Show();
  EXPECT_FALSE(MainForm->ClockTimer->Enabled());
  EXPECT_TRUE(MainForm->StatusBar->panelText(0).isEmpty());
}

TEST_F(Activation, CancelledChangeStaysUntilTheNextActivation) {
  writeSetup([](TRegistry& r) { r.WriteBool("Sound", true); });
  createForms();
  SettingsForm->SoundCheckBox->setChecked(false); // the user unticks and cancels
  EXPECT_FALSE(SettingsForm->SoundCheckBox->Checked());
  // Focus is moved to the settings form without its activation handling, so that going back to the
  // main window is a real change of form.
  platform::Application().setFocusedFormSilently(SettingsForm);
  platform::Application().activateForm(MainForm);
  EXPECT_TRUE(SettingsForm->SoundCheckBox->Checked());
}

TEST_F(Activation, WrongTypedValueStopsLoadingAtThatValue) {
  // The options are read one after another: MinSize1 is applied, Sound raises the error, and what
  // comes after it keeps its default. Clock is therefore stored as off while its box stays ticked.
  writeSetup([](TRegistry& r) {
    r.WriteBool("MinSize1", false);
    r.WriteString("Sound", "on");   // the wrong type
    r.WriteBool("Clock", false);     // after it: not loaded
    r.WriteBool("Tabs", true);
  });
  // With one engine stored, a refill would leave one entry in the list, so a count of 0 shows that
  // the step was not reached.
  writeSetup([](TRegistry& r) { r.WriteString("Engine", "x"); }, keys::Engines);
  createForms();
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors().front(), "Invalid data type for 'Sound'");
  EXPECT_EQ(messages.shown.front().caption, "Tarvolini");
  EXPECT_FALSE(SettingsForm->MainCheckBox->Checked()) << "loaded before the error";
  EXPECT_TRUE(SettingsForm->ShowClockCheckBox->Checked()) << "not loaded after it";
  EXPECT_EQ(SettingsForm->PageControl1->style(), TPageControl::Style::Tabs) << "no flat style step";
  EXPECT_EQ(MainForm->EnginesComboBox->count(), 0) << "no refill";
}

TEST_F(Activation, ClosingAModalDialogDoesNotActivateTheMainWindow) {
  writeSetup([](TRegistry& r) { r.WriteBool("Sound", true); });
  createForms();
  // No wait here: the window system's own activation of the main window arrives while the
  // dialog is up, and a window behind a modal dialog is not activated.
  SettingsForm->SoundCheckBox->setChecked(false);
  // Started before ShowModal, which does not return until the dialog is closed. The timer fires
  // inside the dialog's own event loop and presses the button there.
  QTimer::singleShot(100, [] { SettingsForm->BitBtn3->click(); });
  SettingsForm->ShowModal();
  // Gives a late activation time to arrive. It would load Sound from the store and tick the box
  // again, which the next check would notice.
  testsupport::processFor(100);
  EXPECT_FALSE(SettingsForm->SoundCheckBox->Checked());
}

TEST_F(MainWindow, AShortAndLongHintGivesTheToolTipAndTheStatusText) {
  createForms();
  QToolButton* save = nullptr;
  // The button can sit on any of the tool bars. A bar without this action gives null, and so does
  // a widget that is no tool button, so save is set only from a real match.
  for (QToolBar* bar : MainForm->findChildren<QToolBar*>())
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(MainForm->FileSave1)))
      save = b;
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->toolTip(), "Save");
  EXPECT_EQ(MainForm->FileSave1->statusTip(), "Save current file");
}
