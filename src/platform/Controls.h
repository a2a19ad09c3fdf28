#pragma once
// Controls with the properties the program's windows use that Qt's own do not offer:
// list views with grid lines, page controls with a flat-button style, combo boxes with
// auto-complete and automatic drop-down, a status bar of fixed-width panels, an image list.
#include <QComboBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// A list of rows in columns with optional grid lines. A form made at start fills and reads
// its lists long before (or without) showing them, so the list holds its rows and settings
// itself and makes the real tree view only when it is first shown or asked for something
// only a view has: an item view loads a large part of the widget library and its fonts.
// The rows are plain top-level `QTreeWidgetItem`s throughout; the names follow QTreeWidget.
class TListView : public QWidget {
  Q_OBJECT
public:
  using DelegateMaker = std::function<QAbstractItemDelegate*(QObject* parent)>;
  explicit TListView(QWidget* parent = nullptr);
  ~TListView() override;

  bool GridLines() const { return m_grid; }
  void setGridLines(bool on);

  // The tree view itself, made on this first call.
  QTreeWidget* view() const;
  bool hasView() const { return m_view != nullptr; }

  // Rows.
  int topLevelItemCount() const;
  QTreeWidgetItem* topLevelItem(int index) const;
  int indexOfTopLevelItem(QTreeWidgetItem* item) const;
  void addTopLevelItem(QTreeWidgetItem* item);
  void addTopLevelItems(const QList<QTreeWidgetItem*>& items);
  void insertTopLevelItem(int index, QTreeWidgetItem* item);
  void insertTopLevelItems(int index, const QList<QTreeWidgetItem*>& items);
  QTreeWidgetItem* takeTopLevelItem(int index);
  void clear();
  // Stable, by the rows' own operator<, as the tree sorts.
  void sortItems(int column, Qt::SortOrder order);
  int sortColumn() const;

  // Columns and header.
  int columnCount() const;
  void setColumnCount(int columns);
  QTreeWidgetItem* headerItem() const;
  void setHeaderLabels(const QStringList& labels);
  bool isHeaderHidden() const;
  void setHeaderHidden(bool hide);
  int columnWidth(int column) const;
  void setColumnWidth(int column, int width);
  void resizeColumnToContents(int column);
  // The width the header asks for the column, worked out as the header does, without one.
  int sectionSizeHint(int column) const;
  void setSectionsClickable(bool on);
  void setSectionsMovable(bool on);
  void setStretchLastSection(bool on);
  QHeaderView* header() const;

  // Behaviour.
  bool isSortingEnabled() const;
  void setSortingEnabled(bool on);
  QAbstractItemView::SelectionMode selectionMode() const;
  void setSelectionMode(QAbstractItemView::SelectionMode mode);
  QAbstractItemView::SelectionBehavior selectionBehavior() const;
  void setSelectionBehavior(QAbstractItemView::SelectionBehavior behavior);
  QAbstractItemView::EditTriggers editTriggers() const;
  void setEditTriggers(QAbstractItemView::EditTriggers triggers);
  bool rootIsDecorated() const;
  void setRootIsDecorated(bool show);
  bool uniformRowHeights() const;
  void setUniformRowHeights(bool uniform);
  bool allColumnsShowFocus() const;
  void setAllColumnsShowFocus(bool enable);
  // The delegate is made with the view, its parent.
  void setItemDelegateMaker(DelegateMaker make);
  QAbstractItemDelegate* itemDelegate() const;

  // The tree's frame and size hints, the same before the view exists.
  int frameWidth() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Services of the view itself. Before it exists nothing is selected and no row is current.
  QWidget* viewport() const;
  QItemSelectionModel* selectionModel() const;
  QTreeWidgetItem* currentItem() const;
  void setCurrentItem(QTreeWidgetItem* item);
  void setCurrentItem(QTreeWidgetItem* item, int column);
  void setCurrentItem(QTreeWidgetItem* item, int column, QItemSelectionModel::SelectionFlags command);
  QList<QTreeWidgetItem*> selectedItems() const;
  void selectAll();
  void clearSelection();
  void scrollToItem(const QTreeWidgetItem* item, QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible);
  QRect visualItemRect(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* itemAt(const QPoint& p) const;
  void editItem(QTreeWidgetItem* item, int column = 0);

signals:
  // Those of the view and of its selection model and header, connected when it is made.
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void itemSelectionChanged();
  void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void itemChanged(QTreeWidgetItem* item, int column);
  void itemClicked(QTreeWidgetItem* item, int column);
  void itemDoubleClicked(QTreeWidgetItem* item, int column);
  void itemActivated(QTreeWidgetItem* item, int column);
  void sectionClicked(int logicalIndex);

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;

private:
  struct Hints {
    QSize size, minimum;
    int frame = 0;
  };
  const Hints& standInHints() const;
  void makeView();
  // A setting goes to the view, or is kept until the view takes it.
  template <class Kept, class Base, class Arg>
  void setOrKeep(Kept& kept, Arg value, void (Base::*set)(Arg));
  void setOrKeepInHeader(std::optional<bool>& kept, bool on, void (QHeaderView::*set)(bool));

  bool m_grid = false;
  QTreeWidget* m_view = nullptr;
  mutable std::optional<Hints> m_hints;
  // Kept until the view takes them.
  QList<QTreeWidgetItem*> m_rows;
  QTreeWidgetItem* m_header = nullptr;
  int m_columns = 1;
  std::vector<std::pair<int, int>> m_widths;
  bool m_headerHidden = false;
  bool m_sorting = false;
  int m_sortColumn = 0;
  Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
  bool m_sorted = false;
  std::optional<bool> m_clickable, m_movable, m_stretchLast;
  QAbstractItemView::SelectionMode m_selectionMode = QAbstractItemView::ExtendedSelection;
  QAbstractItemView::SelectionBehavior m_selectionBehavior = QAbstractItemView::SelectRows;
  QAbstractItemView::EditTriggers m_editTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;
  bool m_rootDecorated = false;
  bool m_uniformRows = true;
  bool m_allColumnsFocus = true;
  DelegateMaker m_delegate;
};

class TPageControl : public QTabWidget {
  Q_OBJECT
public:
  enum class Style { Tabs, FlatButtons };
  explicit TPageControl(QWidget* parent = nullptr);
  Style style() const { return m_style; }
  void setStyle(Style s);
  int ActivePageIndex() const { return currentIndex(); }
  void setActivePageIndex(int i) { setCurrentIndex(i); }
  // As QTabWidget's, but the first page added is not laid out while the control is hidden.
  int addTab(QWidget* page, const QString& label) { return addTab(page, QIcon(), label); }
  int addTab(QWidget* page, const QIcon& icon, const QString& label);
protected:
  void showEvent(QShowEvent* e) override;
private:
  void applyStyle();
  Style m_style = Style::Tabs;
  bool m_styleApplied = true;
};

// Auto-complete: an editable box completes its text from its list, a pick-only box selects
// by typing; neither does while it is off. Automatic drop-down: a typed character shows the
// list, and the typing goes on (in the text of an editable box).
class TComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TComboBox(QWidget* parent = nullptr);
  bool AutoComplete() const { return m_autoComplete; }
  void setAutoComplete(bool on);
  bool AutoDropDown() const { return m_autoDrop; }
  void setAutoDropDown(bool on) { m_autoDrop = on; }
  QString Text() const { return isEditable() ? currentText() : (currentIndex() >= 0 ? currentText() : QString()); }
  void setText(const QString& text);
  QStringList Items() const;
  void setItems(const QStringList& items); // replaces the list, keeps the text
  void showPopup() override;
  // Qt's own switch to an editable box makes the list; this one leaves it to its first use.
  void setEditable(bool editable);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void childEvent(QChildEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
private:
  // The list (Qt's popup and its item view) is made when it is first shown or used: a box
  // that is never opened holds no item view, and the program loads none at start.
  bool popupMade() const;
  bool listShown() const;
  void takePopup();
  QSize measuredHint() const;
  mutable QSize m_sizeHint, m_minimumSizeHint;
  mutable QSize m_hintIconSize;
  mutable int m_hintContentsLength = -1;
  QPointer<QAbstractItemView> m_list;
  bool m_fontForList = false; // the box's font changed while it had no list
  // The first item that begins with the characters typed so far.
  int matchTyped(const QString& text);
  void completeInline();
  void closeKeepingText();
  bool m_autoComplete = true;
  bool m_autoDrop = false;
  QString m_typed;
  QElapsedTimer m_typedClock;
  bool m_pickedInList = false; // an arrow key moved in the shown list of an editable box
};

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  enum class Bevel { None, Lowered, Raised };
  explicit TStatusBar(QWidget* parent = nullptr);
  void addPanel(int width, Bevel bevel);
  int panelCount() const { return int(m_panels.size()); }
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  int panelWidth(int i) const;
  void setPanelWidth(int i, int width); // the last panel always takes the rest
  void repaintNow();
protected:
  void resizeEvent(QResizeEvent* e) override;
private:
  void layoutPanels();
  struct Panel { QLabel* label; int width; };
  std::vector<Panel> m_panels;
};

// The program's icons, by index, from the desktop's icon theme with drawn fallbacks.
class TImageList {
public:
  static QIcon icon(int index);
  static int count();
  // The picture drawn for an icon the theme lacks (it is drawn when the icon is first used).
  static QPixmap drawnPicture(int index);
};

// One of the style's standard icons, read from the style when it is first drawn: the forms
// made at start show most of theirs only much later, if ever.
QIcon styleIcon(QStyle::StandardPixmap which);

// Gives `widget` the font when it is first shown: a font of its own that a hidden widget
// measures (a list's rows, a tab bar's tabs) loads the font's face, and on this platform the
// classic families are substitutes that cost hundreds of kilobytes each. Until then the
// widget has its parent's font; nothing of it is seen before.
void setFontWhenShown(QWidget* widget, const QFont& font);

// Gives a control's text a colour of its own, as a style sheet's "color" would, without a
// style sheet: the first one loads the style sheet engine and restyles every widget made
// after it, a cost that stays for the whole run.
void setTextColour(QWidget* widget, const QColor& colour);

// A control made on its first use instead of with its form, read as a pointer to it: a
// text editor pulls in the whole text stack, which a form that is never opened, or that
// keeps the control hidden, need not load at start.
template <class T>
class TMadeOnUse {
public:
  explicit TMadeOnUse(std::function<T*()> make) : m_make(std::move(make)) {}
  TMadeOnUse(const TMadeOnUse&) = delete;
  TMadeOnUse& operator=(const TMadeOnUse&) = delete;
  T* get() const {
    if (!m_control)
      m_control = m_make();
    return m_control;
  }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  bool isMade() const { return m_control != nullptr; }

private:
  std::function<T*()> m_make;
  mutable T* m_control = nullptr;
};

// The room of a control made on use: a stand-in with the control's size rules (a scroll
// area's expanding policy and the control's minimum size), made where the control would be,
// so that it holds the control's place in the form's layout and in the Tab order.
QWidget* makePlace(QWidget* parent, const QSize& minimum);
// Puts `control` where `place` stands, in its layout and in the Tab order, and deletes
// `place`; the control is shown when its form is.
void takePlace(QWidget*& place, QWidget* control);

} // namespace platform
