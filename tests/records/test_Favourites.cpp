// The favourites organizer window: loading, ratings and mark, sorting, remove, visit,
// export and hiding.
#include "support/AppFixture.h"
#include "support/FileFaults.h"
#include "common/ReportFolders.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "shell/CHILDWIN.h"

#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace platform;
using testsupport::AppFixture;
using testsupport::waitFor;

namespace {
// An empty optional means that the value is not written at all, which lets a test tell a missing
// value from an empty text or a zero.
struct Fav {
  QString site;
  std::optional<QString> url;
  std::optional<double> last;
  std::optional<int> visit;
};

// The site is passed as one literal key name, so a backslash in it does not split it into nested
// keys. Writing a site that exists replaces only the values given and leaves other sites alone.
void writeFavourites(const std::vector<Fav>& favs) {
  for (const Fav& f : favs) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, f.site, true));
    if (f.url)
      reg.WriteString("url", *f.url);
    if (f.last)
      reg.WriteDateTime("last", *f.last);
    if (f.visit)
      reg.WriteInteger("visit", *f.visit);
  }
}

// Opening with false keeps the check from creating the key it asks about.
bool favouriteExists(const QString& site) {
  TRegistry reg;
  return reg.OpenKeyLiteral(keys::Favourites, site, false);
}
} // namespace

class Favourites : public AppFixture {
protected:
  void SetUp() override {
    // SortColumn is a global that outlives the forms. It is reset here and again in TearDown so
    // that a header click in one test does not decide the order in the next.
    SortColumn = 0;
    QLocale::setDefault(QLocale::c()); // the cells below are written with a full stop
    createForms();
    // The clock would switch the short date pattern every second.
    MainForm->ClockTimer->setEnabled(false);
    f = FavouritesForm;
    lv = f->FavouritesListView;
  }
  void TearDown() override {
    SortColumn = 0;
    // An empty function takes away the fixed clock that FavouritesExport installs, which would
    // otherwise remain for later tests.
    setClock({});
    AppFixture::TearDown();
  }
  QStringList column(int c) const {
    QStringList texts;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      texts << lv->topLevelItem(i)->text(c);
    return texts;
  }
  // State index 0 is the mark for the most visited site. The result is -1 when no row has it, and
  // a second marked row fails the test.
  int markedRow() const {
    int row = -1;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (TFavouritesForm::stateIndex(lv->topLevelItem(i)) == 0) {
        EXPECT_EQ(row, -1) << "more than one mark";
        row = i;
      }
    return row;
  }
  // The header's signal is emitted directly, so the sort handler runs without a visible window or
  // a mouse position.
  void clickHeader(int c) { emit lv->header()->sectionClicked(c); }
  TFavouritesForm* f = nullptr;
  TListView* lv = nullptr;
};

TEST_F(Favourites, WindowAsDesigned) {
  EXPECT_EQ(f->Caption(), "Favorites organizer");
  EXPECT_GE(f->width(), 547);
  EXPECT_GE(f->height(), 354);
  EXPECT_EQ(lv->columnCount(), 5);
  EXPECT_EQ(lv->headerItem()->text(3), QString::fromUtf8("N\u00B0 visits"));
  EXPECT_EQ(lv->headerItem()->text(4), "Rating");
  EXPECT_EQ(lv->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_TRUE(f->FavGrid->Checked());
  EXPECT_TRUE(lv->GridLines());
  EXPECT_EQ(f->BitBtn3->toolTip(), "Save the Favorites organizer into a file");
  EXPECT_EQ(f->BitBtn4->toolTip(), "Close the Favorites organizer");
  EXPECT_EQ(f->SaveFavDialog()->windowTitle(), "Save the Favorites into file ....");
  EXPECT_EQ(f->SaveFavDialog()->nameFilters(),
            (QStringList{"Tarvolo's Favorites (*.tqv)", "All files (*)"}));
  EXPECT_TRUE(f->SaveFavDialog()->testOption(QFileDialog::HideNameFilterDetails)) << "names only";
  EXPECT_EQ(f->SaveFavDialog()->defaultSuffix(), "tqv");
  EXPECT_TRUE(f->SaveFavDialog()->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_FALSE(f->TempRichEdit->isVisible());
}

TEST_F(Favourites, TheShownListHasItsOwnFont) {
  writeFavourites({{"Home Page", QString("about:blank"), {}, 4}});
  Execute(MainForm->RefreshFavourites);
  QFont shown;
  // The font is read while the window is open, because the test is about the list as shown.
  QTimer::singleShot(0, [&] {
    shown = lv->font();
    f->BitBtn4->click();
  });
  Execute(MainForm->Favoritesorganizer1);
  // The menu command can return while the window is still open, so its closing is awaited. If it
  // does not close, it is hidden here and the checks below can still run.
  if (!waitFor([&] { return !f->isVisible(); }))
    f->Hide();
  EXPECT_EQ(shown.family(), "Times New Roman");
  EXPECT_EQ(shown.pixelSize(), 13);
}

TEST_F(Favourites, NoFavouritesKeyGivesAnEmptyListAndSaveDoesNothing) {
  // The hook takes the place of the save dialog. The flag shows whether the export got as far as
  // asking for a name, which it must not with an empty list.
  bool asked = false;
  f->SaveDialogHook = [&](const QString&) {
    asked = true;
    return QString();
  };
  LoadFavourites();
  EXPECT_EQ(lv->topLevelItemCount(), 0);
  f->BitBtn3Click();
  EXPECT_FALSE(asked);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Favourites, RatingsAndMark) {
  // A rating is the site's share of all visits: 3 and 1 give 3/4 = 75 % and 1/4 = 25 %. With 2000
  // and 1, the share 1/2001 is about 0.05 % and its number comes out empty, leaving " %", while
  // 2000/2001 rounds to 100 %. Without any visits there is neither a rating nor a mark, and on
  // equal counts the first row gets the mark.
  const struct {
    const char* name;
    std::vector<Fav> favs;
    QStringList sites;
    QStringList ratings;
    int mark;
  } cases[] = {
      {"3 and 1", {{"b", {}, {}, 1}, {"A", {}, {}, 3}}, {"A", "b"}, {"75 %", "25 %"}, 0},
      {"equal counts", {{"zz", {}, {}, 2}, {"mm", {}, {}, 2}}, {"mm", "zz"}, {"50 %", "50 %"}, 0},
      {"2000 and 1", {{"x", {}, {}, 1}, {"y", {}, {}, 2000}}, {"x", "y"}, {" %", "100 %"}, 1},
      {"no visits", {{"only", {}, {}, {}}}, {"only"}, {""}, -1},
      {"zero total", {{"p", {}, {}, 0}, {"q", {}, {}, 0}}, {"p", "q"}, {"", ""}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // writeFavourites only adds, so sites left from the case before would change the total and
      // with it each rating.
      TRegistry reg;
      reg.DeleteKey(keys::Favourites);
    }
    writeFavourites(c.favs);
    LoadFavourites();
    EXPECT_EQ(column(0), c.sites);
    EXPECT_EQ(column(4), c.ratings);
    EXPECT_EQ(markedRow(), c.mark);
  }
}

TEST_F(Favourites, CellsOfAFavouriteWithoutValues) {
  // The date is a count of days from 30 December 1899, with the time as its fraction. 46088.75 is
  // therefore 7 March 2026 at 18:00, and a missing date reads as 0 and shows the start day itself.
  writeFavourites({{"Bare", {}, {}, {}}, {"Full", QString("http://127.0.0.1/x"), 46088.75, 7}});
  // The pattern must be set before the load, since the date cells are turned into text while
  // loading.
  setShortDateFormat("mmmm dd yyyy");
  LoadFavourites();
  EXPECT_EQ(column(1), (QStringList{"", "http://127.0.0.1/x"}));
  EXPECT_EQ(column(2), (QStringList{"December 30 1899", "March 07 2026"}));
  EXPECT_EQ(column(3), (QStringList{"0", "7"}));
  EXPECT_EQ(markedRow(), 1);
}

TEST_F(Favourites, AValueOfAForeignTypeEndsTheLoadQuietly) {
  writeFavourites({{"a", {}, {}, 4}, {"c", {}, {}, 1}});
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "b", true));
    // A text where a number is expected stops the load at "b". The row "a" is already listed, "c"
    // is not reached, and ratings and mark stay unset because they need the total of all visits.
    reg.WriteString("visit", "many");
  }
  LoadFavourites();
  EXPECT_EQ(column(0), (QStringList{"a"}));
  EXPECT_EQ(column(4), (QStringList{""}));
  EXPECT_EQ(markedRow(), -1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Favourites, HeaderClicksSortAscendingAndShareTheSortColumn) {
  writeFavourites({{"s1", QString("http://B"), {}, 10}, {"s2", QString("http://a"), {}, 9},
                   {"s3", QString("http://C"), {}, 100}});
  LoadFavourites();
  clickHeader(3);
  EXPECT_EQ(SortColumn, 3);
  // The counts are compared as numbers; as texts, "10" and "100" would come before "9".
  EXPECT_EQ(column(3), (QStringList{"9", "10", "100"}));
  clickHeader(3); // a second click does not reverse
  EXPECT_EQ(column(3), (QStringList{"9", "10", "100"}));
  clickHeader(1);
  EXPECT_EQ(column(1), (QStringList{"http://a", "http://B", "http://C"}));
  clickHeader(4);
  // The total is 119 visits, so 9, 10 and 100 give 7.6 %, 8.4 % and 84 %. The order follows the
  // numbers, not the texts.
  EXPECT_EQ(column(4), (QStringList{"7.6 %", "8.4 %", "84 %"}));
  EXPECT_TRUE(messages.errors().empty());
  // The history list's header sets the same column.
  SortColumn = 0;
  // sortRows takes its column from the global, so setting that and calling it has the same effect
  // as a click on the header.
  f->sortRows();
  EXPECT_EQ(column(0), (QStringList{"s1", "s2", "s3"}));
}

TEST_F(Favourites, SortingByLastVisitComparesTheShownTexts) {
  // Midnight is enough, because the pattern used below shows only the date.
  auto day = [](int y, int m, int d) { return fromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); };
  writeFavourites({{"a", {}, day(1999, 12, 31), 1}, {"b", {}, day(2030, 4, 1), 1}});
  setShortDateFormat("mmmm dd yyyy");
  LoadFavourites();
  clickHeader(2);
  // April 2030 comes before December 1999 because the shown texts are compared, and "April"
  // precedes "December" in the alphabet.
  EXPECT_EQ(column(2), (QStringList{"April 01 2030", "December 31 1999"}));
}

TEST_F(Favourites, SortingByRatingWithAnEmptyNumberReportsTheErrorAndKeepsTheRows) {
  // The total is 2031, so the single visit of "x" is about 0.05 % and its rating has no number
  // before the percent sign. Converting that empty text is what fails in the sort.
  writeFavourites({{"x", {}, {}, 1}, {"y", {}, {}, 2000}, {"z", {}, {}, 30}});
  LoadFavourites();
  clickHeader(4);
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "'' is not a valid floating point value.");
  // The order after a sort that broke off is not fixed, so a sorted copy is compared to check only
  // that no row was lost or doubled.
  QStringList sites = column(0);
  sites.sort();
  EXPECT_EQ(sites, (QStringList{"x", "y", "z"}));
}

TEST_F(Favourites, LoadUnderAnySortColumnListsEveryFavouriteWithoutError) {
  writeFavourites({{"a", QString("http://z"), {}, 1}, {"b", QString("http://y"), {}, 5}, {"c", QString("http://x"), {}, 3}});
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    SortColumn = c;
    LoadFavourites();
    // The order depends on the column, so the copy is sorted and only completeness is checked
    // inside the loop.
    QStringList sites = column(0);
    sites.sort();
    EXPECT_EQ(sites, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(column(4).filter("%").size(), 3);
    // "b" has 5 of 9 visits, the highest count, so the mark must be on its row wherever the sort
    // put it.
    EXPECT_EQ(lv->topLevelItem(markedRow())->text(0), "b");
  }
  // For the visits column the order is checked as well: the load itself leaves the rows sorted by
  // number.
  SortColumn = 3;
  LoadFavourites();
  EXPECT_EQ(column(3), (QStringList{"1", "3", "5"}));
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(Favourites, AfterARatingSortShowRefreshAndRemoveShowNoErrorAndLeaveTheLoadedOrder) {
  struct Case {
    const char* name;
    std::vector<Fav> favs;
  };
  // In the first case "x" has 1 of 2036 visits, whose rating has no readable number, so sorting by
  // that column fails. The second case has four readable ratings, so it shows that the order stays
  // as loaded even when a sort would succeed.
  const Case cases[] = {
      {"a rating cell reads ' %'", {{"x", {}, {}, 1}, {"y", {}, {}, 2000}, {"z", {}, {}, 30}, {"w", {}, {}, 5}}},
      {"every rating readable", {{"a", {}, {}, 1}, {"b", {}, {}, 3}, {"c", {}, {}, 2}, {"d", {}, {}, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TRegistry reg;
      reg.DeleteKey(keys::Favourites);
    }
    writeFavourites(c.favs);
    SortColumn = 0;
    LoadFavourites();
    clickHeader(4); // may report the conversion error: that is the sort's own failure
    ASSERT_EQ(SortColumn, 4);
    // Whatever the click reported is dropped here, so a message found at the end must come from
    // showing, refreshing or removing.
    messages.shown.clear();
    std::vector<std::pair<QStringList, QStringList>> loadedThenLater; // rows right after a load, then after events
    const auto act = [&] {
      // The rows are noted at once and again after events have been processed for 100
      // milliseconds. A sort queued by the load would run in that time and make the two lists
      // differ.
      const auto settle = [&] {
        const QStringList loaded = column(0);
        testsupport::processFor(100);
        loadedThenLater.emplace_back(loaded, column(0));
      };
      settle(); // shown
      QTest::mouseClick(f->RefreshBtn, Qt::LeftButton);
      settle();
      // A real mouse click needs the row's place on the screen, so this runs while the window is
      // open. It selects the second row for the removal.
      QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(lv->topLevelItem(1)).center());
      QTest::mouseClick(f->BitBtn1, Qt::LeftButton); // Remove
      settle();
    };
    QTimer::singleShot(0, f, [&] {
      act();
      f->BitBtn4->click();
    });
    f->ShowModal();
    // Three entries prove that all steps ran: showing, refreshing and removing.
    ASSERT_EQ(loadedThenLater.size(), 3u);
    for (const auto& [loaded, later] : loadedThenLater) {
      EXPECT_EQ(later.join(u','), loaded.join(u',')) << "re-sorted after the load";
    }
    // One of the four favourites was removed, so the last load must list three, each with a rating
    // as checked below.
    EXPECT_EQ(loadedThenLater.back().first.size(), qsizetype(c.favs.size() - 1));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    EXPECT_EQ(column(4).filter("%").size(), qsizetype(c.favs.size() - 1));
  }
}

TEST_F(Favourites, EditingASiteCellResortsAndChangesNothingStored) {
  writeFavourites({{"alpha", {}, {}, 1}, {"beta", {}, {}, 1}});
  LoadFavourites();
  lv->topLevelItem(0)->setText(0, "zeta");
  // The new order is awaited because the sort after a cell change does not have to be finished
  // when setText returns. "zeta" moves from the first row to the second.
  ASSERT_TRUE(waitFor([&] { return column(0) == QStringList({"beta", "zeta"}); }));
  EXPECT_TRUE(favouriteExists("alpha"));
  // The reload brings "alpha" back, which shows that the edit changed the cell and not the stored
  // key.
  LoadFavourites();
  EXPECT_EQ(column(0), (QStringList{"alpha", "beta"}));
}

TEST_F(Favourites, RemoveTakesOnlyTheUpperSelectedRow) {
  writeFavourites({{"one", {}, {}, 1}, {"two", {}, {}, 1}, {"three", {}, {}, 1}});
  LoadFavourites();
  ASSERT_EQ(column(0), (QStringList{"one", "three", "two"}));
  // The lower row is selected first, so the test shows that the position in the list decides and
  // not the order of selecting. Row 1 is "three", the only one to go.
  lv->topLevelItem(2)->setSelected(true);
  lv->topLevelItem(1)->setSelected(true);
  f->BitBtn1->click();
  EXPECT_FALSE(favouriteExists("three"));
  EXPECT_TRUE(favouriteExists("one"));
  EXPECT_TRUE(favouriteExists("two"));
  EXPECT_EQ(column(0), (QStringList{"one", "two"}));
  f->BitBtn1Click(); // nothing selected after the reload
  EXPECT_EQ(column(0), (QStringList{"one", "two"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Favourites, RemoveOfAKeyNamedWithABackslash) {
  // The first name contains one backslash and must be handled as a single key. "News" stands
  // beside it to show that the removal does not touch a key whose name begins the same way.
  writeFavourites({{"News \\ Today", {}, {}, 1}, {"News", {}, {}, 1}});
  LoadFavourites();
  ASSERT_EQ(column(0), (QStringList{"News", "News \\ Today"}));
  lv->topLevelItem(1)->setSelected(true);
  f->BitBtn1Click();
  EXPECT_FALSE(favouriteExists("News \\ Today"));
  EXPECT_EQ(column(0), (QStringList{"News"}));
}

TEST_F(Favourites, VisitNowHintNamesTheFirstSelectedSite) {
  writeFavourites({{"one", {}, {}, 1}, {"two", {}, {}, 1}});
  LoadFavourites();
  // With nothing selected the hint is left as it is: empty at first, and still naming "two" after
  // the selection is cleared below.
  f->BitBtn2MouseMove();
  EXPECT_TRUE(f->BitBtn2->toolTip().isEmpty());
  lv->topLevelItem(1)->setSelected(true);
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f->BitBtn2, &move);
  EXPECT_EQ(f->BitBtn2->toolTip(), "Re-visit \"two\" !");
  lv->clearSelection();
  f->BitBtn2MouseMove();
  EXPECT_EQ(f->BitBtn2->toolTip(), "Re-visit \"two\" !");
}

TEST_F(Favourites, VisitNowLaunchesThroughTheMainWindowAndCloses) {
  writeFavourites({{"Home Page", QString("about:blank"), {}, 4}, {"Other", QString("about:blank"), {}, 1}});
  // Visiting looks the site up in the main window's drop-down, so that has to be filled before the
  // organizer is shown.
  Execute(MainForm->RefreshFavourites);
  int result = -1;
  QTimer::singleShot(0, [&] {
    lv->topLevelItem(0)->setSelected(true);
    // The organizer's edited site still finds the drop-down entry without regard to case.
    lv->topLevelItem(0)->setText(0, "home page");
    f->BitBtn2->click();
  });
  result = f->ShowModal();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(f->isVisible());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "Home Page", false));
  // The count rises from 4 to 5 under the stored name, so the visit went through the drop-down's
  // entry and not through the edited cell.
  EXPECT_EQ(reg.ReadInteger("visit"), 5);
  EXPECT_NE(MainForm->ActiveMDIChild(), nullptr);
}

TEST_F(Favourites, VisitNowOfASiteTheDropDownLacksLaunchesNothing) {
  writeFavourites({{"Home", QString("about:blank"), {}, 4}});
  Execute(MainForm->RefreshFavourites);
  QTimer::singleShot(0, [&] {
    lv->topLevelItem(0)->setSelected(true);
    // The changed text has no match in the drop-down, so its index becomes -1 and nothing is
    // launched. The window still closes with 1, and the stored count stays at 4.
    lv->topLevelItem(0)->setText(0, "Renamed");
    f->BitBtn2Click();
  });
  EXPECT_EQ(f->ShowModal(), 1);
  EXPECT_EQ(MainForm->FavoritesComboBox->currentIndex(), -1);
  EXPECT_EQ(MainForm->ActiveMDIChild(), nullptr);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "Home", false));
  EXPECT_EQ(reg.ReadInteger("visit"), 4);
}

class FavouritesExport : public Favourites {
protected:
  void SetUp() override {
    Favourites::SetUp();
    ProgramFolder = dir.path() + "/";
    // The fixed date of 7 March 2026 makes the proposed file name predictable.
    setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
    writeFavourites({{"B site", {}, 46000.0, 1}, {"A site", QString("http://127.0.0.1/a"), 46088.5, 3}});
    // The rows are loaded under the long pattern. The export switches to the short one for the
    // file name but writes the cells as loaded, so the expected files still read "March 07 2026".
    setShortDateFormat("mmmm dd yyyy");
    LoadFavourites();
  }
  QString proposedName() const { return dir.path() + "/My favorites/My Favorites 03 07 2026.tqv"; }
  QTemporaryDir dir;
};

TEST_F(FavouritesExport, WritesFourLinesPerFavouriteAndConfirms) {
  QString proposed;
  // The hook receives the proposed path and returns the chosen one; returning it unchanged accepts
  // the proposal.
  f->SaveDialogHook = [&](const QString& p) {
    proposed = p;
    return p;
  };
  {
    // An existing file is replaced without a question.
    QDir().mkpath(dir.path() + "/My favorites");
    QFile old(proposedName());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is far longer than the export, so a file that was overwritten but not cut
    // would fail the exact comparison below.
    old.write(QByteArray(4000, 'x'));
  }
  ASSERT_TRUE(SettingsForm->ConfirmationCheckBox->Checked());
  f->BitBtn3->click();
  EXPECT_EQ(QFileInfo(proposed).absoluteFilePath(), QFileInfo(proposedName()).absoluteFilePath());
  // The export changes the global date pattern for the file name and does not put the earlier one
  // back.
  EXPECT_EQ(ShortDateFormat(), "mm dd yyyy");
  QFile file(proposedName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The four lines are address, last visit, number of visits and rating; the site's name is not
  // written. "B site" has no address, so its block starts with an empty line, and 46000 is 9
  // December 2025.
  EXPECT_EQ(file.readAll(), QByteArray("http://127.0.0.1/a\r\nMarch 07 2026\r\n3\r\n75 %\r\n"
                                       "\r\nDecember 09 2025\r\n1\r\n25 %\r\n"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, MsgKind::Information);
  EXPECT_EQ(messages.shown[0].text,
            "OK, your Favorites have been saved into a file called: " + QFileInfo(proposedName()).absoluteFilePath());
  // Two favourites of four lines each give 8 lines; the last line break in the file adds no ninth
  // line here.
  EXPECT_EQ(f->TempRichEdit->toPlainText().split('\n').size(), 8);
}

TEST_F(FavouritesExport, CancelWritesNothingButLeavesFolderAndPattern) {
  // An empty name means that the dialog was cancelled. By then the folder has been made and the
  // date pattern changed, and both remain.
  f->SaveDialogHook = [](const QString&) { return QString(); };
  f->BitBtn3Click();
  EXPECT_TRUE(QDir(dir.path() + "/My favorites").exists());
  EXPECT_FALSE(QFile::exists(proposedName()));
  EXPECT_EQ(ShortDateFormat(), "mm dd yyyy");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FavouritesExport, ANameWithoutExtensionGetsTheDefaultOne) {
  f->SaveDialogHook = [&](const QString&) { return dir.path() + "/mine"; };
  f->BitBtn3Click();
  EXPECT_TRUE(QFile::exists(dir.path() + "/mine.tqv"));
}

TEST_F(FavouritesExport, AFileThatCannotBeCreatedIsReportedWithoutConfirmation) {
  // Only the proposed folder is created by the export. A chosen path in a missing folder fails,
  // and the single message shows that no confirmation follows the error.
  const QString bad = dir.path() + "/no such folder/list.tqv";
  f->SaveDialogHook = [&](const QString&) { return bad; };
  f->BitBtn3->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(messages.shown[0].text, "Cannot create file " + bad + ".");
}

TEST_F(FavouritesExport, AnExportThatCannotBeWrittenWholeIsAStreamWriteErrorAndKeepsTheEarlierFile) {
  const QString chosen = dir.path() + "/list.tqv";
  f->SaveDialogHook = [&](const QString&) { return chosen; };
  f->BitBtn3->click();
  QFile file(chosen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray earlier = file.readAll();
  file.close();
  // The third favourite changes the total and the content, so a new export that got into the file
  // would differ from the earlier bytes.
  writeFavourites({{"C site", QString("http://127.0.0.1/c/" + QString(200, u'c')), 46000.0, 4}});
  LoadFavourites();
  // The full disk has to come first, because it checks the earlier file, while the device pass
  // deletes that file and puts a link in its place.
  for (bool device : {false, true}) {
    messages.shown.clear();
    if (device) {
      ASSERT_TRUE(QFile::remove(chosen));
      ASSERT_TRUE(testsupport::makeFullDeviceLink(chosen));
      f->BitBtn3->click();
      // isFile follows the link and is false for a device. A true result would mean that the
      // export had put an ordinary file there.
      EXPECT_FALSE(QFileInfo(chosen).isFile()) << "the device is not replaced";
    } else {
      testsupport::DiskFullAfter full(40); // the disk fills up in the second favourite
      f->BitBtn3->click();
    }
    // Exactly one message means that the error is not followed by the confirmation.
    ASSERT_EQ(messages.shown.size(), 1u) << (device ? "full device" : "disk full");
    EXPECT_EQ(messages.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.shown[0].text, "Stream write error.");
    if (!device) {
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), earlier) << "the earlier export stays whole";
      file.close();
    }
  }
}

TEST_F(FavouritesExport, LineBreaksInAStoredAddressKeepFourLinesPerFavourite) {
  // Each carriage return is written as %0D and each line feed as %0A, so "\r\n" becomes %0D%0A and
  // the address stays on one line. The call replaces the values of the "A site" from SetUp and
  // leaves "B site" as it is.
  writeFavourites({{"A site", QString("http://127.0.0.1/a\r\nInjected\rline\n"), 46088.5, 3}});
  LoadFavourites();
  const QString chosen = dir.path() + "/list.tqv";
  f->SaveDialogHook = [&](const QString&) { return chosen; };
  f->BitBtn3->click();
  QFile file(chosen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("http://127.0.0.1/a%0D%0AInjected%0Dline%0A\r\nMarch 07 2026\r\n3\r\n75 %\r\n"
                                       "\r\nDecember 09 2025\r\n1\r\n25 %\r\n"));
}

TEST_F(Favourites, HidingStoresTheGridAndRefillsTheDropDown) {
  writeFavourites({{"Late", {}, {}, 1}});
  // The favourite is stored but the drop-down has not been refreshed, so the entry found after
  // closing must come from hiding the window.
  EXPECT_EQ(MainForm->FavoritesComboBox->count(), 0);
  QTimer::singleShot(0, [&] {
    f->FavGrid->setChecked(false);
    f->BitBtn4->click();
  });
  // BitBtn4 closes with 5, which tells it apart from the visit button's 1.
  EXPECT_EQ(f->ShowModal(), 5);
  EXPECT_FALSE(lv->GridLines());
  EXPECT_EQ(MainForm->FavoritesComboBox->Items(), QStringList{"Late"});
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
    // The value must exist before it is read, so that a missing one is not mistaken for a stored
    // false.
    ASSERT_TRUE(reg.ValueExists("FavoritesGrid"));
    EXPECT_FALSE(reg.ReadBool("FavoritesGrid"));
  }
  // The next activation of the main window keeps the grid hidden.
  lv->setGridLines(true);
  for (int i = 0; i < 2; ++i) { // the first one is the focus coming back from the dialog
    // Clearing the focused form first makes the call below count as a fresh activation. The grid
    // was switched on by hand, so only reading the stored setting can turn it off again.
    Application().setFocusedFormSilently(nullptr);
    Application().activateForm(MainForm);
  }
  EXPECT_FALSE(lv->GridLines());
  EXPECT_FALSE(f->FavGrid->Checked());
}

TEST_F(Favourites, ShowingReloadsTheList) {
  // Nothing here calls LoadFavourites, so the row seen in the open window proves that showing it
  // loads the list.
  writeFavourites({{"First", {}, {}, 1}});
  QStringList seen;
  QTimer::singleShot(0, [&] {
    seen = column(0);
    f->Close();
  });
  f->ShowModal();
  EXPECT_EQ(seen, QStringList{"First"});
}
