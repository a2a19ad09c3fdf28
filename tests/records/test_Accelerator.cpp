// The accelerators editor: showing, storing and the default set of the three shortcuts.
#include "support/AppFixture.h"
#include "platform/Registry.h"

#include <QTimer>
#include <optional>

using namespace platform;
using testsupport::AppFixture;

namespace {
// Each shortcut has its own subkey, named by the text of its row. "Ctrl + Return" therefore lives
// in the key Accelerators\Ctrl + Return, which holds the values Prefix and Suffix.
QString key(const QString& shortcut) { return keys::Accelerators + "\\" + shortcut; }

// An empty optional means that the subkey does not exist, which differs from a stored pair of two
// empty strings. The key is opened with false so that looking does not create what the tests check
// for.
std::optional<std::pair<QString, QString>> stored(const QString& shortcut) {
  TRegistry reg;
  if (!reg.OpenKey(key(shortcut), false))
    return std::nullopt;
  return std::pair{reg.ReadString("Prefix"), reg.ReadString("Suffix")};
}

// ASSERT_TRUE returns from this helper only and works here because the helper returns void. After
// a failed open the calling test still runs on.
void storePair(const QString& shortcut, const QString& prefix, const QString& suffix) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key(shortcut), true));
  reg.WriteString("Prefix", prefix);
  reg.WriteString("Suffix", suffix);
}
} // namespace

class Accelerators : public AppFixture {
protected:
  void SetUp() override {
    createForms();
    f = AcceleratorForm;
  }
  // Changing the current item goes through the list's own selection change, so the form fills its
  // edits as it would for a user.
  void select(int row) { f->ListView1->setCurrentItem(f->ListView1->topLevelItem(row)); }
  std::pair<QString, QString> edits() const { return {f->Prefix->text(), f->Suffix->text()}; }
  TAcceleratorForm* f = nullptr;
};

TEST_F(Accelerators, WindowAsDesigned) {
  EXPECT_EQ(f->Caption(), "Accelerators");
  EXPECT_GE(f->width(), 230);
  EXPECT_GE(f->height(), 148);
  ASSERT_EQ(f->ListView1->topLevelItemCount(), 3);
  EXPECT_EQ(f->ListView1->topLevelItem(0)->text(0), "Ctrl + Return");
  EXPECT_EQ(f->ListView1->topLevelItem(1)->text(0), "Shift + Return");
  EXPECT_EQ(f->ListView1->topLevelItem(2)->text(0), "Alt + Return");
  EXPECT_EQ(f->ListView1->toolTip(), "Select a shortcut and fill in boxes");
  EXPECT_EQ(f->BitBtn3->toolTip(), "Restore the default shortcuts");
}

TEST_F(Accelerators, FirstUseThenDefault) {
  // The text is put in first so that the empty pair expected after the selection proves that
  // selecting a shortcut without a stored key clears the edits.
  f->Prefix->setText("left");
  select(0);
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"", ""}));
  EXPECT_EQ(f->focusWidget(), f->Prefix);
  ASSERT_TRUE(SettingsForm->ConfirmationCheckBox->Checked());
  f->BitBtn3->click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, MsgKind::Information);
  EXPECT_EQ(messages.shown[0].text, "Ok, the default settings for shortcuts have been set. Select shortcut to "
                                    "validate the values or make your own parameters.");
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"", ""})); // untouched until a selection changes
  const std::pair<const char*, const char*> defaults[] = {
      {"Ctrl + Return", ".com"}, {"Shift + Return", ".net"}, {"Alt + Return", ".org"}};
  for (const auto& [name, suffix] : defaults)
    EXPECT_EQ(stored(name), (std::pair<QString, QString>{"www.", suffix})) << name;
  select(1);
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"www.", ".net"}));
  // The defaults belong in the three subkeys, so the parent key must exist but hold no values of
  // its own.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Accelerators, false));
  EXPECT_TRUE(reg.GetValueNames().isEmpty());
}

TEST_F(Accelerators, DefaultReplacesOwnValues) {
  storePair("Ctrl + Return", "http://127.0.0.1/", "/x");
  // An empty pair counts as stored, and the defaults must replace it just like a filled one.
  storePair("Alt + Return", "", "");
  f->BitBtn3Click();
  EXPECT_EQ(stored("Ctrl + Return"), (std::pair<QString, QString>{"www.", ".com"}));
  EXPECT_EQ(stored("Alt + Return"), (std::pair<QString, QString>{"www.", ".org"}));
}

TEST_F(Accelerators, StoreWritesTheSelectedShortcutExactlyAsTyped) {
  f->Prefix->setText("x");
  f->BitBtn2->click(); // no row selected
  EXPECT_FALSE(stored("Ctrl + Return"));
  {
    // Storing without a selected row must not even create the parent key, so a failed attempt
    // leaves no trace in the registry.
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(keys::Accelerators));
  }
  select(2);
  // The blanks at both ends must survive, because the text is stored untrimmed.
  f->Prefix->setText(" 127.0.0.1/ ");
  f->Suffix->setText("");
  f->BitBtn2->click();
  EXPECT_EQ(stored("Alt + Return"), (std::pair<QString, QString>{" 127.0.0.1/ ", ""}));
  // Storing two empty edits writes empty strings and does not remove the subkey, so the result is
  // a pair and not an empty optional.
  f->Prefix->clear();
  f->BitBtn2Click();
  EXPECT_EQ(stored("Alt + Return"), (std::pair<QString, QString>{"", ""}));
  EXPECT_FALSE(stored("Ctrl + Return"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Accelerators, SelectionEndsWithTheNewShortcutAndClearingKeepsIt) {
  storePair("Ctrl + Return", "c", ".c");
  storePair("Alt + Return", "a", ".a");
  select(0);
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"c", ".c"}));
  // Moving from one row to another both deselects and selects. The edits must end with the pair of
  // the new row, whatever happens for the old one.
  select(2);
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"a", ".a"}));
  f->ListView1->clearSelection();
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"a", ".a"}));
}

TEST_F(Accelerators, AStoredValueThatIsNotTextIsReported) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key("Shift + Return"), true));
    // An integer under Prefix makes the text read fail. The valid Suffix after it is not shown
    // either, so both edits stay empty.
    reg.WriteInteger("Prefix", 3);
    reg.WriteString("Suffix", ".net");
  }
  // A successful selection moves the focus to Prefix. Starting on Suffix shows that the failed
  // read ends the handling before that step.
  f->Suffix->setFocus();
  select(1);
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'Prefix'");
  EXPECT_EQ(edits(), (std::pair<QString, QString>{"", ""}));
  EXPECT_EQ(f->focusWidget(), f->Suffix);
}

TEST_F(Accelerators, AnEditedPairClosedWithExitIsNotStoredAndStaysInTheEdits) {
  storePair("Ctrl + Return", "www.", ".com");
  // ShowModal blocks until the form closes, so the steps are queued beforehand and run inside its
  // event loop.
  QTimer::singleShot(0, [&] {
    select(0);
    f->Prefix->setText("edited");
    f->BitBtn1->click();
  });
  EXPECT_EQ(f->ShowModal(), 1);
  EXPECT_EQ(stored("Ctrl + Return"), (std::pair<QString, QString>{"www.", ".com"}));
  std::pair<QString, QString> seen;
  QTreeWidgetItem* current = nullptr;
  // The second showing uses the same form object. The state is copied while the window is open and
  // checked after ShowModal returns; value(0) gives a null pointer when nothing is selected.
  QTimer::singleShot(0, [&] {
    seen = edits();
    current = f->ListView1->selectedItems().value(0);
    f->Close();
  });
  f->ShowModal();
  EXPECT_EQ(seen, (std::pair<QString, QString>{"edited", ".com"}));
  EXPECT_EQ(current, f->ListView1->topLevelItem(0));
}
