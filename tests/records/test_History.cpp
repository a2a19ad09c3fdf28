// The settings dialog's History page: loading, sorting, erasing, cleaning, visiting and
// copying to the favourites.
#include "support/AppFixture.h"
#include "support/LocalHttpServer.h"
#include "support/PlainTextChecks.h"
#include "platform/DateTime.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/WebBrowser.h"
#include "shell/CHILDWIN.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <optional>
#include <sqlite3.h>

using namespace platform;
using testsupport::AppFixture;

namespace {
inline TDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) { return testsupport::dateTime(y, m, d, hh, mm, ss); }

// An empty optional leaves its value out of the key, which is how the tests store an entry without
// a date or address. The title is one literal key name, so a backslash in it does not start a
// subkey. A failed ASSERT here ends only this helper, not the calling test.
void storeVisit(const QString& title, std::optional<TDateTime> when, std::optional<QString> url) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::URL, title, true));
  if (when)
    reg.WriteDateTime("DateTime", *when);
  if (url)
    reg.WriteString("URL", *url);
}

// From now on the store refuses to delete any key named `name`.
void refuseDeleting(const QString& storeFile, const QString& name) {
  // The store lets go of the file before a second connection changes its schema. The tests use the
  // store again straight after this call without opening it themselves.
  RegistryStore::close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storeFile.toUtf8().constData(), &db), SQLITE_OK);
  // The counter outlives the call, so a second call on the same file creates refuse2 instead of
  // clashing with refuse1.
  static int n = 0;
  // The trigger looks at the key's name alone, not at its parent, and RAISE(ABORT) makes the whole
  // DELETE statement fail. The name goes into the SQL text as it is, so pass names without a
  // single quote.
  const QByteArray sql = QStringLiteral("CREATE TRIGGER refuse%1 BEFORE DELETE ON keys WHEN old.name = '%2'"
                                        " BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                             .arg(++n)
                             .arg(name)
                             .toUtf8();
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The last argument is false so that asking does not create the key, which would make the answer
// true from then on.
bool visitStored(const QString& title) {
  TRegistry reg;
  return reg.OpenKeyLiteral(keys::URL, title, false);
}

QStringList column(int c) {
  QStringList texts;
  for (int i = 0; i < SettingsForm->HistoryListView->topLevelItemCount(); ++i)
    texts << SettingsForm->HistoryListView->topLevelItem(i)->text(c);
  return texts;
}

// Gives the first row with this caption, or null when there is none. Captions compare with case,
// so "Apple" and "apple" are different rows.
QTreeWidgetItem* row(const QString& caption) {
  for (int i = 0; i < SettingsForm->HistoryListView->topLevelItemCount(); ++i)
    if (SettingsForm->HistoryListView->topLevelItem(i)->text(0) == caption)
      return SettingsForm->HistoryListView->topLevelItem(i);
  return nullptr;
}

// Replaces the selection rather than adding to it, so an empty list just clears it. Each caption
// must be in the list, because the result of row() is used without a null check.
void select(std::initializer_list<const char*> captions) {
  SettingsForm->HistoryListView->clearSelection();
  for (const char* c : captions)
    row(c)->setSelected(true);
}

// The event is handled before sendEvent returns, so a test can read the hint on the next line. The
// real pointer does not move.
void mouseMoveOver(QWidget* w) {
  const QPointF p(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent ev(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &ev);
}

class HistoryTest : public AppFixture {
protected:
  void SetUp() override {
    createForms();
    testsupport::processFor(200); // the window system's own activation of the main window
    SettingsForm->ShowClockCheckBox->setChecked(false); // the clock would change the date pattern
    setShortDateFormat("mm dd yyyy");
  }
  // Sets the pattern anew before each load, because the date texts are made while loading. Tests
  // that need another pattern set it and call LoadHistory themselves.
  void load() {
    setShortDateFormat("mm dd yyyy");
    LoadHistory();
  }
  // Keeps only the information boxes, in the order shown. Questions and errors are left out, so an
  // empty result means no success message, not that nothing was shown.
  std::vector<QString> informations() const {
    std::vector<QString> t;
    for (const auto& m : messages.shown)
      if (m.kind == MsgKind::Information)
        t.push_back(m.text);
    return t;
  }
};
} // namespace

TEST_F(HistoryTest, LoadShowsEachEntryInRegistryOrder) {
  const TDateTime when = at(2026, 5, 14, 15, 20, 7);
  storeVisit("Page Two", when, "http://127.0.0.1:9/two");
  storeVisit("a\\b title", at(2026, 1, 2), "http://127.0.0.1:9/ab");
  storeVisit("No date", std::nullopt, "http://127.0.0.1:9/nodate");
  storeVisit("No address", at(2025, 12, 31, 8, 0, 0), std::nullopt);
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::URL, false));
    reg.WriteString("loose value", "http://127.0.0.1:9/loose"); // not a subkey: not listed
  }
  load();
  EXPECT_EQ(column(0), (QStringList{"a\\b title", "No address", "No date", "Page Two"}));
  // A time of midnight shows the date alone, as for 01 02 2026. An entry without a date shows day
  // zero of TDateTime, 12 30 1899, and one without an address gets an empty cell. The rows follow
  // the key names without regard to case, not the order of storing.
  EXPECT_EQ(column(1), (QStringList{"01 02 2026", "12 31 2025 " + TimeToStr(at(2025, 12, 31, 8, 0, 0)),
                                    "12 30 1899", "05 14 2026 " + TimeToStr(when)}));
  EXPECT_EQ(column(2), (QStringList{"http://127.0.0.1:9/ab", "", "http://127.0.0.1:9/nodate",
                                    "http://127.0.0.1:9/two"}));
}

TEST_F(HistoryTest, RecordingOffLoadsAnEmptyListUntilItIsOnAndThePageShownAnew) {
  storeVisit("Page One", at(2026, 5, 14), "http://127.0.0.1:9/one");
  SettingsForm->SaveURLCheckBox->setChecked(false);
  SettingsForm->PageControl1->setActivePageIndex(1);
  // -1 can't be a row count, so it tells a callback that did not run from a list that was empty.
  int whileOff = -1, afterTurningBack = -1;
  // ShowModal blocks until the dialog ends, so the steps are queued beforehand and run inside its
  // event loop. The closing click at the end is what lets ShowModal return. The captured locals
  // outlive the callback for the same reason.
  QTimer::singleShot(0, SettingsForm, [&] {
    whileOff = SettingsForm->HistoryListView->topLevelItemCount();
    SettingsForm->SaveURLCheckBox->setChecked(true);
    // The page has to go out of view and come back, since it is the page being shown that fills
    // the list.
    SettingsForm->PageControl1->setActivePageIndex(0);
    SettingsForm->PageControl1->setActivePageIndex(1);
    afterTurningBack = SettingsForm->HistoryListView->topLevelItemCount();
    SettingsForm->BitBtn3->click();
  });
  SettingsForm->ShowModal();
  EXPECT_EQ(whileOff, 0);
  EXPECT_EQ(afterTurningBack, 1);
}

TEST_F(HistoryTest, OpeningTheDialogOnAPageLoadsOnlyThatPage) {
  storeVisit("Page One", at(2026, 5, 14), "http://127.0.0.1:9/one");
  struct Case {
    int page;
    int rows;
  };
  // The list is emptied before each opening, so the rows seen come from that opening alone. Page 1
  // is the only one expected to fill it.
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{1, 1}}) {
    SettingsForm->HistoryListView->clear();
    SettingsForm->PageControl1->setActivePageIndex(c.page);
    int seen = -1;
    QTimer::singleShot(0, SettingsForm, [&] {
      seen = SettingsForm->HistoryListView->topLevelItemCount();
      SettingsForm->BitBtn3->click();
    });
    SettingsForm->ShowModal();
    EXPECT_EQ(seen, c.rows) << "page " << c.page;
  }
}

TEST_F(HistoryTest, AnUndecodableDateShowsTheErrorAndKeepsTheRowsBeforeIt) {
  storeVisit("a first", at(2026, 5, 14), "http://127.0.0.1:9/a");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::URL, "b broken", true));
    // A text stands where a date is expected. Keys are read in name order, so this entry falls
    // between a good one before it and a good one after it.
    reg.WriteString("DateTime", "yesterday");
  }
  storeVisit("c after", at(2026, 5, 14), "http://127.0.0.1:9/c");
  SettingsForm->PageControl1->setActivePageIndex(1);
  QTimer::singleShot(0, SettingsForm, [] { SettingsForm->BitBtn3->click(); });
  SettingsForm->ShowModal();
  // "c after" has a valid date but is missing as well: loading ends at the broken entry instead of
  // skipping it.
  EXPECT_EQ(column(0), QStringList{"a first"});
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'DateTime'");
}

TEST_F(HistoryTest, ADateOutsideTheCalendarShowsNoDateAndIsNotCopiedToTheFavourites) {
  // Both values are finite doubles but lie far beyond any day a calendar can name, one on each
  // side. Such a row must still be listed, with an empty date cell, and must not stop the rows
  // after it.
  storeVisit("far", 1e300, "http://127.0.0.1:9/far");
  storeVisit("past", -1e300, "http://127.0.0.1:9/past");
  storeVisit("today", at(2026, 5, 14), "http://127.0.0.1:9/today");
  load();
  EXPECT_EQ(column(1), (QStringList{"", "", "05 14 2026"}));
  for (const char* site : {"far", "past"}) {
    messages.shown.clear();
    select({site});
    SettingsForm->BitBtn7->click();
    ASSERT_EQ(messages.errors().size(), 1u) << site;
    EXPECT_TRUE(messages.errors()[0].endsWith("' is not a valid date and time.")) << messages.errors()[0].toStdString();
    TRegistry reg;
    // The key itself must be absent, not just its values, so the date has to be refused before the
    // favourite's key is created.
    EXPECT_FALSE(reg.OpenKeyLiteral(keys::Favourites, site, false)) << site << ": nothing written";
  }
}

TEST_F(HistoryTest, HeaderClickSortsAscendingByTheClickedColumnsText) {
  storeVisit("banana", at(2026, 4, 30, 9, 0, 0), "http://127.0.0.1:9/Zeta");
  storeVisit("Apple", at(2026, 5, 1, 9, 0, 0), "http://127.0.0.1:9/alpha");
  storeVisit("apple pie", at(2026, 5, 1), "http://127.0.0.1:9/Beta");
  storeVisit("Cherry", at(2025, 8, 3), "http://127.0.0.1:9/alphabet");
  setShortDateFormat("mmmm dd yyyy"); // the clock's pattern: the dates sort by month name
  // The sort column is shared with the favourites list. Had loading obeyed it, the addresses would
  // have put Cherry second; the rows must come in name order instead.
  SortColumn = 2; // as a click in the favourites list leaves it
  LoadHistory();
  EXPECT_EQ(column(0), (QStringList{"Apple", "apple pie", "banana", "Cherry"})) << "loaded unsorted";
  struct Case {
    int column;
    QStringList captions;
  };
  // Texts compare without regard to case: alpha, alphabet, Beta, Zeta for the addresses. In the
  // date column the year has no say, as the month name comes first, so April 2026 precedes August
  // 2025. The bare "May 01 2026" precedes the same text with a time after it.
  const Case cases[] = {
      {2, {"Apple", "Cherry", "apple pie", "banana"}},
      {0, {"Apple", "apple pie", "banana", "Cherry"}},
      {1, {"banana", "Cherry", "apple pie", "Apple"}}, // April, August, May (the date alone first)
      {1, {"banana", "Cherry", "apple pie", "Apple"}}, // a second click does not reverse
  };
  for (const Case& c : cases) {
    // Emitting the header's signal stands in for a click, so the test needs no header geometry.
    // The new order is read straight afterwards, so the sort has to run within the emit.
    emit SettingsForm->HistoryListView->header()->sectionClicked(c.column);
    EXPECT_EQ(SortColumn, c.column);
    EXPECT_EQ(column(0), c.captions) << "column " << c.column;
  }
}

TEST_F(HistoryTest, SelectAllThenEraseRemovesEveryStoredRowWithOneMessageUnlessConfirmIsTicked) {
  // A ticked box means silence after success. Both settings run through the same steps, so only
  // the message may differ between the passes.
  for (bool confirm : {true, false}) {
    storeVisit("one", at(2026, 5, 14), "http://127.0.0.1:9/1");
    storeVisit("two\\with slash", at(2026, 5, 14), "http://127.0.0.1:9/2");
    storeVisit("two", at(2026, 5, 14), "http://127.0.0.1:9/keep"); // not the literal "two\with slash"
    storeVisit("gone", at(2026, 5, 14), "http://127.0.0.1:9/3");
    load();
    {
      TRegistry reg;
      reg.DeleteKeyLiteral(keys::URL, "gone"); // erased behind the list's back
    }
    select({});
    SettingsForm->ConfirmationCheckBox->setChecked(confirm);
    messages.shown.clear();
    // Everything but "two".
    SettingsForm->BitBtn5->click();
    row("two")->setSelected(false);
    SettingsForm->BitBtn4->click();
    // Two rows were erased and "gone" was not, as its key no longer existed. A row leaves the list
    // only when its key was really deleted.
    EXPECT_EQ(column(0), (QStringList{"gone", "two"}));
    EXPECT_TRUE(row("gone")->isSelected()) << "a row without its key stays, still selected";
    EXPECT_FALSE(visitStored("one"));
    EXPECT_FALSE(visitStored("two\\with slash"));
    EXPECT_TRUE(visitStored("two"));
    EXPECT_EQ(informations(), confirm ? std::vector<QString>{}
                                      : std::vector<QString>{"Ok, History elements have been removed !"});
    {
      // "two" is still stored at this point. Removing the whole history key lets the second pass
      // start from nothing.
      TRegistry reg;
      reg.DeleteKey(keys::URL);
    }
  }
}

TEST_F(HistoryTest, EraseWithNothingSelectedOrNothingFoundShowsNothing) {
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  storeVisit("one", at(2026, 5, 14), "http://127.0.0.1:9/1");
  load();
  // First way to erase nothing: no row is selected. Further down the row is selected but its key
  // has vanished. With the confirmation box cleared, a removal counted by mistake would show up as
  // a message in either case.
  SettingsForm->BitBtn4->click();
  EXPECT_EQ(column(0), QStringList{"one"});
  {
    TRegistry reg;
    reg.DeleteKeyLiteral(keys::URL, "one");
  }
  select({"one"});
  SettingsForm->BitBtn4->click();
  EXPECT_EQ(column(0), QStringList{"one"});
  EXPECT_TRUE(informations().empty());
}

TEST_F(HistoryTest, CleanRemovesTheErrorPagesReloadsAndReportsOnce) {
  struct Case {
    QStringList stored;
    bool acts;
  };
  // Either error page alone is enough to act, and both together still give a single message. With
  // neither stored, the command must not even reload.
  const Case cases[] = {{{}, false},
                        {{"Cannot find server"}, true},
                        {{"Invalid syntax error"}, true},
                        {{"Cannot find server", "Invalid syntax error"}, true}};
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  for (const Case& c : cases) {
    {
      TRegistry reg;
      reg.DeleteKey(keys::URL);
    }
    storeVisit("Kept", at(2026, 5, 14), "http://127.0.0.1:9/kept");
    for (const QString& s : c.stored)
      storeVisit(s, at(2026, 5, 14), "http://127.0.0.1:9/bad");
    load();
    // With nothing to clean, the list stays at "Kept" although "Later" is stored by then, which is
    // how the test sees that no reload took place.
    storeVisit("Later", at(2026, 5, 14), "http://127.0.0.1:9/later"); // shows only after a reload
    messages.shown.clear();
    SettingsForm->BitBtn8->click();
    EXPECT_FALSE(visitStored("Cannot find server"));
    EXPECT_FALSE(visitStored("Invalid syntax error"));
    if (c.acts) {
      EXPECT_EQ(column(0), (QStringList{"Kept", "Later"}));
      EXPECT_EQ(informations(), std::vector<QString>{"Ok, unwanted URLs from the History have been removed !"});
    } else {
      EXPECT_EQ(column(0), QStringList{"Kept"});
      EXPECT_TRUE(informations().empty());
    }
  }
  // The loop ran with messages on. This last round ticks the box and expects the same removal
  // without a word.
  storeVisit("Cannot find server", at(2026, 5, 14), "http://127.0.0.1:9/bad");
  SettingsForm->ConfirmationCheckBox->setChecked(true);
  messages.shown.clear();
  SettingsForm->BitBtn8->click();
  EXPECT_FALSE(visitStored("Cannot find server"));
  EXPECT_TRUE(informations().empty());
}

// The store's refusal is shown and the command stops there: no row goes that is still stored,
// and no message claims a removal that did not happen.
TEST_F(HistoryTest, EraseAndCleanStopAtADeletionTheStoreRefuses) {
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  for (const char* name : {"a", "b", "c", "Cannot find server", "Invalid syntax error"})
    storeVisit(name, at(2026, 5, 14), "http://127.0.0.1:9/");
  refuseDeleting(store.path(), "b");
  load();
  select({"a", "b", "c"});
  SettingsForm->BitBtn4->click();
  EXPECT_FALSE(visitStored("a"));
  EXPECT_TRUE(visitStored("b"));
  EXPECT_TRUE(visitStored("c"));
  // The rows match the store after the refusal: "a" went from both, "b" was refused, and "c" was
  // not tried.
  EXPECT_EQ(column(0), (QStringList{"b", "c", "Cannot find server", "Invalid syntax error"}));
  EXPECT_EQ(messages.errors().size(), 1u);
  EXPECT_TRUE(informations().empty());

  // The first trigger is still in the file but matches only "b", which cleaning does not touch.
  // "Invalid syntax error" could be deleted, so its survival shows that cleaning tries "Cannot
  // find server" first and stops there.
  refuseDeleting(store.path(), "Cannot find server");
  messages.shown.clear();
  SettingsForm->BitBtn8->click();
  EXPECT_TRUE(visitStored("Cannot find server"));
  EXPECT_TRUE(visitStored("Invalid syntax error"));
  EXPECT_EQ(messages.errors().size(), 1u);
  EXPECT_TRUE(informations().empty());
}

TEST_F(HistoryTest, VisitNowOpensTheFirstSelectedEntryInANewWindowAndEndsTheDialog) {
  testsupport::LocalHttpServer server;
  SettingsForm->NewWindowCheckBox->setChecked(false); // a new window whatever the option says
  storeVisit("a empty", at(2026, 5, 14), "");
  storeVisit("b page two", at(2026, 5, 14), server.url("/page2"));
  storeVisit("c page one", at(2026, 5, 14), server.url("/page1"));
  SettingsForm->PageControl1->setActivePageIndex(1);
  const int before = MainForm->MDIChildCount();

  bool stayedOpen = false;
  int windowsAfterEmpty = -1;
  // The empty address comes first, because a successful visit ends the dialog. Its results are
  // saved in locals at once, before the second click changes the window count.
  QTimer::singleShot(0, SettingsForm, [&] {
    select({"a empty"});
    SettingsForm->BitBtn6->click();
    stayedOpen = SettingsForm->isShowingModal();
    windowsAfterEmpty = MainForm->MDIChildCount();
    select({"c page one"});
    row("b page two")->setSelected(true); // selected last, but first in the list
    SettingsForm->BitBtn6->click();
  });
  // No closing click is queued here. The visit itself has to end the dialog, or this call would
  // not return.
  const int result = SettingsForm->ShowModal();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(windowsAfterEmpty, before);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(MainForm->MDIChildCount(), before + 1);
  TMDIChild* child = MainForm->ActiveMDIChild();
  ASSERT_NE(child, nullptr);
  // The page loads in the background, so its title is polled for up to 15 seconds. "Page Two"
  // shows that the upper of the two selected rows was opened, not the one selected first.
  EXPECT_TRUE(testsupport::waitFor([&] { return child->WebBrowser1->LocationName() == "Page Two"; }, 15000))
      << child->WebBrowser1->LocationURL().toStdString();
  TRegistry reg;
  // Holds when the Setup key does not exist as well as when it lacks this value. ValueExists is
  // asked only after the key was opened.
  EXPECT_FALSE(reg.OpenKey(keys::Setup, false) && reg.ValueExists("NewWin")) << "the options are not written";
}

TEST_F(HistoryTest, ToFavoritesCopiesTheFirstSelectedRow) {
  const TDateTime when = at(2026, 5, 14, 15, 20, 7);
  storeVisit("a\\b Site", when, "http://127.0.0.1:9/ab");
  storeVisit("z other", at(2026, 1, 1), "http://127.0.0.1:9/z");
  setShortDateFormat("mmmm dd yyyy"); // the date comes from the entry, not from the text shown
  LoadHistory();
  select({"z other"});
  row("a\\b Site")->setSelected(true);
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  SettingsForm->BitBtn7->click();
  EXPECT_TRUE(messages.shown.empty()) << "no question for a new favourite, no message after";
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "a\\b Site", false));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"url", "last", "visit"}));
  EXPECT_EQ(reg.ReadString("url"), "http://127.0.0.1:9/ab");
  // The entry was visited at 15:20:07, but the favourite's date is expected to read back as the
  // day alone.
  EXPECT_DOUBLE_EQ(reg.ReadDate("last"), at(2026, 5, 14));
  EXPECT_EQ(reg.ReadInteger("visit"), 1);
  EXPECT_FALSE(reg.OpenKeyLiteral(keys::Favourites, "z other", false));
  // Had the title been taken as a path, there would be a key "a" with a subkey "b" instead of one
  // key named "a\b".
  EXPECT_FALSE(reg.KeyExists(keys::Favourites + "\\a")) << "one literal key per title";
}

TEST_F(HistoryTest, ToFavoritesOnAKnownSiteAsksBeforeOverwriting) {
  storeVisit("Known", at(2026, 5, 14, 10, 0, 0), "http://127.0.0.1:9/new");
  load();
  select({"Known"});
  // The favourite is written back to its old state before each answer, so neither pass builds on
  // the other.
  for (int answer : {int(mrNo), int(mrYes)}) {
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "Known", true));
      reg.WriteString("url", "http://127.0.0.1:9/old");
      reg.WriteDate("last", at(2020, 1, 1));
      reg.WriteInteger("visit", 9);
      // Copying does not write this value. If it survives a Yes, the existing key was updated in
      // place rather than deleted and made again.
      reg.WriteString("note", "kept");
    }
    messages.shown.clear();
    messages.answer = answer;
    SettingsForm->BitBtn7->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MsgKind::Question);
    EXPECT_EQ(messages.shown[0].caption, "Overwrite ?");
    EXPECT_EQ(messages.shown[0].text,
              "This site \"Known\" is already in your Favourites organizer ! Overwrite ?");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "Known", false));
    const bool yes = answer == mrYes;
    EXPECT_EQ(reg.ReadString("url"), yes ? "http://127.0.0.1:9/new" : "http://127.0.0.1:9/old");
    EXPECT_DOUBLE_EQ(reg.ReadDate("last"), yes ? at(2026, 5, 14) : at(2020, 1, 1));
    EXPECT_EQ(reg.ReadInteger("visit"), yes ? 1 : 9);
    EXPECT_EQ(reg.ReadString("note"), "kept");
  }
}

TEST_F(HistoryTest, StoredNamesShowLiterallyInTheHintsAndTheOverwriteQuestion) {
  const auto hostile = testsupport::hostileTexts();
  for (const auto& h : hostile) {
    // The history and the favourites get the same shortened name, so every entry is already a
    // known site and the button has to ask. The row count below relies on the names still
    // differing after the cut.
    storeVisit(h.text.left(255), at(2026, 5, 14), "http://127.0.0.1:9/");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, h.text.left(255), true));
  }
  // The recording responder is taken out because the test measures boxes and hints as Qt really
  // draws them.
  setMessageResponder({}); // the real boxes
  SettingsForm->PageControl1->setActivePageIndex(1);
  // The checks sit in their own lambda because a failed ASSERT returns from the function it is in.
  // The caller then still clicks the closing button, and the modal dialog does not hang.
  const auto check = [&] {
    TListView* lv = SettingsForm->HistoryListView;
    ASSERT_EQ(lv->topLevelItemCount(), int(hostile.size()));
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = lv->topLevelItem(i);
      const QString name = item->text(0);
      SCOPED_TRACE(name.left(40).toStdString());
      // The click below goes to a position in the viewport, so a row further down must be scrolled
      // into view first.
      lv->scrollToItem(item);
      QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(item).center());
      ASSERT_TRUE(item->isSelected());
      for (const auto& [button, hint] : {std::pair{SettingsForm->BitBtn6, QStringLiteral("Re-visit \"") + name + QStringLiteral("\" !")},
                                         std::pair{SettingsForm->BitBtn7, QStringLiteral("Add \"") + name +
                                                                               QStringLiteral("\" to your Favorites organizer!")}}) {
        QLabel* tip = testsupport::hoverTip(button);
        ASSERT_NE(tip, nullptr);
        const testsupport::ShownByQt shown = testsupport::shownByQt(tip->text());
        EXPECT_FALSE(shown.image);
        // A short hint must appear whole. A longer one may lose its middle, but its beginning and
        // end must remain within the length limit.
        testsupport::expectWholeOrBothEnds(shown.text, testsupport::lineBreaksAsLF(hint), kHintChars);
        EXPECT_LE(tip->width(), testsupport::screenArea(tip).width());
        QToolTip::hideText();
      }
      // The inspector is armed before the click, since the click opens a modal box and returns
      // only when that is answered. It answers No, so the favourites stay as they were for the
      // next row.
      auto box = testsupport::inspectNextBox(QMessageBox::No);
      QTest::mouseClick(SettingsForm->BitBtn7, Qt::LeftButton);
      ASSERT_TRUE(box->shown);
      EXPECT_EQ(box->format, Qt::PlainText);
      testsupport::expectWholeOrBothEnds(
          box->text,
          testsupport::lineBreaksAsLF(QStringLiteral("This site \"") + name +
                                      QStringLiteral("\" is already in your Favourites organizer ! Overwrite ?")),
          kBoxChars);
      EXPECT_LE(box->size.width(), box->screen.width());
      EXPECT_LE(box->size.height(), box->screen.height());
      EXPECT_TRUE(box->buttonsInside);
    }
  };
  QTimer::singleShot(0, SettingsForm, [&] {
    check();
    SettingsForm->BitBtn3->click();
  });
  SettingsForm->ShowModal();
}

TEST_F(HistoryTest, ButtonHintsNameTheFirstSelectedRow) {
  storeVisit("First", at(2026, 5, 14), "http://127.0.0.1:9/1");
  storeVisit("Second", at(2026, 5, 14), "http://127.0.0.1:9/2");
  load();
  // The hint is made as the mouse moves over a button, not when the selection changes, so each
  // check sends its own move first.
  mouseMoveOver(SettingsForm->BitBtn6);
  EXPECT_EQ(SettingsForm->BitBtn6->toolTip(), "") << "empty before the first time";
  select({"Second", "First"});
  mouseMoveOver(SettingsForm->BitBtn6);
  mouseMoveOver(SettingsForm->BitBtn7);
  EXPECT_EQ(SettingsForm->BitBtn6->toolTip(), "Re-visit \"First\" !");
  EXPECT_EQ(SettingsForm->BitBtn7->toolTip(), "Add \"First\" to your Favorites organizer!");
  select({});
  mouseMoveOver(SettingsForm->BitBtn6);
  EXPECT_EQ(SettingsForm->BitBtn6->toolTip(), "Re-visit \"First\" !") << "kept while nothing is selected";
}

TEST_F(HistoryTest, ShowGridFollowsTheBox) {
  // A check box signals only a change of state. Whatever state it started in, going to false and
  // then to true makes at least the second call a real change.
  SettingsForm->HistGrid->setChecked(false);
  EXPECT_FALSE(SettingsForm->HistoryListView->GridLines());
  SettingsForm->HistGrid->setChecked(true);
  EXPECT_TRUE(SettingsForm->HistoryListView->GridLines());
}
