// The list view: before its tree view exists it answers as the tree would, and the tree it
// makes when shown has the rows, settings, signals and Tab place the list was given.
#include "platform/Controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using platform::TListView;

namespace {
// The same calls on the list and on a plain tree widget.
void configure(TListView& list, QTreeWidget& tree, const std::function<void(TListView&)>& onList,
               const std::function<void(QTreeWidget&)>& onTree) {
  // The list goes first and the tree second, each through its own function, because the two types
  // share no common interface for these calls.
  onList(list);
  onTree(tree);
}

// Reads the rows through the list's own calls, so it works both before and after the view exists.
// The overload below does the same for a plain tree, which lets the tests compare the two results
// directly.
QStringList texts(TListView& list, int column) {
  QStringList t;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    t << list.topLevelItem(i)->text(column);
  return t;
}

QStringList texts(QTreeWidget& tree, int column) {
  QStringList t;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    t << tree.topLevelItem(i)->text(column);
  return t;
}

// A row kind of its own that sorts by the length of its first text.
class ShortFirst : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // The sort column plays no part here. Sorting by column 1 with these rows still orders them by
  // the length of column 0, which shows whether the list calls the item's own operator instead of
  // comparing texts itself.
  bool operator<(const QTreeWidgetItem& other) const override { return text(0).size() < other.text(0).size(); }
};
} // namespace

TEST(ListView, HeaderHintsFrameAndSizeHintsAreTheTreesBeforeTheViewExists) {
  // One header set-up. The font function gets a plain QWidget, as the font is set on the list
  // itself and must reach the header's measurements from there.
  struct Case {
    const char* name;
    QStringList labels;
    bool sorting;
    std::function<void(QWidget&)> font;
  };
  const Case cases[] = {
      {"plain", {"Site", "Date & time", "URL"}, false, [](QWidget&) {}},
      {"long and empty", {"A rather long header text for a column", "", "i"}, false, [](QWidget&) {}},
      {"sorting shows an indicator", {"Site", "URL"}, true, [](QWidget&) {}},
      {"own font", {"Connection", "Start", "End"}, false,
       [](QWidget& w) {
         // Starts from the widget's current font and makes it 5 points larger and italic, so hints
         // measured with the default font would come out wrong.
         QFont f = w.font();
         f.setPointSize(f.pointSize() + 5);
         f.setItalic(true);
         w.setFont(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListView list;
    c.font(list);
    list.setHeaderLabels(c.labels);
    list.setSortingEnabled(c.sorting);
    // The list's answers are stored before the view exists. Once it does, the same calls could
    // simply be passed to the tree and the comparison would show nothing.
    std::vector<int> hints;
    for (int i = 0; i < int(c.labels.size()); ++i)
      hints.push_back(list.sectionSizeHint(i));
    const QSize size = list.sizeHint(), minimum = list.minimumSizeHint();
    const int frame = list.frameWidth();
    // Proves that none of the questions above made the view, so the stored numbers are the list's
    // own.
    ASSERT_FALSE(list.hasView());
    QHeaderView* header = list.header();
    for (int i = 0; i < int(c.labels.size()); ++i)
      EXPECT_EQ(hints[size_t(i)], header->sectionSizeHint(i)) << "column " << i;
    EXPECT_EQ(size, list.view()->sizeHint());
    EXPECT_EQ(minimum, list.view()->minimumSizeHint());
    EXPECT_EQ(frame, list.view()->frameWidth());
  }
}

TEST(ListView, SortingWithoutAViewGivesTheTreesOrder) {
  // The rows hold repeated texts, texts differing only in case, numbers kept as text, empty texts
  // and a letter outside ASCII. Column 2 has just x and y, so sorting by it leaves many ties.
  const QList<QStringList> rows = {{"b", "10", "x"}, {"B", "9", "y"}, {"a", "10", "x"}, {"", "2", "y"},
                                   {"b", "1", "x"}, {"\u00e9", "10", "y"}, {"A", "", "x"}};
  struct Case {
    int column;
    Qt::SortOrder order;
    bool ownKind;
  };
  const Case cases[] = {{0, Qt::AscendingOrder, false}, {0, Qt::DescendingOrder, false}, {1, Qt::AscendingOrder, false},
                        {2, Qt::AscendingOrder, false}, {2, Qt::DescendingOrder, false}, {0, Qt::AscendingOrder, true},
                        {1, Qt::DescendingOrder, true}};
  // Each case starts with a new list and tree, so no earlier sort affects the order of ties.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << (c.order == Qt::AscendingOrder ? " up" : " down")
                                    << (c.ownKind ? " own kind" : ""));
    TListView list;
    QTreeWidget tree;
    list.setColumnCount(3);
    tree.setColumnCount(3);
    for (const QStringList& r : rows) {
      // An item can belong to one tree only, so the list and the tree each get an item of their
      // own made from the same texts.
      list.addTopLevelItem(c.ownKind ? new ShortFirst(r) : new QTreeWidgetItem(r));
      tree.addTopLevelItem(c.ownKind ? new ShortFirst(r) : new QTreeWidgetItem(r));
    }
    list.sortItems(c.column, c.order);
    tree.sortItems(c.column, c.order);
    // Sorting must not have made the view, or the order compared below would be the tree's own
    // work.
    ASSERT_FALSE(list.hasView());
    // All columns are compared, not just the sorted one. After sorting by column 2 the four x rows
    // look alike there whatever their order, and only columns 0 and 1 show whether ties fell as in
    // the tree.
    for (int col = 0; col < 3; ++col)
      EXPECT_EQ(texts(list, col), texts(tree, col)) << "column " << col;
    EXPECT_EQ(list.sortColumn(), tree.sortColumn());
    // The view keeps the order and sorts on from it the same way.
    list.view();
    EXPECT_EQ(texts(list, 1), texts(tree, 1));
    // The second sort begins from the order the first one left. Three rows have "10" in column 1,
    // so column 0 shows whether those ties come out as in the plain tree.
    list.sortItems(1, Qt::AscendingOrder);
    tree.sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(texts(list, 0), texts(tree, 0));
  }
}

TEST(ListView, TheViewTakesTheRowsAndEverySettingGivenBefore) {
  // Pairs the calls on the list with the calls on a plain tree that should give the same result.
  // Header settings are made on the list directly but through header() on the tree.
  struct Case {
    const char* name;
    std::function<void(TListView&)> list;
    std::function<void(QTreeWidget&)> tree;
  };
  // The tree as the list's own: no root decoration, uniform rows, extended row selection.
  const auto base = [](QTreeWidget& t) {
    // These are settings a plain QTreeWidget does not start with, so every reference tree needs
    // them before its own case's calls.
    t.setRootIsDecorated(false);
    t.setUniformRowHeights(true);
    t.setSelectionMode(QAbstractItemView::ExtendedSelection);
    t.setAllColumnsShowFocus(true);
  };
  const Case cases[] = {
      {"as made", [](TListView&) {}, base},
      {"one hidden column",
       [](TListView& l) {
         // No labels are given here, so the header text compared later is whatever a tree with one
         // column has by default.
         l.setColumnCount(1);
         l.setHeaderHidden(true);
         l.setSortingEnabled(false);
         l.setSelectionMode(QAbstractItemView::SingleSelection);
         l.setEditTriggers(QAbstractItemView::NoEditTriggers);
       },
       [&](QTreeWidget& t) {
         base(t);
         t.setColumnCount(1);
         t.setHeaderHidden(true);
         t.setSortingEnabled(false);
         t.setSelectionMode(QAbstractItemView::SingleSelection);
         t.setEditTriggers(QAbstractItemView::NoEditTriggers);
       }},
      {"labelled and sized",
       [](TListView& l) {
         // At this point there is just the default column, so a width for column 3 has nothing to
         // apply to. If the list kept it for later, column 3 would differ from the tree's once the
         // labels bring it in.
         l.setColumnWidth(3, 40); // not there yet: ignored
         l.setHeaderLabels({"Site", "URL", "Last visit", "Visits"});
         l.setSortingEnabled(false);
         // Comes after the sorting call on purpose: in Qt, setSortingEnabled also sets whether the
         // header is clickable, so the later call decides.
         l.setSectionsClickable(true);
         l.setSectionsMovable(false);
         l.setStretchLastSection(false);
         l.setColumnWidth(0, 120);
         l.setColumnWidth(2, 90);
         // Goes from four labelled columns to six, so columns 4 and 5 have no label or width of
         // their own and must match the tree's defaults.
         l.setColumnCount(6);
         l.setSelectionBehavior(QAbstractItemView::SelectItems);
         l.setRootIsDecorated(true);
         l.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
       },
       [&](QTreeWidget& t) {
         base(t);
         t.setColumnWidth(3, 40);
         t.setHeaderLabels({"Site", "URL", "Last visit", "Visits"});
         t.setSortingEnabled(false);
         t.header()->setSectionsClickable(true);
         t.header()->setSectionsMovable(false);
         t.header()->setStretchLastSection(false);
         t.setColumnWidth(0, 120);
         t.setColumnWidth(2, 90);
         t.setColumnCount(6);
         t.setSelectionBehavior(QAbstractItemView::SelectItems);
         t.setRootIsDecorated(true);
         t.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
       }},
      {"sorting turned off after a clickable header",
       [](TListView& l) {
         // The reverse order of the case above. Turning sorting off last also turns clicking off
         // in Qt, so the earlier request for a clickable header must not survive. A list that only
         // remembered each setting's last value would get this wrong.
         l.setHeaderLabels({"a", "b"});
         l.setSectionsClickable(true);
         l.setSortingEnabled(true);
         l.setSortingEnabled(false);
         // Sorts once by call while automatic sorting is off, so the view must take over the sort
         // column without sorting being switched on.
         l.sortItems(1, Qt::AscendingOrder);
       },
       [&](QTreeWidget& t) {
         base(t);
         t.setHeaderLabels({"a", "b"});
         t.header()->setSectionsClickable(true);
         t.setSortingEnabled(true);
         t.setSortingEnabled(false);
         t.sortItems(1, Qt::AscendingOrder);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListView list;
    QTreeWidget tree;
    // The settings come before the rows, so rows are added to a list that is already set up.
    configure(list, tree, c.list, c.tree);
    for (const char* r : {"r1", "r2", "r3"}) {
      list.addTopLevelItem(new QTreeWidgetItem(QStringList{r, QString(r) + "b"}));
      tree.addTopLevelItem(new QTreeWidgetItem(QStringList{r, QString(r) + "b"}));
    }
    // Counts and header before, as the tree gives them.
    EXPECT_EQ(list.columnCount(), tree.columnCount());
    EXPECT_EQ(list.selectionMode(), tree.selectionMode());
    EXPECT_EQ(list.isHeaderHidden(), tree.isHeaderHidden());
    for (int col = 0; col < tree.columnCount(); ++col)
      EXPECT_EQ(list.headerItem()->text(col), tree.headerItem()->text(col)) << "column " << col;
    ASSERT_FALSE(list.hasView());
    // The pointer is kept from before the view exists. Afterwards the same item must report the
    // view as its tree, which shows that rows are handed over and not copied, and that pointers
    // callers hold stay good.
    QTreeWidgetItem* first = list.topLevelItem(0);
    EXPECT_EQ(first->parent(), nullptr);
    // From here the view made from the stored settings is compared with the reference tree,
    // setting by setting.
    QTreeWidget* v = list.view();
    EXPECT_EQ(first->treeWidget(), v);
    EXPECT_EQ(texts(list, 0), texts(tree, 0));
    EXPECT_EQ(v->columnCount(), tree.columnCount());
    for (int col = 0; col < tree.columnCount(); ++col) {
      SCOPED_TRACE(testing::Message() << "column " << col);
      EXPECT_EQ(v->headerItem()->text(col), tree.headerItem()->text(col));
      EXPECT_EQ(v->columnWidth(col), tree.columnWidth(col));
    }
    EXPECT_EQ(v->isHeaderHidden(), tree.isHeaderHidden());
    EXPECT_EQ(v->isSortingEnabled(), tree.isSortingEnabled());
    EXPECT_EQ(v->sortColumn(), tree.sortColumn());
    EXPECT_EQ(v->header()->sectionsClickable(), tree.header()->sectionsClickable());
    EXPECT_EQ(v->header()->sectionsMovable(), tree.header()->sectionsMovable());
    EXPECT_EQ(v->header()->stretchLastSection(), tree.header()->stretchLastSection());
    EXPECT_EQ(v->selectionMode(), tree.selectionMode());
    EXPECT_EQ(v->selectionBehavior(), tree.selectionBehavior());
    EXPECT_EQ(v->editTriggers(), tree.editTriggers());
    EXPECT_EQ(v->rootIsDecorated(), tree.rootIsDecorated());
    EXPECT_EQ(v->uniformRowHeights(), tree.uniformRowHeights());
    EXPECT_EQ(v->allColumnsShowFocus(), tree.allColumnsShowFocus());
  }
}

TEST(ListView, RowsTakenAndClearedBeforeTheViewAreGoneFromIt) {
  TListView list;
  // Pointers are kept only for the two rows used after clear(); the rows added next are given up
  // to the list.
  QTreeWidgetItem* kept = new QTreeWidgetItem(QStringList{"kept"});
  QTreeWidgetItem* taken = new QTreeWidgetItem(QStringList{"taken"});
  list.addTopLevelItems({new QTreeWidgetItem(QStringList{"cleared"}), new QTreeWidgetItem(QStringList{"too"})});
  list.clear();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  list.addTopLevelItem(taken);
  // Inserting at 0 puts this row ahead of the one added first, so the expected order is kept,
  // taken.
  list.insertTopLevelItem(0, kept);
  list.addTopLevelItem(kept); // already in the list: the tree would refuse it too
  EXPECT_EQ(texts(list, 0), (QStringList{"kept", "taken"}));
  // Taking a row hands it to the caller, which is why the test deletes it at the end. An index
  // past the end, such as 5 with one row left, gives null.
  EXPECT_EQ(list.takeTopLevelItem(1), taken);
  EXPECT_EQ(list.takeTopLevelItem(5), nullptr);
  EXPECT_EQ(list.indexOfTopLevelItem(kept), 0);
  EXPECT_TRUE(list.selectedItems().isEmpty());
  EXPECT_EQ(list.currentItem(), nullptr);
  EXPECT_FALSE(list.hasView());
  EXPECT_EQ(list.view()->topLevelItemCount(), 1);
  // The taken row must not have been attached when the view was made, or deleting it below would
  // also change the view.
  EXPECT_EQ(taken->treeWidget(), nullptr);
  delete taken;
}

// Made when the list is first shown: the rows, the delegate, the signals connected before,
// the Tab place and the list's tool tip.
TEST(ListView, TheShownListIsAWorkingTreeInTheListsPlace) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Qt's default Tab order follows the order in which widgets are made. The view is made later
  // than both edits, so without special handling it would come after the second one.
  auto* before = new QLineEdit(&window);
  auto* list = new TListView(&window);
  auto* after = new QLineEdit(&window);
  layout->addWidget(before);
  layout->addWidget(list);
  layout->addWidget(after);
  list->setToolTip(QStringLiteral("the list's hint"));
  list->setColumnCount(2);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Set by the maker when it runs. It is still null until the view exists, and afterwards shows
  // which parent the delegate was given.
  QObject* delegateParent = nullptr;
  list->setItemDelegateMaker([&](QObject* parent) {
    delegateParent = parent;
    return new QStyledItemDelegate(parent);
  });
  for (const char* r : {"one", "two", "three"})
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{r, r}));
  // Both spies listen to the list before there is a tree, so the tree's signals must be passed on
  // to connections made earlier.
  QSignalSpy selection(list, &TListView::selectionChanged);
  QSignalSpy clicked(list, &TListView::sectionClicked);
  EXPECT_EQ(delegateParent, nullptr);
  ASSERT_FALSE(list->hasView());

  window.resize(300, 300);
  window.show();
  // Clicks and keys need a window on screen, and focus needs an active one, so both waits come
  // before any input.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(list->hasView());
  QTreeWidget* v = list->view();
  EXPECT_TRUE(v->isVisible());
  // The view has to fill the list completely, in the list's own coordinates.
  EXPECT_EQ(v->geometry(), list->rect());
  EXPECT_EQ(delegateParent, v);
  EXPECT_EQ(v->itemDelegate()->parent(), v);

  // The item's rectangle is in viewport coordinates, so the click is sent to the viewport. One
  // click must give exactly one selection signal.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_EQ(selection.count(), 1);
  EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(1)});
  EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
  // The key goes to whichever widget has the focus, so this also checks that the click moved the
  // focus into the list.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{list->topLevelItem(2)});
  QHeaderView* h = list->header();
  // A header without sorting does not react to clicks until this is set, and no section signal
  // would come.
  h->setSectionsClickable(true);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
  EXPECT_EQ(clicked.count(), 1);
  // The first recorded signal's first argument is the column number, 1 for the second column.
  EXPECT_EQ(clicked.value(0).value(0).toInt(), 1);

  // Walks forwards through all three widgets and one step back, so the view's place is checked
  // from both sides.
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), v);
  QTest::keyClick(v, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), v);

  // A hover over a row without a hint of its own shows the list's.
  const QPoint inRow = list->visualItemRect(list->topLevelItem(0)).center();
  // The event is made by hand and sent directly, which avoids waiting for the hover delay. It
  // needs the position both in the viewport and on the screen.
  QHelpEvent help(QEvent::ToolTip, inRow, list->viewport()->mapToGlobal(inRow));
  QApplication::sendEvent(list->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "the list's hint");
}
