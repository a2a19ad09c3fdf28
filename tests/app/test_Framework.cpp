// The form framework and the application object's rules.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Messages.h"
#include "support/AppFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

using namespace platform;

namespace {
// Each LoggingForm handler appends "name:event" here, so the order of entries is the order the
// framework ran the handlers in. The log outlives the forms and is shared by them; SetUp empties
// it, and tests empty it again to drop the creation entries.
std::vector<std::string> g_log;

class LoggingForm : public TForm {
public:
  // Forms that CreateForm makes from the plain class log under the default name, which is why the
  // expected logs below read "?:create" and the like.
  explicit LoggingForm(const char* name = "?") : m_name(name) {
    auto* l = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    l->addWidget(edit);
  }
  QLineEdit* edit;
  // Has to be set before the creation handler runs, so a form that is to fail sets it in its own
  // constructor.
  bool failCreate = false;
protected:
  void FormCreate() override {
    // Logged before the throw, so a failed creation still leaves its entry.
    g_log.push_back(m_name + ":create");
    if (failCreate)
      throw std::runtime_error("creation failed");
  }
  void FormActivate() override { g_log.push_back(m_name + ":activate"); }
  void FormShow() override { g_log.push_back(m_name + ":show"); }
  void FormHide() override { g_log.push_back(m_name + ":hide"); }
  void FormDestroy() override { g_log.push_back(m_name + ":destroy"); }
private:
  std::string m_name;
};

class FrameworkTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    msgs.install();
  }
  void TearDown() override {
    // The forms go while msgs can still take a message from their handlers. The responder is
    // emptied before the fixture, and msgs with it, is destroyed.
    Application().destroyForms();
    setMessageResponder({});
  }
  testsupport::Messages msgs;
};
} // namespace

// The last character is compared with '.' (0x2E). ' (0x27), ! (0x21), ) (0x29) and - (0x2D) sort
// before it and the text stays as it is; / (0x2F), digits and letters sort after it and get the
// stop. A text already ending in a stop, and the empty text, are unchanged.
TEST(ErrorBoxText, FullStopOnlyWhenTheLastCharacterSortsAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Invalid data type for 'Sound'", "Invalid data type for 'Sound'"}, // ' sorts before .
      {"Failed", "Failed."},
      {"Less than 4 bytes 28", "Less than 4 bytes 28."},
      {"Done.", "Done."},
      {"Really!", "Really!"},
      {"(x)", "(x)"},
      {"a/b", "a/b."},
      {"", ""},
      {"over-", "over-"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ErrorBoxText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST_F(FrameworkTest, TheReferenceIsSetBeforeTheCreationHandlerAndAFailureIsShownAndSkipped) {
  LoggingForm* first = nullptr;
  // CreateForm constructs the form itself, so the failure can't be switched on from outside in
  // time; a subclass turns it on in its constructor.
  struct Failing : LoggingForm {
    Failing() : LoggingForm("failing") { failCreate = true; }
  };
  Failing* second = nullptr;
  TApplication::setTitle("Tarvolini");
  Application().CreateForm(first);
  Application().CreateForm(second);
  // The handler threw, yet the pointer is set: the error is shown once and the form that failed
  // stays reachable.
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(msgs.errors().size(), 1u);
  EXPECT_EQ(msgs.errors()[0], "creation failed.");
  EXPECT_EQ(msgs.shown[0].caption, "Tarvolini");
  EXPECT_EQ(g_log, (std::vector<std::string>{"?:create", "failing:create"}));
}

TEST_F(FrameworkTest, ShowModalActivatesRunsItsLoopAndReturnsTheResult) {
  LoggingForm* f = nullptr;
  Application().CreateForm(f);
  g_log.clear();
  // ShowModal blocks until the form is closed, so whatever ends it must be queued first; the timer
  // then fires inside the modal loop.
  QTimer::singleShot(50, [&] { f->setModalResult(1); });
  EXPECT_EQ(f->ShowModal(), 1);
  EXPECT_FALSE(f->isVisible());
  // Showing comes before activation, and the hide handler has run by the time ShowModal returns.
  EXPECT_EQ(g_log, (std::vector<std::string>{"?:show", "?:activate", "?:hide"}));
  g_log.clear();
  // The same form is run again: the 1 left from the first showing must not leak into this result.
  QTimer::singleShot(50, [&] { f->Close(); });
  EXPECT_EQ(f->ShowModal(), 2) << "the close box cancels";
}

TEST_F(FrameworkTest, ReturnAndEscapePressTheDefaultTheFocusedOrTheCancelButton) {
  LoggingForm* f = nullptr;
  Application().CreateForm(f);
  auto* memo = new QPlainTextEdit(f);
  auto* list = new QTreeWidget(f);
  auto* item = new QTreeWidgetItem(list, {QStringLiteral("row")});
  // Without the editable flag editItem would open no editor for the in-place editor case below.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  auto* ok = new QPushButton(QStringLiteral("OK"), f);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), f);
  for (QWidget* w : std::initializer_list<QWidget*>{memo, list, ok, cancel})
    f->layout()->addWidget(w);
  ok->setDefault(true);
  f->setCancelButton(cancel);
  int oks = 0, cancels = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
  QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
  f->Show();
  // A control has the application's focus only while its window is the active one, so the cases
  // can't start earlier.
  ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::activeWindow() == f; }, 2000));

  struct Case {
    const char* name;
    // Called just before the key is sent, because some cases first change the form or, like the
    // in-place editor, use a control that does not exist until then.
    std::function<QWidget*()> focus; // gives the control that gets the keys
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int oks, cancels;
  };
  // The order matters, since changes to the form last: the memo becomes read-only only after the
  // case that types into it, and OK is disabled in the last case, where Return then presses
  // nothing.
  const Case cases[] = {
      {"edit, Return", [&] { return f->edit; }, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"edit, Ctrl+Return", [&] { return f->edit; }, Qt::Key_Return, Qt::ControlModifier, 0, 0},
      {"edit, Escape", [&] { return f->edit; }, Qt::Key_Escape, Qt::NoModifier, 0, 1},
      {"Cancel focused, Return", [&] { return cancel; }, Qt::Key_Return, Qt::NoModifier, 0, 1},
      {"multi-line edit, Return", [&] { return memo; }, Qt::Key_Return, Qt::NoModifier, 0, 0},
      {"read-only multi-line edit, Return", [&] { memo->setReadOnly(true); return memo; }, Qt::Key_Return,
       Qt::NoModifier, 1, 0},
      {"list, Return", [&] { return list; }, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"list's in-place editor, Return", [&] {
         // Opening the editor also gives it the focus, so the focused widget is the editor itself;
         // Return there ends the edit and must not reach OK.
         list->editItem(item);
         return QApplication::focusWidget();
       }, Qt::Key_Return, Qt::NoModifier, 0, 0},
      {"OK disabled, Return", [&] { ok->setEnabled(false); return f->edit; }, Qt::Key_Return, Qt::NoModifier, 0, 0},
  };
  for (const Case& c : cases) {
    oks = cancels = 0;
    QWidget* w = c.focus();
    w->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w) << c.name;
    const int lines = memo->blockCount();
    QTest::keyClick(w, c.key, c.mods);
    EXPECT_EQ(oks, c.oks) << c.name;
    EXPECT_EQ(cancels, c.cancels) << c.name;
    // Return that presses no button must still do its work in the editable memo, where it splits
    // the line: one block becomes two. The read-only memo is left out, as its text can't change.
    if (w == memo && !memo->isReadOnly()) {
      EXPECT_EQ(memo->blockCount(), lines + 1) << c.name;
    }
  }
}

TEST_F(FrameworkTest, DestroyHidesAShownFormBeforeItsDestroyHandler) {
  LoggingForm* a = nullptr;
  LoggingForm* b = nullptr;
  Application().CreateForm(a);
  Application().CreateForm(b);
  b->Show();
  g_log.clear();
  Application().destroyForms();
  // Both forms log as "?", but only b was shown, so the single hide entry is b's and must come
  // before its destroy entry.
  EXPECT_EQ(g_log, (std::vector<std::string>{"?:hide", "?:destroy", "?:destroy"}));
}

TEST_F(FrameworkTest, ACheckBoxClickRunsOnEveryChangeOfStateAndOnlyThen) {
  TCheckBox box;
  int clicks = 0;
  box.OnClick = [&] { ++clicks; };
  // The box starts unchecked, so this changes nothing and must not count; of the two calls with
  // true below, only the first does.
  box.setChecked(false);
  EXPECT_EQ(clicks, 0);
  box.setChecked(true);
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
  box.click();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.Checked());
}

TEST_F(FrameworkTest, EnablingARunningTimerDoesNotRestartIt) {
  // Ticks are held back until the forms are declared created; without this OnTimer would not run.
  Application().setFormsCreated();
  TTimer t(nullptr, 200, true);
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  QElapsedTimer clock;
  clock.start();
  // Re-enable every 50 ms: a restart would postpone the tick for ever.
  while (clock.elapsed() < 700) {
    // With a 200 ms interval, ticks fall due at about 200, 400 and 600 ms. Two are asked for,
    // which leaves room for a late one.
    t.setEnabled(true);
    testsupport::processFor(50);
  }
  EXPECT_GE(ticks, 2);
}

TEST_F(FrameworkTest, AHandlerErrorIsShownAndTheProgramCarriesOn) {
  // Errors thrown from handlers that Qt's own dispatch runs: a timer tick and a click.
  TApplication::setTitle("Tarvolini");
  Application().setFormsCreated();
  int ticks = 0;
  TTimer timer(nullptr, 10, true);
  timer.OnTimer = [&] {
    // Only the first tick throws; the later ones show that the timer survives the error.
    if (++ticks == 1)
      throw std::runtime_error("tick failed");
  };
  TCheckBox box("Box");
  // An int is no std::exception and carries no text, so the box can only say "Unknown error."
  box.OnClick = [] { throw 42; };
  box.show();
  bool later = false;
  QTimer::singleShot(30, [&] { QTest::mouseClick(&box, Qt::LeftButton); });
  QTimer::singleShot(60, [&] { later = true; });
  // Waits for three ticks as well as the click, so the timer is known to have run on after its own
  // error.
  ASSERT_TRUE(testsupport::waitFor([&] { return later && ticks >= 3; }));
  auto errors = msgs.errors();
  // Sorted so that the check does not depend on which error came first; the capital U sorts before
  // the small t.
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<QString>{"Unknown error.", "tick failed."}));
  EXPECT_TRUE(box.Checked()) << "the click took effect";
  EXPECT_EQ(msgs.shown[0].caption, "Tarvolini");
}

TEST(ComboBox, AFilledListNeitherSizesTheBoxNorChangesItsText) {
  TComboBox box;
  box.setEditable(true);
  box.setEditText("typed");
  const QSize empty = box.sizeHint();
  QStringList many;
  // Each item is 152 to 168 characters long, for example 19 characters repeated 8 times for the
  // first, so a box that sized itself to its contents would clearly grow.
  for (int i = 0; i < 1000; ++i)
    many << QString("http://127.0.0.1/%1/").arg(i).repeated(8);
  box.setItems(many);
  EXPECT_EQ(box.sizeHint(), empty);
  EXPECT_EQ(box.count(), 1000);
  EXPECT_EQ(box.currentText(), "typed");
}

namespace {
// A box as it was made while it made its list at once: the adjust policy set and the list
// made in its constructor.
class ListMadeAtOnce : public QComboBox {
public:
  ListMadeAtOnce() {
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    // Called for its side effect: Qt makes the popup list the first time the view is asked for.
    view();
  }
};

// The things done to both boxes, one at a time. Popup is the step expected to make the list in
// TComboBox; SheetFont makes Qt build it too.
enum class BoxStep { Editable, Items, IconItems, Placeholder, SmallFont, LargeFont, ParentFont, SheetFont, Palette,
                     LongerContents, AskHints, Popup };

// What is compared between the two open lists. The picture also catches differences that the
// separate values miss.
struct ListLook {
  bool shown;
  QRect geometry;
  QFont popupFont, font;
  QPalette popupPalette, palette;
  std::string delegate;
  Qt::ScrollBarPolicy scrollBar;
  int rows, current;
  QImage image;
};

// Looks among the children by class name, because the container class is private to Qt and asking
// view() would make the very list being looked for.
bool hasList(const QComboBox& box) {
  const QObjectList inside = box.children();
  return std::any_of(inside.begin(), inside.end(), [](QObject* c) { return c->inherits("QComboBoxPrivateContainer"); });
}

// Each box sits in a window of its own at the same place, so that both lists open at one place.
template <class Box> void applyStep(Box& box, BoxStep step) {
  QPixmap red(16, 16);
  red.fill(Qt::red);
  switch (step) {
  case BoxStep::Editable: box.setEditable(true); break;
  case BoxStep::Items: box.addItems({"http://127.0.0.1/alpha", "beta", "gamma"}); break;
  case BoxStep::IconItems: box.addItem(QIcon(red), "with icon"); break;
  case BoxStep::Placeholder: box.setPlaceholderText("Type the address of a page here"); break;
  case BoxStep::SmallFont: {
    QFont f = box.font();
    f.setPixelSize(11);
    box.setFont(f);
    break;
  }
  case BoxStep::LargeFont: box.setFont(QFont("DejaVu Sans Mono", 16)); break;
  case BoxStep::ParentFont: {
    QFont f("DejaVu Serif");
    f.setPixelSize(19);
    // Set on the window, not the box, so the box gets it by inheritance; a box with a font of its
    // own takes a different path.
    box.window()->setFont(f);
    break;
  }
  case BoxStep::SheetFont: box.window()->setStyleSheet("QComboBox { font-size: 21px }"); break;
  case BoxStep::Palette: {
    QPalette p = box.palette();
    p.setColor(QPalette::Base, QColor(250, 240, 200));
    p.setColor(QPalette::Text, QColor(20, 20, 120));
    box.setPalette(p);
    break;
  }
  case BoxStep::LongerContents: box.setMinimumContentsLength(15); break;
  // The results are dropped on purpose: QComboBox remembers its hints, so asking here shows
  // whether a later step still refreshes them.
  case BoxStep::AskHints:
    box.sizeHint();
    box.minimumSizeHint();
    break;
  case BoxStep::Popup:
    box.showPopup();
    QTest::qWait(20);
    break;
  }
}
} // namespace

// Every step is applied to a reference box and to a TComboBox, and the two are compared after each
// one. The order within a case is what is tested: the same font, for instance, is given before the
// list exists in one case and after it in another.
TEST(ComboBox, MakesItsListOnFirstUseAndMeasuresAndShowsAsABoxThatMadeItAtOnce) {
  using S = BoxStep;
  struct Case {
    const char* name;
    std::vector<BoxStep> steps;
  };
  const Case cases[] = {
      {"pick-only, empty", {S::AskHints, S::Popup}},
      {"pick-only with items", {S::Items, S::AskHints, S::Popup, S::AskHints}},
      {"pick-only, icons", {S::Items, S::IconItems, S::AskHints, S::Popup}},
      {"editable with items", {S::Editable, S::Items, S::AskHints, S::Popup}},
      {"editable, placeholder", {S::Editable, S::Placeholder, S::Items, S::Popup}},
      {"placeholder after the hints", {S::Items, S::AskHints, S::Placeholder, S::AskHints, S::Popup, S::SmallFont}},
      {"fonts before the list", {S::Editable, S::Items, S::AskHints, S::SmallFont, S::AskHints, S::LargeFont, S::Popup}},
      {"font after the list", {S::Editable, S::Items, S::Popup, S::LargeFont, S::Popup}},
      {"the window's font", {S::Items, S::AskHints, S::ParentFont, S::Editable, S::Popup}},
      {"longer contents", {S::Editable, S::AskHints, S::LongerContents, S::Items, S::Popup}},
      {"palette", {S::Items, S::Palette, S::Popup}},
      {"editable, palette, icons", {S::Palette, S::Editable, S::IconItems, S::Items, S::Popup}},
      // Qt makes the list for a style sheet itself.
      {"a style sheet's font", {S::Editable, S::Items, S::AskHints, S::SheetFont, S::AskHints}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QWidget beforeWindow, nowWindow;
    auto* before = new ListMadeAtOnce;
    auto* now = new TComboBox;
    for (auto [window, box] : {std::pair<QWidget*, QComboBox*>{&beforeWindow, before}, {&nowWindow, now}}) {
      auto* l = new QVBoxLayout(window);
      // The layout hands the box to its window, so both boxes are deleted with the windows at the
      // end of each case.
      l->addWidget(box);
      l->addStretch();
      window->setGeometry(100, 100, 420, 300);
      window->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&nowWindow));
    bool shown = false, sheet = false;
    for (BoxStep step : k.steps) {
      applyStep(*before, step);
      applyStep(*now, step);
      shown = shown || step == S::Popup;
      sheet = sheet || step == S::SheetFont;
      // Until a style sheet is set, the list must exist exactly from the first Popup step on.
      // After one, Qt may make it earlier, so only the measures are compared.
      if (!sheet) {
        EXPECT_EQ(hasList(*now), shown) << "step " << int(step);
      }
      EXPECT_EQ(now->sizeHint(), before->sizeHint()) << "step " << int(step);
      EXPECT_EQ(now->minimumSizeHint(), before->minimumSizeHint()) << "step " << int(step);
      // A changed hint reaches the geometry through a posted layout request, so the event loop
      // must turn before positions are compared.
      QTest::qWait(1);
      EXPECT_EQ(now->geometry(), before->geometry()) << "step " << int(step);
      // Pick-only boxes have no line edit. Testing one box is enough, as both went through the
      // same steps.
      if (before->lineEdit()) {
        EXPECT_EQ(now->lineEdit()->geometry(), before->lineEdit()->geometry()) << "step " << int(step);
      }
      if (step != S::Popup)
        continue;
      // Each list is looked at alone, as the only open popup.
      for (QComboBox* box : {static_cast<QComboBox*>(before), static_cast<QComboBox*>(now)}) {
        // The Popup step left both lists open; they are closed first so that neither covers the
        // other or takes its events.
        box->hidePopup();
        QTest::qWait(1);
      }
      const auto look = [](QComboBox* box) {
        box->showPopup();
        QTest::qWait(20);
        QAbstractItemView* v = box->view();
        QWidget* popup = v->window();
        const ListLook seen{v->isVisible(), popup->geometry(), popup->font(), v->font(), popup->palette(), v->palette(),
                            v->itemDelegate()->metaObject()->className(), v->verticalScrollBarPolicy(),
                            v->model()->rowCount(), v->currentIndex().row(), popup->grab().toImage()};
        box->hidePopup();
        QTest::qWait(1);
        return seen;
      };
      // Initialised from left to right, so the reference list is closed again before the other
      // opens.
      const ListLook was = look(before), is = look(now);
      EXPECT_EQ(is.shown, was.shown);
      // In the "pick-only, empty" case the popup was asked for but has no rows, so it must stay
      // hidden in both boxes.
      EXPECT_EQ(is.shown, now->count() > 0) << "only an empty list stays closed";
      EXPECT_EQ(is.geometry, was.geometry);
      EXPECT_EQ(is.popupFont, was.popupFont) << is.popupFont.toString().toStdString();
      EXPECT_EQ(is.font, was.font) << is.font.toString().toStdString() << " / " << was.font.toString().toStdString();
      EXPECT_EQ(is.popupPalette, was.popupPalette);
      EXPECT_EQ(is.palette, was.palette);
      EXPECT_EQ(is.delegate, was.delegate);
      EXPECT_EQ(is.scrollBar, was.scrollBar);
      EXPECT_EQ(is.rows, was.rows);
      EXPECT_EQ(is.current, was.current);
      EXPECT_TRUE(is.image == was.image) << "the list looks the same";
    }
  }
}

TEST(ComboBox, AListQtMakesByItselfIsTakenAsWell) {
  // A key without a character goes to Qt's own keyboard search, which makes the list.
  QWidget window;
  auto* box = new TComboBox(&window);
  box->addItems({"alpha", "beta", "gamma"});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Backspace);
  ASSERT_TRUE(hasList(*box));
  // Lets the box react to the list it did not ask for before its size policy is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(box->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // A character typed into the list goes on with the box's own search.
  QTest::keyClick(box->view(), 'g');
  EXPECT_EQ(box->view()->currentIndex().data().toString(), "gamma");
}

// The bar is the top 20 pixels of the frame. A corner is kept while enough of the bar can be
// reached, and is otherwise moved just far enough to bring it onto the nearest screen.
TEST(TitleBarOnScreen, AStoredCornerThatHidesTheTitleBarIsPulledBack) {
  const QList<QRect> one = {QRect(0, 0, 1280, 1024)};
  // The second screen starts 200 pixels lower, so a y of 100 is fine on the first but above the
  // top of the second.
  const QList<QRect> two = {QRect(0, 0, 1280, 1024), QRect(1280, 200, 800, 600)};
  struct Case {
    const char* name;
    QRect frame;
    QList<QRect> screens;
    QPoint expected;
  };
  // Worked values: below the bottom, y becomes 1024 - 20 = 1004; right of the screen, x becomes
  // 1280 - 355 = 925; near the second screen, whose edges are 2080 and 800, the corner becomes
  // 2080 - 355 = 1725 and 800 - 20 = 780. At x = 1100 the frame still shows 180 pixels and stays.
  // A frame wider than the screen can't fit, so its left edge goes to 0.
  const Case cases[] = {
      {"inside", {196, 133, 355, 377}, one, {196, 133}},
      {"bar partly right of the screen, a grip left", {1100, 133, 355, 377}, one, {1100, 133}},
      {"above the top", {196, -7, 355, 377}, one, {196, 0}},
      {"far above", {196, -5000, 355, 377}, one, {196, 0}},
      {"below the bottom", {196, 1020, 355, 377}, one, {196, 1004}},
      {"left of the screen", {-340, 133, 355, 377}, one, {0, 133}},
      {"right of the screen", {1250, 133, 355, 377}, one, {925, 133}},
      {"on the second screen", {1500, 300, 355, 377}, two, {1500, 300}},
      {"above the second screen", {1500, 100, 355, 377}, two, {1500, 200}},
      {"between screens, nearer the second", {1900, 900, 355, 377}, two, {1725, 780}},
      {"wider than the screen, its bar in reach", {-50, 50, 1400, 300}, one, {-50, 50}},
      {"wider than the screen, above it", {-50, -30, 1400, 300}, one, {0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titleBarOnScreen(c.frame, 20, c.screens), c.expected) << c.name;
}
