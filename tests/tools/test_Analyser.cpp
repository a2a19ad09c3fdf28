// The URL analyser window: the parse, its grid and address list, the hint and the stored
// position and choices.
#include "support/AppFixture.h"
#include "support/PlainTextChecks.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "tools/AnalyserUnit.h"

#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <ostream>

// Readable failures for the grid's lines.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace platform;
using testsupport::AppFixture;

namespace {

using Lines = AnalyserLines;
QPair<QString, QString> L(const char* k, const QString& v) { return {QString::fromLatin1(k), v}; }

// One case for analyseAddress: the address, the parts asked for, and the exact lines expected,
// order included.
struct ParseRow {
  QString address;
  std::array<bool, 6> ticked; // protocol, host, path, document, port, bookmark
  Lines expected;
};

// The UNIX line comes last whatever is ticked, and is the only line when nothing is. A ticked part
// that the address lacks still gets its line, with an empty value. In the first row the query
// stays with the document ("d.htm?x=1") while "#top" is cut off as the bookmark; in the third,
// "\x#b\c" becomes "/x#b/c", so the last slash falls after the "#" and the bookmark is empty.
TEST(AnalyseAddress, LinesFollowTheTickedPartsThenTheUnixLine) {
  const std::array<bool, 6> all{true, true, true, true, true, true};
  const ParseRow rows[] = {
      {"a://h:81/b/c/d.htm?x=1#top", all,
       {L("Protocol", "a"), L("Host", "h"), L("Path", "/b/c/"), L("Document", "d.htm?x=1"), L("Port", "81"),
        L("Bookmark", "top"), L("UNIX Format", "a://h:81/b/c/d.htm?x=1#top")}},
      // Path gains its leading "/", the UNIX line is the whole address with slashes only.
      {"C:\\d\\e.htm", {false, false, true, true, false, false},
       {L("Path", "/C:/d/"), L("Document", "e.htm"), L("UNIX Format", "C:/d/e.htm")}},
      // Converted slashes count for the split: the "#" before the last one stays in Path.
      {"a://h/p\\q.cgi?u=\\x#b\\c", {false, false, true, true, false, true},
       {L("Path", "/p/q.cgi?u=/x#b/"), L("Document", "c"), L("Bookmark", ""),
        L("UNIX Format", "a://h/p/q.cgi?u=/x#b/c")}},
      {"a://h:81/", {false, false, false, false, false, false}, {L("UNIX Format", "a://h:81/")}},
      // No split runs on an empty address: Path is empty, not "/".
      {"", all,
       {L("Protocol", ""), L("Host", ""), L("Path", ""), L("Document", ""), L("Port", ""), L("Bookmark", ""),
        L("UNIX Format", "")}},
      // Text outside ASCII survives the trip through the byte splitter.
      {QStringLiteral("h://caf\u00e9.fr/\u00e9t\u00e9\\r\u00e9sum\u00e9.htm"), {false, true, true, true, false, false},
       {L("Host", QStringLiteral("caf\u00e9.fr")), L("Path", QStringLiteral("/\u00e9t\u00e9/")),
        L("Document", QStringLiteral("r\u00e9sum\u00e9.htm")),
        L("UNIX Format", QStringLiteral("h://caf\u00e9.fr/\u00e9t\u00e9/r\u00e9sum\u00e9.htm"))}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(analyseAddress(r.address, r.ticked), r.expected) << r.address.toStdString();
}

// The helpers go through the global AnalyserForm, so a test calls createForms() before it uses
// them.
class AnalyserFormTest : public AppFixture {
protected:
  // The order matters: the stored-choices test pairs these boxes by index with its rows and its
  // value names.
  std::array<TCheckBox*, 6> boxes() const {
    TAnalyserForm* f = AnalyserForm;
    return {f->ProtocolCB, f->HostCB, f->PathCB, f->DocumentCB, f->PortCB, f->BookmarkCB};
  }
  QStringList listItems() const { return AnalyserForm->URLsComboBox->Items(); }
  // Clicks the real button, so the form's own handler runs and both the grid and the address list
  // change as they do for a user.
  void parse(const QString& text) {
    AnalyserForm->URLsComboBox->setEditText(text);
    QTest::mouseClick(AnalyserForm->SpeedButton2, Qt::LeftButton);
  }
};

// Nothing has been parsed yet, so the grid holds a single blank line rather than none, and the
// hint quotes an empty address. The size is checked as a minimum only, so a larger window passes.
TEST_F(AnalyserFormTest, DesignStateHasOneEmptyLineAndEveryBoxTicked) {
  createForms();
  EXPECT_EQ(AnalyserForm->Caption(), "URL Analyzer");
  EXPECT_EQ(AnalyserForm->gridLines(), Lines({L("", "")}));
  for (auto* b : boxes())
    EXPECT_TRUE(b->Checked()) << b->objectName().toStdString();
  EXPECT_EQ(AnalyserForm->SpeedButton2->toolTip(), "Parse the URL: \"\"");
  EXPECT_EQ(AnalyserForm->ValueEditor->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_GE(AnalyserForm->width(), 359);
  EXPECT_GE(AnalyserForm->height(), 177);
}

// Host and Port are unticked before the first parse, which leaves four part lines plus the UNIX
// line. Each parse replaces those lines, while the list grows by one entry each time: three parses
// give three entries, duplicate and empty text included.
TEST_F(AnalyserFormTest, ParseReplacesTheGridAndAppendsEveryAddressToTheList) {
  createForms();
  AnalyserForm->Show();
  AnalyserForm->HostCB->setChecked(false);
  AnalyserForm->PortCB->setChecked(false);
  parse("a://h:81/b/c.htm#top");
  EXPECT_EQ(AnalyserForm->gridLines(),
            Lines({L("Protocol", "a"), L("Path", "/b/"), L("Document", "c.htm"), L("Bookmark", "top"),
                   L("UNIX Format", "a://h:81/b/c.htm#top")}));
  // The same address again, and an empty one: both join the list.
  parse("a://h:81/b/c.htm#top");
  parse("");
  EXPECT_EQ(listItems(), QStringList({"a://h:81/b/c.htm#top", "a://h:81/b/c.htm#top", ""}));
  EXPECT_EQ(AnalyserForm->gridLines(),
            Lines({L("Protocol", ""), L("Path", ""), L("Document", ""), L("Bookmark", ""), L("UNIX Format", "")}));
}

TEST_F(AnalyserFormTest, EraseEmptiesTheListButKeepsTheTextForTheNextParse) {
  createForms();
  AnalyserForm->Show();
  parse("x#y#z");
  parse("c.htm");
  AnalyserForm->URLsComboBox->setEditText("h/b/c.htm");
  QTest::mouseClick(AnalyserForm->SpeedButton1, Qt::LeftButton);
  EXPECT_TRUE(listItems().isEmpty());
  EXPECT_EQ(AnalyserForm->URLsComboBox->currentText(), "h/b/c.htm");
  QTest::mouseClick(AnalyserForm->SpeedButton2, Qt::LeftButton);
  // With every box ticked the lines start Protocol, Host, Path, so index 2 is the path. The
  // address has no protocol, so "h" counts as a folder: "h/b/c.htm" gives "/h/b/".
  EXPECT_EQ(AnalyserForm->gridLines().at(2), L("Path", "/h/b/"));
  EXPECT_EQ(listItems(), QStringList({"h/b/c.htm"}));
}

// The hint is checked after a mouse move over the button, once for each text. An empty address
// leaves the former hint standing, so the second check expects the same string as the first.
// Quotes inside the address are not escaped.
TEST_F(AnalyserFormTest, ParseButtonHintFollowsANonEmptyAddress) {
  createForms();
  AnalyserForm->Show();
  const auto move = [] {
    // Sent straight to the button with no mouse button held, so the result does not depend on
    // where the real pointer is.
    QMouseEvent ev(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(AnalyserForm->SpeedButton2, &ev);
  };
  AnalyserForm->URLsComboBox->setEditText("a://h/\"q\"");
  move();
  EXPECT_EQ(AnalyserForm->SpeedButton2->toolTip(), "Parse the URL: \"a://h/\"q\"\"");
  AnalyserForm->URLsComboBox->setEditText("");
  move();
  EXPECT_EQ(AnalyserForm->SpeedButton2->toolTip(), "Parse the URL: \"a://h/\"q\"\"");
}

// The lambda builds the full hint, and the helper accepts it whole or, above kHintChars, as its
// two ends around an ellipsis. The frame text counts towards that limit: the 10,000-character
// title makes a hint of 10,017 characters.
TEST_F(AnalyserFormTest, ParseHintShowsTheTypedAddressLiterallyWithinTheScreen) {
  createForms();
  AnalyserForm->Show();
  testsupport::expectHintsShowEnteredTextsLiterally(
      AnalyserForm->URLsComboBox->lineEdit(), AnalyserForm->SpeedButton2,
      [](const QString& t) { return QStringLiteral("Parse the URL: \"") + t + u'"'; }, kHintChars);
}

// A stored value and the tick it should lead to; when `present` is false nothing is written and
// `value` is not used.
struct StoredChoice {
  bool present;
  int value;
  bool ticked;
};

// Both 1 and 2 tick a box, 0 clears it, and a missing value leaves it ticked as designed. The
// values are written before createForms() because the form reads them while it is being created.
TEST_F(AnalyserFormTest, CreationReadsStoredPositionAndChoices) {
  const StoredChoice rows[6] = {{true, 0, false}, {true, 2, true}, {false, 0, true},
                                {true, 1, true},  {true, 0, false}, {false, 0, true}};
  const char* names[6] = {"AnlsProt", "AnlsHost", "AnlsPath", "AnlsDoc", "AnlsPort", "AnlsBook"};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Setup, true));
    reg.WriteInteger("AnlsLeft", 40);
    for (int i = 0; i < 6; ++i)
      if (rows[i].present)
        reg.WriteInteger(names[i], rows[i].value);
  }
  createForms();
  EXPECT_EQ(AnalyserForm->x(), 40);
  EXPECT_EQ(AnalyserForm->y(), 165); // design top, none stored
  const auto b = boxes();
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(b[std::size_t(i)]->Checked(), rows[i].ticked) << names[i];
}

// Closing the window is what writes the settings: position, and all six choices, the unchanged
// ones too.
TEST_F(AnalyserFormTest, UserCloseStoresPositionAndChoicesAndOnlyHides) {
  createForms();
  AnalyserForm->Show();
  parse("a://h/d");
  AnalyserForm->move(120, 130);
  AnalyserForm->PathCB->setChecked(false);
  AnalyserForm->BookmarkCB->setChecked(false);
  AnalyserForm->close();
  EXPECT_FALSE(AnalyserForm->isVisible());
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
    EXPECT_EQ(reg.ReadInteger("AnlsLeft"), 120);
    EXPECT_EQ(reg.ReadInteger("AnlsTop"), 130);
    // The choices are stored as integers although they are read back as booleans, which fits the
    // integers that the creation test writes.
    EXPECT_EQ(reg.GetDataType("AnlsPath"), TRegDataType::rdInteger);
    EXPECT_FALSE(reg.ReadBool("AnlsPath"));
    EXPECT_FALSE(reg.ReadBool("AnlsBook"));
    EXPECT_TRUE(reg.ReadBool("AnlsProt"));
    EXPECT_TRUE(reg.ReadBool("AnlsHost"));
    EXPECT_TRUE(reg.ReadBool("AnlsDoc"));
    EXPECT_TRUE(reg.ReadBool("AnlsPort"));
  }
  // Hidden, not freed: the list and the result are still there when shown again.
  AnalyserForm->Show();
  EXPECT_EQ(listItems(), QStringList({"a://h/d"}));
  // Six parts and the UNIX line: all boxes were ticked when the address was parsed, and unticking
  // two of them later does not redo the grid.
  EXPECT_EQ(AnalyserForm->gridLines().size(), 7);
}

// The counterpart of the user close: the form is moved but destroyed without being closed, so its
// new position must not reach the store.
TEST_F(AnalyserFormTest, EndOfRunStoresNothingForTheAnalyser) {
  createForms();
  AnalyserForm->Show();
  AnalyserForm->move(77, 88);
  startup::DestroyForms();
  TRegistry reg;
  // Opened without creating it. A missing key also means that nothing was stored, so the test
  // passes then instead of failing on the open.
  if (reg.OpenKey(keys::Setup, false)) {
    EXPECT_FALSE(reg.ValueExists("AnlsLeft"));
    EXPECT_FALSE(reg.ValueExists("AnlsProt"));
  }
}

} // namespace
