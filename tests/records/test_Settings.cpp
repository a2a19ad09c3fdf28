// The settings dialog's frame: writing the options, Cancel, the clock and page-style boxes,
// the browse buttons and the modal run.
#include "support/AppFixture.h"
#include "platform/Registry.h"
#include "shell/CHILDWIN.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace platform;
using testsupport::AppFixture;

namespace {
// GetValueNames() is compared with the whole list, so a missing, extra, renamed or moved value
// fails the test. The first 18 names hold integers and the last two hold strings, and the type
// check relies on that split through mid(0, 18). A new integer option therefore belongs before
// MailProg, and the 18 has to grow with it.
const QStringList kOptionOrder = {"MinSize1", "MinSize2", "Sound",      "Clock",       "BrowserLaunch",
                                  "NewWin",   "GoHome",   "Maximize",   "Log",         "Tabs",
                                  "Save URL", "AutoComp", "AutoDrop",   "HistoryGrid", "LogBookGrid",
                                  "DocInfo",  "Silence",  "Confirm",    "MailProg",    "ChatProg"};

// Runs the dialog modally; `whileShown` acts inside the modal run, then Cancel ends it if
// the dialog is still showing.
int runModal(const std::function<void()>& whileShown) {
  // The zero timer is queued before ShowModal() and fires once the dialog's own event loop runs.
  // ShowModal() blocks until the dialog ends, so callers can capture their locals by reference and
  // read the results afterwards.
  QTimer::singleShot(0, SettingsForm, [whileShown] {
    whileShown();
    // A callback may have closed the dialog itself. Its own result must then survive: close() has
    // to come back as mrCancel, while the Cancel button would set 1.
    if (SettingsForm->isShowingModal() && SettingsForm->isVisible())
      SettingsForm->BitBtn3->click();
  });
  return SettingsForm->ShowModal();
}

class SettingsTest : public AppFixture {
protected:
  // Activating the main window reloads the stored options into the check boxes. If a late
  // activation arrived in the middle of a test, it would overwrite the states the test had just
  // set, so it is waited for here.
  void SetUp() override {
    createForms();
    testsupport::processFor(200); // the window system's own activation of the main window
  }
};
} // namespace

TEST_F(SettingsTest, OkRewritesAllTwentyValuesInOrderAndCreatesSetup) {
  {
    TRegistry reg;
    // The key is removed first, so that finding it after the click proves that OK created it. The
    // second OpenKey passes false and therefore cannot create it either.
    reg.DeleteKey(keys::Setup);
    ASSERT_FALSE(reg.KeyExists(keys::Setup));
  }
  SettingsForm->BitBtn1Click();
  EXPECT_EQ(SettingsForm->ModalResult(), 1);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
  EXPECT_EQ(reg.GetValueNames(), kOptionOrder);
  for (const QString& name : kOptionOrder.mid(0, 18))
    EXPECT_EQ(reg.GetDataType(name), TRegDataType::rdInteger) << name.toStdString();
  EXPECT_EQ(reg.GetDataType("MailProg"), TRegDataType::rdString);
  EXPECT_EQ(reg.GetDataType("ChatProg"), TRegDataType::rdString);
  EXPECT_TRUE(SettingsForm->MailProg->text().isEmpty());
  // An empty program name is still written, as a string value of length zero. The name list above
  // would be two entries short if empty edits were skipped.
  EXPECT_EQ(reg.ReadString("MailProg"), "");
}

TEST_F(SettingsTest, OkWritesEachControlsCurrentState) {
  struct Case {
    const char* value;
    std::function<void(bool)> set;
  };
  TSettingsForm* f = SettingsForm;
  const Case cases[] = {
      {"MinSize1", [f](bool on) { f->MainCheckBox->setChecked(on); }},
      {"MinSize2", [f](bool on) { f->WindowCheckBox->setChecked(on); }},
      {"Sound", [f](bool on) { f->SoundCheckBox->setChecked(on); }},
      {"Clock", [f](bool on) { f->ShowClockCheckBox->setChecked(on); }},
      {"BrowserLaunch", [f](bool on) { f->AutoLaunchCheckBox->setChecked(on); }},
      {"NewWin", [f](bool on) { f->NewWindowCheckBox->setChecked(on); }},
      {"GoHome", [f](bool on) { f->HomeCheckBox->setChecked(on); }},
      {"Maximize", [f](bool on) { f->MaximizeCheckBox->setChecked(on); }},
      {"Log", [f](bool on) { f->LogCheckBox->setChecked(on); }},
      {"Tabs", [f](bool on) { f->TabsCheckBox->setChecked(on); }},
      {"Save URL", [f](bool on) { f->SaveURLCheckBox->setChecked(on); }},
      {"AutoComp", [f](bool on) { f->AutoCompleteCheckBox->setChecked(on); }},
      {"AutoDrop", [f](bool on) { f->AutoDropCheckBox->setChecked(on); }},
      // The grid values come from the lists, not from their boxes.
      {"HistoryGrid", [f](bool on) { f->HistGrid->setChecked(true); f->HistoryListView->setGridLines(on); }},
      {"LogBookGrid", [f](bool on) { f->LogGrid->setChecked(true); f->LogListView->setGridLines(on); }},
      {"DocInfo", [f](bool on) { f->DocInfoCheckBox->setChecked(on); }},
      {"Silence", [f](bool on) { f->ShowMessagesCheckBox->setChecked(on); }},
      {"Confirm", [f](bool on) { f->ConfirmationCheckBox->setChecked(on); }},
  };
  // Both passes write over the same key, so the second also shows that old values are replaced. In
  // the grid rows the box stays ticked in both passes while the list's own flag follows `on`. In
  // the false pass the box says 1 and the list says 0, and 0 must be stored.
  for (bool on : {false, true}) {
    for (const Case& c : cases)
      c.set(on);
    // The quotes and blanks inside the command must come back from the registry unchanged.
    f->MailProg->setText(on ? "mailer --to \"a b\"" : "");
    f->chatProg->setText(on ? "/usr/bin/chat" : "");
    f->BitBtn1Click();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
    for (const Case& c : cases)
      EXPECT_EQ(reg.ReadInteger(c.value), on ? 1 : 0) << c.value << " on=" << on;
    EXPECT_EQ(reg.ReadString("MailProg"), on ? "mailer --to \"a b\"" : "");
    EXPECT_EQ(reg.ReadString("ChatProg"), on ? "/usr/bin/chat" : "");
  }
}

TEST_F(SettingsTest, CancelWritesNothingAndKeepsTheEdits) {
  // OK first stores a baseline with the sound off and no mail program. The values read after
  // Cancel can then be told apart from the edits made in between.
  SettingsForm->BitBtn1Click();
  SettingsForm->SoundCheckBox->setChecked(true);
  SettingsForm->MailProg->setText("unconfirmed");
  SettingsForm->BitBtn3Click();
  // Cancel sets the same modal result as OK, so a caller of ShowModal() cannot tell the two apart
  // by it. The difference lies in what was stored.
  EXPECT_EQ(SettingsForm->ModalResult(), 1);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
  EXPECT_EQ(reg.ReadInteger("Sound"), 0);
  EXPECT_EQ(reg.ReadString("MailProg"), "");
  EXPECT_TRUE(SettingsForm->SoundCheckBox->Checked());
  EXPECT_EQ(SettingsForm->MailProg->text(), "unconfirmed");
}

TEST_F(SettingsTest, ModalRunEndsWithOneFromBothButtonsAndCancelFromTheCloseBox) {
  EXPECT_EQ(runModal([] { SettingsForm->BitBtn1->click(); }), 1);
  EXPECT_EQ(runModal([] { SettingsForm->BitBtn3->click(); }), 1);
  EXPECT_EQ(runModal([] { SettingsForm->close(); }), mrCancel);
  bool stillShowing = false;
  runModal([&] {
    // The key goes straight to the form, and the 50 ms let a queued close take effect before the
    // state is read. The dialog is still open at that point, so runModal() ends it with Cancel.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(SettingsForm, &esc);
    testsupport::processFor(50);
    stillShowing = SettingsForm->isShowingModal();
  });
  EXPECT_TRUE(stillShowing) << "Escape does nothing";
}

TEST_F(SettingsTest, TheReturnThatClosesTheDialogIsNotReleasedIntoTheAddressBox) {
  MainForm->NewBrowserWindow();
  TMDIChild* child = MainForm->ActiveMDIChild();
  ASSERT_NE(child, nullptr);
  QLineEdit* box = child->URLBox->lineEdit();
  child->URLBox->setEditText("http://127.0.0.1:9/");
  // Go adds the address to the box's list even though nothing answers at that port. The entry
  // count therefore shows whether Go ran, without waiting for a load.
  const int listed = child->URLBox->count();
  bool closed = false;
  runModal([&] {
    // Focus can be given to a check box only in an active window, so the activation is awaited
    // before the key is sent.
    testsupport::waitFor([] { return QApplication::activeWindow() == SettingsForm; }, 2000);
    SettingsForm->SoundCheckBox->setFocus();
    // Only the press is sent, because the dialog closes on the press and the release arrives later
    // in another window.
    QTest::keyPress(SettingsForm->SoundCheckBox, Qt::Key_Return);
    closed = SettingsForm->ModalResult() == 1;
  });
  ASSERT_TRUE(closed);
  // The window system sends the release to the control that has the focus by then.
  QTest::keyRelease(box, Qt::Key_Return);
  EXPECT_EQ(child->URLBox->count(), listed) << "no Go";
  // This is the counterpart of the lone release: a press and a release that both happen in the box
  // do run Go and add exactly one entry.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(child->URLBox->count(), listed + 1) << "the next Return goes";
}

TEST_F(SettingsTest, ClearingTheClockEmptiesItsPanelAtOnceUntilTheNextActivation) {
  SettingsForm->BitBtn1Click(); // Clock stored on
  MainForm->StatusBar->setPanelText(0, "12:00");
  bool panelEmpty = false, timerOff = false;
  runModal([&] {
    // The box's change handler acts on the main window at once, without OK. Both effects are
    // recorded inside the modal run, so the Cancel that follows cannot be their cause.
    SettingsForm->ShowClockCheckBox->setChecked(false);
    panelEmpty = MainForm->StatusBar->panelText(0).isEmpty();
    timerOff = !MainForm->ClockTimer->Enabled();
  });
  EXPECT_TRUE(panelEmpty);
  EXPECT_TRUE(timerOff);
  EXPECT_FALSE(SettingsForm->ShowClockCheckBox->Checked()) << "Cancel restores nothing";
  EXPECT_FALSE(MainForm->ClockTimer->Enabled());

  // The stored Clock value is still 1 from the OK at the top, because Cancel wrote nothing.
  // Activation reads it again, which ticks the box and restarts the timer.
  MainForm->runActivate(); // the next activation puts the stored values back
  EXPECT_TRUE(SettingsForm->ShowClockCheckBox->Checked());
  EXPECT_TRUE(MainForm->ClockTimer->Enabled());
}

TEST_F(SettingsTest, DocumentInfoBoxSharesTheHandlerButLeavesTheClockAsTheClockBoxHasIt) {
  for (bool clock : {true, false}) {
    SettingsForm->ShowClockCheckBox->setChecked(clock);
    MainForm->StatusBar->setPanelText(0, clock ? "12:00" : "");
    // Setting a check box to the state it already has raises no change, so the box is inverted to
    // make sure the shared handler runs. The panel text was set by hand just before, so a handler
    // that cleared or rewrote it would be noticed.
    SettingsForm->DocInfoCheckBox->setChecked(!SettingsForm->DocInfoCheckBox->Checked());
    EXPECT_EQ(MainForm->ClockTimer->Enabled(), clock);
    EXPECT_EQ(MainForm->StatusBar->panelText(0), clock ? "12:00" : "");
  }
}

TEST_F(SettingsTest, TabsBoxSwitchesThePageStyleWhileTheDialogIsOpen) {
  TPageControl::Style cleared{}, ticked{};
  runModal([&] {
    // Ticking first guarantees that the following setChecked(false) is a real change and reaches
    // the handler, whatever state the box started in.
    SettingsForm->TabsCheckBox->setChecked(true);
    SettingsForm->TabsCheckBox->setChecked(false);
    cleared = SettingsForm->PageControl1->style();
    SettingsForm->TabsCheckBox->setChecked(true);
    ticked = SettingsForm->PageControl1->style();
  });
  EXPECT_EQ(cleared, TPageControl::Style::FlatButtons);
  EXPECT_EQ(ticked, TPageControl::Style::Tabs);
}

TEST_F(SettingsTest, BrowseButtonsFillTheirEditOnlyWhenAFileIsChosen) {
  struct Case {
    QToolButton* button;
    QLineEdit* edit;
    const char* title;
  };
  const Case cases[] = {{SettingsForm->SearchProg, SettingsForm->chatProg, "Locate your favorite Chat program..."},
                        {SettingsForm->SearchMailer, SettingsForm->MailProg, "Locate your favorite Mail program..."}};
  for (const Case& c : cases) {
    QString asked;
    QString answer = "/opt/progs/picked.exe";
    // The hook takes the place of the file dialog, and an empty answer means it was cancelled. It
    // refers to locals of this loop pass, so it is replaced in the next pass and removed after the
    // loop.
    SettingsForm->OpenDialogHook = [&](const QString& title) {
      asked = title;
      return answer;
    };
    c.edit->setText("before");
    c.button->click();
    EXPECT_EQ(asked, c.title);
    EXPECT_EQ(c.edit->text(), "/opt/progs/picked.exe");
    answer.clear(); // cancelled
    c.button->click();
    EXPECT_EQ(c.edit->text(), "/opt/progs/picked.exe");
  }
  SettingsForm->OpenDialogHook = {};
  TRegistry reg;
  // The condition is false both when the key does not exist and when it exists without the value.
  // Either state proves that browsing alone stored nothing.
  EXPECT_FALSE(reg.OpenKey(keys::Setup, false) && reg.ValueExists("ChatProg")) << "nothing is stored before OK";
}

TEST_F(SettingsTest, TheBrowseDialogShowsFilterNamesAndProgramsAreTheExecutableFiles) {
  QTemporaryDir dir;
  for (const char* name : {"mutt", "notes.txt", "setup.exe"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Of the three files only "mutt" gets the execute permission. "setup.exe" has a program's name
  // but not the permission, so the first filter must leave it out. The folder stays listed so that
  // the user can still move into it.
  QFile::setPermissions(dir.filePath("mutt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(QDir(dir.path()).mkdir("bin"));
  QFileDialog dialog;
  TSettingsForm::configureProgramDialog(dialog);
  dialog.setDirectory(dir.path());
  auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->itemText(0), "programs");
  EXPECT_EQ(combo->itemText(1), "all files");
  EXPECT_EQ(combo->currentIndex(), 0);
  auto* files = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  QAbstractItemModel* shown = dialog.proxyModel();
  ASSERT_NE(shown, nullptr);
  dialog.show();
  // The file model reads folders in the background, so the rows are polled for up to three
  // seconds. The last names seen are returned, which lets a failure print what was listed. The
  // root index belongs to the file model and has to be mapped into the proxy before its rows can
  // be counted.
  auto listed = [&](int filter, const QStringList& expected) {
    if (combo->currentIndex() != filter) // the user picks the other entry
      QTest::keyClick(combo, filter > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    QStringList names;
    testsupport::waitFor([&] {
      names.clear();
      const QModelIndex root = dialog.proxyModel()->mapFromSource(files->index(dir.path()));
      for (int r = 0; r < shown->rowCount(root); ++r)
        names << shown->index(r, 0, root).data().toString();
      names.sort();
      return names == expected;
    }, 3000);
    return names;
  };
  EXPECT_EQ(listed(0, {"bin", "mutt"}), (QStringList{"bin", "mutt"}));
  EXPECT_EQ(listed(1, {"bin", "mutt", "notes.txt", "setup.exe"}), (QStringList{"bin", "mutt", "notes.txt", "setup.exe"}));
  // Going back to the first filter checks that rows which had become visible are hidden again.
  EXPECT_EQ(listed(0, {"bin", "mutt"}), (QStringList{"bin", "mutt"}));
}

TEST_F(SettingsTest, PagesInTheirOrderWithTheirCaptions) {
  ASSERT_EQ(SettingsForm->PageControl1->count(), 3);
  EXPECT_EQ(SettingsForm->PageControl1->widget(0), SettingsForm->TabSheet1);
  // The page order does not follow the sheet names: TabSheet3 is at index 1 and TabSheet2 at index
  // 2. Code that selects a page by number, such as the grid test below, depends on this order.
  EXPECT_EQ(SettingsForm->PageControl1->widget(1), SettingsForm->TabSheet3);
  EXPECT_EQ(SettingsForm->PageControl1->widget(2), SettingsForm->TabSheet2);
  EXPECT_EQ(SettingsForm->PageControl1->tabText(1), "History");
  EXPECT_EQ(SettingsForm->PageControl1->tabText(2), "Log book");
}

namespace {
// The share of a row's pixels, as the list shows them, in the selection colour (the style
// may shade it a little).
double selectionShare(const QImage& shot, const QRect& row, const QPalette& palette) {
  // The differences of the three channels are added up and may reach 40. A pixel that is off by
  // 10, 10 and 20 still counts, and one more step does not.
  const auto near = [](QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= 40;
  };
  int hits = 0, all = 0;
  // The last pixel line of the row is left out because the grid line is drawn there. The width is
  // capped at the image, since an item's rectangle can reach past the visible part. A row with no
  // pixels gives 0 instead of a division by zero.
  for (int y = row.top(); y < row.bottom(); ++y)
    for (int x = row.left(); x <= row.right() && x < shot.width(); ++x, ++all)
      hits += near(shot.pixel(x, y), palette.color(QPalette::Active, QPalette::Highlight)) ||
              near(shot.pixel(x, y), palette.color(QPalette::Inactive, QPalette::Highlight));
  return all ? double(hits) / all : 0;
}
} // namespace

TEST_F(SettingsTest, GridListsShowTheSelectedRowInTheSelectionColour) {
  for (const char* site : {"First", "Second"})
    testsupport::writeKey(keys::URL + "\\" + site, [](TRegistry& r) { r.WriteString("URL", "http://127.0.0.1/"); });
  for (const char* day : {"01 02 2030", "01 03 2030"})
    testsupport::writeKey(keys::Log + "\\" + day, [](TRegistry& r) { r.WriteTime("Start", 0.25); });
  for (const char* site : {"one", "two"})
    testsupport::writeKey(keys::Favourites + "\\" + site, [](TRegistry& r) { r.WriteInteger("visit", 1); });
  struct Case {
    const char* list;
    TForm* form;
    TListView* view;
    TCheckBox* gridBox;
    std::function<void()> close;
    // Index of the page to show before the dialog opens; -1 marks the favourites form, whose list
    // is not on that page control.
    int page;
  };
  const Case cases[] = {
      {"History", SettingsForm, SettingsForm->HistoryListView, SettingsForm->HistGrid,
       [] { SettingsForm->BitBtn3->click(); }, 1},
      {"Log book", SettingsForm, SettingsForm->LogListView, SettingsForm->LogGrid,
       [] { SettingsForm->BitBtn3->click(); }, 2},
      {"Favourites", FavouritesForm, FavouritesForm->FavouritesListView, FavouritesForm->FavGrid,
       [] { FavouritesForm->BitBtn4->click(); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    if (c.page >= 0)
      SettingsForm->PageControl1->setActivePageIndex(c.page);
    const auto check = [&] {
      TListView* lv = c.view;
      ASSERT_EQ(lv->topLevelItemCount(), 2);
      for (bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid on" : "grid off");
        // The click lands near the left edge, on the box's indicator, and goes through the same
        // path as a user's click. It is skipped when the box already has the wanted state, because
        // it would toggle it away.
        if (c.gridBox->Checked() != grid)
          QTest::mouseClick(c.gridBox, Qt::LeftButton, {}, QPoint(6, c.gridBox->height() / 2));
        ASSERT_EQ(lv->GridLines(), grid);
        QTreeWidgetItem* item = lv->topLevelItem(1);
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(item).center());
        ASSERT_TRUE(item->isSelected());
        testsupport::processFor(50);
        const QImage shot = lv->viewport()->grab().toImage();
        EXPECT_GT(selectionShare(shot, lv->visualItemRect(item), lv->palette()), 0.6);
        // The unselected row above: its bottom edge is a grid line exactly while the grid is on.
        const QRect above = lv->visualItemRect(lv->topLevelItem(0));
        const QRgb base = lv->palette().color(QPalette::Base).rgb();
        const QPoint edge(above.left() + 3, above.bottom());
        EXPECT_EQ(shot.pixel(edge) != base, grid);
      }
    };
    // A failed ASSERT inside check() returns from that lambda alone, so the close still runs and
    // ShowModal() comes back.
    QTimer::singleShot(0, c.form, [&] {
      check();
      c.close();
    });
    c.form->ShowModal();
  }
}

TEST_F(SettingsTest, ReturnPressesOkUnlessAnotherButtonHasTheFocusAndEscapeDoesNothing) {
  TSettingsForm* f = SettingsForm;
  struct Case {
    const char* name;
    QWidget* focus;
    Qt::Key key;
    bool closes;
    bool writes; // Ok ran
  };
  const Case cases[] = {
      {"check box, Return", f->SoundCheckBox, Qt::Key_Return, true, true},
      {"program edit, Return", f->MailProg, Qt::Key_Return, true, true},
      {"program edit, keypad Enter", f->chatProg, Qt::Key_Enter, true, true},
      {"Cancel focused, Return", f->BitBtn3, Qt::Key_Return, true, false},
      {"check box, Escape", f->SoundCheckBox, Qt::Key_Escape, false, false},
      {"program edit, Escape", f->MailProg, Qt::Key_Escape, false, false},
  };
  for (const Case& c : cases) {
    {
      TRegistry reg;
      // The key is removed before each case, so a stored "Sound" value afterwards can only come
      // from an OK in that same case.
      reg.DeleteKey(keys::Setup);
    }
    f->MailProg->clear();
    // Each showing starts from the frame, as when the user opens the dialog from the menu.
    MainForm->activateWindow();
    testsupport::waitFor([] { return QApplication::activeWindow() == MainForm; }, 2000);
    bool focused = false, open = false;
    const int result = runModal([&] {
      testsupport::waitFor([&] { return QApplication::activeWindow() == f; }, 2000);
      c.focus->setFocus();
      focused = QApplication::focusWidget() == c.focus;
      if (auto* edit = qobject_cast<QLineEdit*>(c.focus)) {
        QTest::keyClicks(edit, "mutt -s");
      }
      QTest::keyClick(QApplication::focusWidget(), c.key);
      testsupport::processFor(50);
      open = f->ModalResult() == 0; // the modal run ends once this returns
    });
    ASSERT_TRUE(focused) << c.name;
    EXPECT_EQ(open, !c.closes) << c.name;
    // The result is 1 in all six cases and decides nothing by itself. After Escape the dialog is
    // still open and runModal() presses Cancel, which also yields 1. The `open` flag and the
    // registry tell the cases apart.
    EXPECT_EQ(result, 1) << c.name;
    TRegistry reg;
    EXPECT_EQ(reg.OpenKey(keys::Setup, false) && reg.ValueExists("Sound"), c.writes) << c.name;
    if (c.writes && c.focus == f->MailProg) {
      EXPECT_EQ(reg.ReadString("MailProg"), "mutt -s") << c.name;
    }
  }
}

