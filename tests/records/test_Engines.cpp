// The search engines editor: list, selection, add, save, remove, hints and hiding.
#include "support/AppFixture.h"
#include "platform/Registry.h"

#include <QMouseEvent>
#include <QTimer>

using namespace platform;
using testsupport::AppFixture;

namespace {
// All engines share one key: the description is the value name and the address its data. The call
// adds to what is already stored, and the order of the pairs matters because the rows follow it.
void writeEngines(const std::vector<std::pair<QString, QString>>& engines) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Engines, true));
  for (const auto& [name, url] : engines)
    reg.WriteString(name, url);
}

// The result keeps the order of GetValueNames. A missing key gives an empty vector, the same as a
// key without values.
std::vector<std::pair<QString, QString>> storedEngines() {
  std::vector<std::pair<QString, QString>> out;
  TRegistry reg;
  if (!reg.OpenKey(keys::Engines, false))
    return out;
  for (const QString& name : reg.GetValueNames())
    out.emplace_back(name, reg.ReadString(name));
  return out;
}
} // namespace

class Engines : public AppFixture {
protected:
  void SetUp() override {
    createForms();
    f = EnginesForm;
  }
  QStringList rows() const {
    QStringList texts;
    for (int i = 0; i < f->ListView1->topLevelItemCount(); ++i)
      texts << f->ListView1->topLevelItem(i)->text(0);
    return texts;
  }
  void select(int row) { f->ListView1->setCurrentItem(f->ListView1->topLevelItem(row)); }
  // This only fills the two edits; nothing reaches the registry until BitBtn2 is used.
  void edits(const QString& description, const QString& url) {
    f->DescriptEdit->setText(description);
    f->URLEdit->setText(url);
  }
  TEnginesForm* f = nullptr;
};

TEST_F(Engines, WindowAsDesigned) {
  EXPECT_EQ(f->Caption(), "Search Engines' encyclopedy");
  EXPECT_GE(f->width(), 328);
  EXPECT_GE(f->height(), 158);
  EXPECT_EQ(f->URLEdit->toolTip(), "Type here its location ( \"http://\" does not matter )");
  EXPECT_EQ(f->DescriptEdit->toolTip(), "Type here the name or a little description of the engine");
  EXPECT_EQ(f->BitBtn2->toolTip(), "Store the data of current Search engine above");
  EXPECT_EQ(f->BitBtn4->toolTip(), "Add a new search engine");
  EXPECT_EQ(f->BitBtn5->toolTip(), "Remove the selected engine");
  EXPECT_EQ(f->ListView1->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(Engines, FirstSaveCreatesTheKeyAndRowsKeepTheStoreOrder) {
  // The key does not exist yet, so this load must give an empty list without an error.
  LoadEngines();
  EXPECT_TRUE(rows().isEmpty());
  edits("Zeta", "127.0.0.1/z?q=");
  f->BitBtn2->click();
  edits("Alpha", "http://127.0.0.1/a?q=");
  f->BitBtn2->click();
  // Zeta stays before Alpha because rows appear in the order of saving and are not sorted by name.
  EXPECT_EQ(rows(), (QStringList{"Zeta", "Alpha"}));
  EXPECT_EQ(storedEngines(), (std::vector<std::pair<QString, QString>>{{"Zeta", "127.0.0.1/z?q="},
                                                                       {"Alpha", "http://127.0.0.1/a?q="}}));
  // Saving reloads the list, which leaves no row selected.
  EXPECT_TRUE(f->ListView1->selectedItems().isEmpty());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Engines, SavingAnExistingDescriptionReplacesItsAddress) {
  writeEngines({{"Find", "http://127.0.0.1/old"}, {"Other", "x"}});
  LoadEngines();
  // The description matches a stored value name, so only the data changes and the row keeps its
  // place. The blanks around the address are stored as typed.
  edits("Find", " http://127.0.0.1/new ");
  f->BitBtn2Click();
  EXPECT_EQ(rows(), (QStringList{"Find", "Other"}));
  EXPECT_EQ(storedEngines().front().second, " http://127.0.0.1/new ");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Engines, AnEmptyDescriptionIsTheUnnamedValue) {
  writeEngines({{"Named", "http://127.0.0.1/n"}});
  LoadEngines();
  // An empty description is a valid value name, so the engine is stored and gets a row with empty
  // text.
  edits("", "http://127.0.0.1/unnamed");
  f->BitBtn2Click();
  ASSERT_EQ(rows(), (QStringList{"Named", ""}));
  // The expected description is empty, so without this filler the check could not tell a filled
  // edit from an untouched one.
  edits("junk", "junk");
  select(1);
  EXPECT_EQ(f->URLEdit->text(), "http://127.0.0.1/unnamed");
  EXPECT_EQ(f->DescriptEdit->text(), "");
  // Remove has to decide by the selection and not by the text, since this selected row has an
  // empty one.
  f->BitBtn5->click();
  EXPECT_EQ(rows(), QStringList{"Named"});
  EXPECT_EQ(storedEngines().size(), 1u);
  // Both edits empty: the unnamed value with empty data.
  edits("", "");
  f->BitBtn2Click();
  EXPECT_EQ(storedEngines().back(), (std::pair<QString, QString>{"", ""}));
}

TEST_F(Engines, SelectionShowsTheNewEngineAndClearingItKeepsIt) {
  writeEngines({{"A", "http://127.0.0.1/a"}, {"B", "http://127.0.0.1/b"}});
  LoadEngines();
  select(0);
  EXPECT_EQ(f->DescriptEdit->text(), "A");
  select(1);
  EXPECT_EQ(f->DescriptEdit->text(), "B");
  EXPECT_EQ(f->URLEdit->text(), "http://127.0.0.1/b");
  // Losing the selection does not clear the edits; they keep the last engine shown.
  f->ListView1->clearSelection();
  EXPECT_EQ(f->DescriptEdit->text(), "B");
  EXPECT_EQ(f->URLEdit->text(), "http://127.0.0.1/b");
}

TEST_F(Engines, AnEngineRemovedElsewhereLeavesTheEditsAndRemoveOnlyReloads) {
  writeEngines({{"Gone", "http://127.0.0.1/g"}, {"Kept", "k"}});
  LoadEngines();
  {
    // The value is deleted behind the form's back, so the row "Gone" is still listed although the
    // store no longer has it.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Engines, false));
    reg.DeleteValue("Gone");
  }
  edits("mine", "typed");
  // With no stored value to show, the selection leaves the typed texts alone.
  select(0);
  EXPECT_EQ(f->DescriptEdit->text(), "mine");
  EXPECT_EQ(f->URLEdit->text(), "typed");
  // Removing a value that is already gone reports nothing, and the reload that follows drops the
  // stale row.
  f->BitBtn5Click();
  EXPECT_EQ(f->DescriptEdit->text(), "mine");
  EXPECT_EQ(rows(), QStringList{"Kept"});
}

TEST_F(Engines, RemoveWithoutSelectionDoesNothing) {
  writeEngines({{"A", "a"}});
  LoadEngines();
  // This engine is stored without a reload. If Remove reloaded the list despite the missing
  // selection, "Later" would appear in the rows.
  writeEngines({{"Later", "l"}});
  f->BitBtn5Click();
  EXPECT_EQ(rows(), QStringList{"A"}); // not reloaded
  EXPECT_EQ(storedEngines().size(), 2u);
}

TEST_F(Engines, AddClearsTheEditsAndTellsOnlyWhenConfirmIsOff) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    // The messages pile up in the fixture, so they are emptied for each pass to make the counts
    // below belong to one click.
    messages.shown.clear();
    SettingsForm->ConfirmationCheckBox->setChecked(confirm);
    edits("x", "y");
    f->BitBtn4->click();
    EXPECT_TRUE(f->DescriptEdit->text().isEmpty());
    EXPECT_TRUE(f->URLEdit->text().isEmpty());
    EXPECT_EQ(f->focusWidget(), f->DescriptEdit);
    // The setting works the other way round from what one may expect here: with confirmation on,
    // Add is silent, and with it off, the message appears.
    if (confirm) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].kind, MsgKind::Information);
      EXPECT_EQ(messages.shown[0].text, "OK, you are about to add a new Search Engine; Please, enter a little "
                                        "description of the Search engine and its URL...");
    }
  }
  // Add only prepares the edits, so after both passes the store must still be empty.
  EXPECT_TRUE(storedEngines().empty());
}

TEST_F(Engines, HintsAreComposedOnMouseMove) {
  writeEngines({{"A", "a"}, {"B", "b"}});
  LoadEngines();
  // One event object serves both buttons. sendEvent delivers it at once, so the hint can be
  // checked on the next line.
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f->BitBtn5, &move);
  EXPECT_EQ(f->BitBtn5->toolTip(), "Remove the selected engine");
  select(1);
  QCoreApplication::sendEvent(f->BitBtn5, &move);
  EXPECT_EQ(f->BitBtn5->toolTip(), "Remove the Search Engine: \"B\" ?");
  // A description alone is not enough for the composed hint; with an empty address the designed
  // text remains.
  edits("New one", "");
  QCoreApplication::sendEvent(f->BitBtn2, &move);
  EXPECT_EQ(f->BitBtn2->toolTip(), "Store the data of current Search engine above");
  edits("New one", "http://127.0.0.1/");
  QCoreApplication::sendEvent(f->BitBtn2, &move);
  EXPECT_EQ(f->BitBtn2->toolTip(), "Save the Search Engine: \"New one\" ?");
  // Without a selection the mouse move leaves the hint as it was, so it still names "B" and does
  // not return to the designed text.
  f->ListView1->clearSelection();
  f->BitBtn5MouseMove();
  EXPECT_EQ(f->BitBtn5->toolTip(), "Remove the Search Engine: \"B\" ?");
}

TEST_F(Engines, ShowingLoadsAndHidingRefillsTheMainDropDown) {
  writeEngines({{"Second", "s"}, {"First", "f"}});
  QStringList seen;
  // The rows are read before the save, so they show what opening the window loaded by itself. The
  // third engine is added while the window is open, to be picked up when it hides.
  QTimer::singleShot(0, [&] {
    seen = rows();
    edits("Third", "t");
    f->BitBtn2Click();
    f->Close();
  });
  f->ShowModal();
  EXPECT_EQ(seen, (QStringList{"Second", "First"}));
  // The drop-down includes "Third", so it was refilled from the store on hiding, with the first
  // entry chosen.
  EXPECT_EQ(MainForm->EnginesComboBox->Items(), (QStringList{"Second", "First", "Third"}));
  EXPECT_EQ(MainForm->EnginesComboBox->currentIndex(), 0);
  // The edits keep their texts between showings.
  EXPECT_EQ(f->DescriptEdit->text(), "Third");
}
