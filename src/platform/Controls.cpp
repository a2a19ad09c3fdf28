#include "platform/Controls.h"
#include "platform/IconLetters.h"
#include "platform/ImageListIcons.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QCompleter>
#include <QDateTime>
#include <QHeaderView>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTreeWidget>
#include <QtMath>
#include <algorithm>
#include <optional>
#include <typeinfo>
#include <utility>

namespace platform {

// ---- TListView ----

namespace {
// The real list: a tree view of top-level rows that draws its owner's grid lines.
class GridTree : public QTreeWidget {
public:
  explicit GridTree(TListView* owner) : QTreeWidget(owner), m_owner(owner) {}

protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTreeWidget::drawRow(painter, option, index);
    if (!m_owner->GridLines())
      return;
    // Drawn over the row the platform has painted, so a selected row keeps its colours.
    QStyleOptionViewItem opt = option;
    const QColor colour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
    const QHeaderView* h = header();
    const QRect r = option.rect;
    int right = r.left();
    painter->save();
    painter->setPen(colour);
    for (int i = 0; i < h->count(); ++i) {
      const int c = h->logicalIndex(i);
      if (h->isSectionHidden(c))
        continue;
      const int x = h->sectionViewportPosition(c) + h->sectionSize(c) - 1;
      painter->drawLine(x, r.top(), x, r.bottom());
      right = std::max(right, x);
    }
    painter->drawLine(r.left(), r.bottom(), right, r.bottom());
    painter->restore();
  }

private:
  TListView* m_owner;
};

// The rows' order by display data, as QTreeWidgetItem's own operator< gives it for the
// column being sorted.
bool displayLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b, int column) {
  const QVariant l = a.data(column, Qt::DisplayRole);
  const QVariant r = b.data(column, Qt::DisplayRole);
  if (l.userType() == QMetaType::UnknownType)
    return false;
  if (r.userType() == QMetaType::UnknownType)
    return true;
  switch (l.userType()) {
  case QMetaType::Int:
    return l.toInt() < r.toInt();
  case QMetaType::UInt:
    return l.toUInt() < r.toUInt();
  case QMetaType::LongLong:
    return l.toLongLong() < r.toLongLong();
  case QMetaType::ULongLong:
    return l.toULongLong() < r.toULongLong();
  case QMetaType::Float:
    return l.toFloat() < r.toFloat();
  case QMetaType::Double:
    return l.toDouble() < r.toDouble();
  case QMetaType::QChar:
    return l.toChar() < r.toChar();
  case QMetaType::QDate:
    return l.toDate() < r.toDate();
  case QMetaType::QTime:
    return l.toTime() < r.toTime();
  case QMetaType::QDateTime:
    return l.toDateTime() < r.toDateTime();
  default:
    return l.toString().compare(r.toString(), Qt::CaseSensitive) < 0;
  }
}
} // namespace

TListView::TListView(QWidget* parent) : QWidget(parent), m_header(new QTreeWidgetItem) {
  // A tree's own: it takes the place, the size and the Tab stop the tree will fill.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
  m_header->setText(0, QStringLiteral("1"));
}

TListView::~TListView() {
  if (!m_view) {
    qDeleteAll(m_rows);
    delete m_header;
  }
}

void TListView::setGridLines(bool on) {
  m_grid = on;
  if (m_view)
    m_view->viewport()->update();
}

QTreeWidget* TListView::view() const {
  if (!m_view)
    const_cast<TListView*>(this)->makeView();
  return m_view;
}

void TListView::makeView() {
  auto* v = new GridTree(this);
  // The settings in the order the tree itself would have had them.
  v->setHeaderItem(m_header);
  v->setColumnCount(m_columns);
  v->setRootIsDecorated(m_rootDecorated);
  v->setUniformRowHeights(m_uniformRows);
  v->setSelectionMode(m_selectionMode);
  v->setSelectionBehavior(m_selectionBehavior);
  v->setAllColumnsShowFocus(m_allColumnsFocus);
  v->setEditTriggers(m_editTriggers);
  v->setHeaderHidden(m_headerHidden);
  if (m_sorted)
    v->header()->setSortIndicator(m_sortColumn, m_sortOrder);
  v->setSortingEnabled(m_sorting);
  if (m_clickable)
    v->header()->setSectionsClickable(*m_clickable);
  if (m_movable)
    v->header()->setSectionsMovable(*m_movable);
  if (m_stretchLast)
    v->header()->setStretchLastSection(*m_stretchLast);
  for (const auto& [column, width] : m_widths)
    v->setColumnWidth(column, width);
  if (m_delegate)
    v->setItemDelegate(m_delegate(v));
  v->addTopLevelItems(m_rows);
  m_rows.clear();
  m_header = nullptr;
  m_widths.clear();
  m_delegate = nullptr;

  connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListView::selectionChanged);
  connect(v, &QTreeWidget::itemSelectionChanged, this, &TListView::itemSelectionChanged);
  connect(v, &QTreeWidget::currentItemChanged, this, &TListView::currentItemChanged);
  connect(v, &QTreeWidget::itemChanged, this, &TListView::itemChanged);
  connect(v, &QTreeWidget::itemClicked, this, &TListView::itemClicked);
  connect(v, &QTreeWidget::itemDoubleClicked, this, &TListView::itemDoubleClicked);
  connect(v, &QTreeWidget::itemActivated, this, &TListView::itemActivated);
  connect(v->header(), &QHeaderView::sectionClicked, this, &TListView::sectionClicked);

  m_view = v;
  v->setGeometry(rect());
  // The tree takes the list's place in the Tab order and every focus given to the list.
  QWidget::setTabOrder(this, v);
  const bool hadFocus = hasFocus();
  setFocusProxy(v);
  if (hadFocus)
    v->setFocus(Qt::OtherFocusReason);
  if (isVisible())
    v->show();
  updateGeometry();
}

template <class Kept, class Base, class Arg>
void TListView::setOrKeep(Kept& kept, Arg value, void (Base::*set)(Arg)) {
  if (m_view)
    (m_view->*set)(value);
  else
    kept = value;
}

void TListView::setOrKeepInHeader(std::optional<bool>& kept, bool on, void (QHeaderView::*set)(bool)) {
  if (m_view)
    (m_view->header()->*set)(on);
  else
    kept = on;
}

int TListView::topLevelItemCount() const { return m_view ? m_view->topLevelItemCount() : int(m_rows.size()); }

QTreeWidgetItem* TListView::topLevelItem(int index) const {
  if (m_view)
    return m_view->topLevelItem(index);
  return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

int TListView::indexOfTopLevelItem(QTreeWidgetItem* item) const {
  return m_view ? m_view->indexOfTopLevelItem(item) : int(m_rows.indexOf(item));
}

void TListView::addTopLevelItem(QTreeWidgetItem* item) { insertTopLevelItem(topLevelItemCount(), item); }

void TListView::addTopLevelItems(const QList<QTreeWidgetItem*>& items) {
  insertTopLevelItems(topLevelItemCount(), items);
}

void TListView::insertTopLevelItem(int index, QTreeWidgetItem* item) {
  if (m_view)
    m_view->insertTopLevelItem(index, item);
  else if (item && index >= 0 && index <= m_rows.size() && !m_rows.contains(item) && !item->parent() &&
           !item->treeWidget())
    m_rows.insert(index, item);
}

void TListView::insertTopLevelItems(int index, const QList<QTreeWidgetItem*>& items) {
  if (m_view) {
    m_view->insertTopLevelItems(index, items);
    return;
  }
  if (index < 0 || index > m_rows.size())
    return;
  for (QTreeWidgetItem* item : items) {
    const qsizetype before = m_rows.size();
    insertTopLevelItem(index, item);
    if (m_rows.size() > before)
      ++index;
  }
}

QTreeWidgetItem* TListView::takeTopLevelItem(int index) {
  if (m_view)
    return m_view->takeTopLevelItem(index);
  return index >= 0 && index < m_rows.size() ? m_rows.takeAt(index) : nullptr;
}

void TListView::clear() {
  if (m_view) {
    m_view->clear();
    return;
  }
  const QList<QTreeWidgetItem*> rows = std::exchange(m_rows, {});
  qDeleteAll(rows);
}

void TListView::sortItems(int column, Qt::SortOrder order) {
  if (m_view) {
    m_view->sortItems(column, order);
    return;
  }
  m_sortColumn = column;
  m_sortOrder = order;
  m_sorted = true;
  if (column < 0 || column >= m_columns)
    return;
  // A row of QTreeWidgetItem's own kind compares the sorted column; a row of a kind of its
  // own compares by its operator<, as in the view.
  const auto less = [column](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    if (typeid(*a) == typeid(QTreeWidgetItem))
      return displayLess(*a, *b, column);
    return *a < *b;
  };
  if (order == Qt::AscendingOrder)
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
  else
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return less(b, a); });
}

int TListView::sortColumn() const { return m_view ? m_view->sortColumn() : m_sortColumn; }

int TListView::columnCount() const { return m_view ? m_view->columnCount() : m_columns; }

void TListView::setColumnCount(int columns) {
  if (m_view) {
    m_view->setColumnCount(columns);
    return;
  }
  if (columns < 0)
    return;
  // A new column's header reads its number, as the tree's does.
  for (int c = m_columns; c < columns; ++c)
    m_header->setText(c, QString::number(c + 1));
  m_columns = columns;
  std::erase_if(m_widths, [columns](const std::pair<int, int>& w) { return w.first >= columns; });
}

QTreeWidgetItem* TListView::headerItem() const { return m_view ? m_view->headerItem() : m_header; }

void TListView::setHeaderLabels(const QStringList& labels) {
  if (m_view) {
    m_view->setHeaderLabels(labels);
    return;
  }
  if (m_columns < labels.size())
    setColumnCount(int(labels.size()));
  for (int i = 0; i < labels.size(); ++i)
    m_header->setText(i, labels.at(i));
}

bool TListView::isHeaderHidden() const { return m_view ? m_view->isHeaderHidden() : m_headerHidden; }

void TListView::setHeaderHidden(bool hide) { setOrKeep(m_headerHidden, hide, &QTreeView::setHeaderHidden); }

int TListView::columnWidth(int column) const {
  if (m_view)
    return m_view->columnWidth(column);
  if (column < 0 || column >= m_columns)
    return 0;
  for (const auto& [c, width] : m_widths)
    if (c == column)
      return width;
  return style()->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeHorizontal, nullptr, this);
}

void TListView::setColumnWidth(int column, int width) {
  if (m_view) {
    m_view->setColumnWidth(column, width);
    return;
  }
  // The header ignores a column it does not have.
  if (column < 0 || column >= m_columns || width < 0)
    return;
  std::erase_if(m_widths, [column](const std::pair<int, int>& w) { return w.first == column; });
  m_widths.emplace_back(column, width);
}

void TListView::resizeColumnToContents(int column) { view()->resizeColumnToContents(column); }

int TListView::sectionSizeHint(int column) const {
  if (m_view)
    return m_view->header()->sectionSizeHint(column);
  if (column < 0 || column >= m_columns)
    return -1;
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
  const int minimum = fontMetrics().maxWidth() + 2 * margin;
  constexpr int maximum = 1048575;
  const QVariant given = m_header->data(column, Qt::SizeHintRole);
  if (given.isValid())
    return qBound(minimum, given.toSize().width(), maximum);
  QStyleOptionHeader opt;
  opt.initFrom(this);
  opt.state = QStyle::State_None | QStyle::State_Raised | QStyle::State_Horizontal;
  if (isEnabled())
    opt.state |= QStyle::State_Enabled;
  opt.orientation = Qt::Horizontal;
  opt.section = column;
  // The header measures its texts in bold.
  const QVariant fontData = m_header->data(column, Qt::FontRole);
  QFont f = fontData.isValid() && fontData.canConvert<QFont>() ? qvariant_cast<QFont>(fontData) : font();
  f.setBold(true);
  opt.fontMetrics = QFontMetrics(f);
  opt.text = m_header->text(column);
  const QVariant decoration = m_header->data(column, Qt::DecorationRole);
  opt.icon = qvariant_cast<QIcon>(decoration);
  if (opt.icon.isNull())
    opt.icon = qvariant_cast<QPixmap>(decoration);
  if (m_sorting)
    opt.sortIndicator = QStyleOptionHeader::SortDown;
  const QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
  return qBound(minimum, size.width(), maximum);
}

void TListView::setSectionsClickable(bool on) { setOrKeepInHeader(m_clickable, on, &QHeaderView::setSectionsClickable); }

void TListView::setSectionsMovable(bool on) { setOrKeepInHeader(m_movable, on, &QHeaderView::setSectionsMovable); }

void TListView::setStretchLastSection(bool on) { setOrKeepInHeader(m_stretchLast, on, &QHeaderView::setStretchLastSection); }

QHeaderView* TListView::header() const { return view()->header(); }

bool TListView::isSortingEnabled() const { return m_view ? m_view->isSortingEnabled() : m_sorting; }

void TListView::setSortingEnabled(bool on) {
  if (m_view) {
    m_view->setSortingEnabled(on);
    return;
  }
  // The tree's header follows: clickable exactly while sorting is on.
  m_sorting = on;
  m_clickable = on;
}

QAbstractItemView::SelectionMode TListView::selectionMode() const {
  return m_view ? m_view->selectionMode() : m_selectionMode;
}

void TListView::setSelectionMode(QAbstractItemView::SelectionMode mode) { setOrKeep(m_selectionMode, mode, &QAbstractItemView::setSelectionMode); }

QAbstractItemView::SelectionBehavior TListView::selectionBehavior() const {
  return m_view ? m_view->selectionBehavior() : m_selectionBehavior;
}

void TListView::setSelectionBehavior(QAbstractItemView::SelectionBehavior behavior) { setOrKeep(m_selectionBehavior, behavior, &QAbstractItemView::setSelectionBehavior); }

QAbstractItemView::EditTriggers TListView::editTriggers() const {
  return m_view ? m_view->editTriggers() : m_editTriggers;
}

void TListView::setEditTriggers(QAbstractItemView::EditTriggers triggers) { setOrKeep(m_editTriggers, triggers, &QAbstractItemView::setEditTriggers); }

bool TListView::rootIsDecorated() const { return m_view ? m_view->rootIsDecorated() : m_rootDecorated; }

void TListView::setRootIsDecorated(bool show) { setOrKeep(m_rootDecorated, show, &QTreeView::setRootIsDecorated); }

bool TListView::uniformRowHeights() const { return m_view ? m_view->uniformRowHeights() : m_uniformRows; }

void TListView::setUniformRowHeights(bool uniform) { setOrKeep(m_uniformRows, uniform, &QTreeView::setUniformRowHeights); }

bool TListView::allColumnsShowFocus() const { return m_view ? m_view->allColumnsShowFocus() : m_allColumnsFocus; }

void TListView::setAllColumnsShowFocus(bool enable) { setOrKeep(m_allColumnsFocus, enable, &QTreeView::setAllColumnsShowFocus); }

void TListView::setItemDelegateMaker(DelegateMaker make) {
  if (m_view)
    m_view->setItemDelegate(make ? make(m_view) : nullptr);
  else
    m_delegate = std::move(make);
}

QAbstractItemDelegate* TListView::itemDelegate() const { return view()->itemDelegate(); }

const TListView::Hints& TListView::standInHints() const {
  // A bare scroll area has the tree's frame and hints: the tree adds none of its own.
  if (!m_hints) {
    QAbstractScrollArea area;
    if (style() != QApplication::style())
      area.setStyle(style());
    m_hints = Hints{area.sizeHint(), area.minimumSizeHint(), area.frameWidth()};
  }
  return *m_hints;
}

int TListView::frameWidth() const { return m_view ? m_view->frameWidth() : standInHints().frame; }

QSize TListView::sizeHint() const { return m_view ? m_view->sizeHint() : standInHints().size; }

QSize TListView::minimumSizeHint() const { return m_view ? m_view->minimumSizeHint() : standInHints().minimum; }

QWidget* TListView::viewport() const { return view()->viewport(); }

QItemSelectionModel* TListView::selectionModel() const { return view()->selectionModel(); }

QTreeWidgetItem* TListView::currentItem() const { return m_view ? m_view->currentItem() : nullptr; }

void TListView::setCurrentItem(QTreeWidgetItem* item) { view()->setCurrentItem(item); }

void TListView::setCurrentItem(QTreeWidgetItem* item, int column) { view()->setCurrentItem(item, column); }

void TListView::setCurrentItem(QTreeWidgetItem* item, int column, QItemSelectionModel::SelectionFlags command) {
  view()->setCurrentItem(item, column, command);
}

QList<QTreeWidgetItem*> TListView::selectedItems() const { return m_view ? m_view->selectedItems() : QList<QTreeWidgetItem*>{}; }

void TListView::selectAll() { view()->selectAll(); }

void TListView::clearSelection() { view()->clearSelection(); }

void TListView::scrollToItem(const QTreeWidgetItem* item, QAbstractItemView::ScrollHint hint) {
  view()->scrollToItem(item, hint);
}

QRect TListView::visualItemRect(const QTreeWidgetItem* item) const { return view()->visualItemRect(item); }

QTreeWidgetItem* TListView::itemAt(const QPoint& p) const { return view()->itemAt(p); }

void TListView::editItem(QTreeWidgetItem* item, int column) { view()->editItem(item, column); }

bool TListView::event(QEvent* e) {
  if (e->type() == QEvent::StyleChange)
    m_hints.reset();
  return QWidget::event(e);
}

void TListView::showEvent(QShowEvent* e) {
  if (!m_view)
    makeView();
  QWidget::showEvent(e);
}

void TListView::resizeEvent(QResizeEvent* e) {
  if (m_view)
    m_view->setGeometry(rect());
  QWidget::resizeEvent(e);
}

void TListView::focusInEvent(QFocusEvent* e) {
  // Focus given before the first showing: the tree takes it.
  if (!m_view)
    makeView();
  QWidget::focusInEvent(e);
}

// ---- TPageControl ----

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {}

int TPageControl::addTab(QWidget* page, const QIcon& icon, const QString& label) {
  // The first page is made current, and showing it activates its layout even in a hidden
  // form; it is laid out when the page is really shown.
  QLayout* l = page ? page->layout() : nullptr;
  const bool enabled = l && l->isEnabled();
  if (enabled)
    l->setEnabled(false);
  const int index = QTabWidget::addTab(page, icon, label);
  if (enabled)
    l->setEnabled(true);
  return index;
}

void TPageControl::setStyle(Style s) {
  m_style = s;
  setDocumentMode(s == Style::FlatButtons);
  // The flat buttons' sheet waits for the showing: the first style sheet loads the style
  // sheet engine, which a form made at start and never opened need not.
  m_styleApplied = false;
  if (isVisible())
    applyStyle();
}

void TPageControl::showEvent(QShowEvent* e) {
  if (!m_styleApplied)
    applyStyle();
  QTabWidget::showEvent(e);
}

void TPageControl::applyStyle() {
  m_styleApplied = true;
  if (m_style == Style::Tabs) {
    if (!tabBar()->styleSheet().isEmpty())
      tabBar()->setStyleSheet(QString());
  } else {
    tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid transparent; padding: 4px 10px; margin: 2px;"
        " background: transparent; }"
        "QTabBar::tab:selected { border: 1px solid palette(mid); background: palette(button); }"
        "QTabBar::tab:hover { border: 1px solid palette(dark); }"));
  }
}

// ---- TComboBox ----

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  setMinimumContentsLength(8);
}

bool TComboBox::popupMade() const {
  if (m_list)
    return true;
  const QObjectList& inside = children();
  return std::any_of(inside.begin(), inside.end(),
                     [](const QObject* c) { return c->inherits("QComboBoxPrivateContainer"); });
}

bool TComboBox::listShown() const { return popupMade() && view()->isVisible(); }

void TComboBox::takePopup() {
  if (m_list)
    return;
  m_list = view(); // makes Qt's popup when it is not made yet
  // The window's layout gives the box its width: Qt would otherwise measure every entry,
  // which for a history of thousands of addresses costs more than making the window.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_list->installEventFilter(this);
  if (m_fontForList) {
    // What Qt does on each new font of the box once its list exists.
    m_fontForList = false;
    m_list->parentWidget()->setFont(font());
    m_list->doItemsLayout();
  }
}

void TComboBox::setEditable(bool editable) {
  if (!editable || isEditable() || popupMade()) {
    QComboBox::setEditable(editable);
    return;
  }
  // Qt's switch, less the list's scroll arrows it sets up: an editable box's list has none.
  auto* edit = new QLineEdit(this);
  edit->setPalette(palette());
  setLineEdit(edit);
  if (!testAttribute(Qt::WA_Resized))
    adjustSize();
}

QSize TComboBox::measuredHint() const {
  // Qt's measure for a box that adjusts to its minimum contents length with an icon: the
  // entries are not measured, however many there are.
  const QFontMetrics fm = fontMetrics();
  const QSize icon = iconSize();
  QSize sh;
  if (minimumContentsLength() > 0) {
    const qint64 width = qint64(minimumContentsLength()) * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4;
    if (width <= QWIDGETSIZE_MAX)
      sh.setWidth(std::max(sh.width(), int(width)));
  }
  if (!placeholderText().isEmpty())
    sh.setWidth(std::max(sh.width(), fm.boundingRect(placeholderText()).width()));
  sh.setHeight(std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2);
  sh.setHeight(std::max(sh.height(), icon.height() + 2));
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, sh, this);
}

// Both hints are kept until Qt would measure its own again, list or no list: the size hint
// until a new font, style, icon size or contents length, the minimum until a new style.
QSize TComboBox::sizeHint() const {
  if (!m_sizeHint.isValid() || m_hintIconSize != iconSize() || m_hintContentsLength != minimumContentsLength()) {
    m_sizeHint = measuredHint();
    m_hintIconSize = iconSize();
    m_hintContentsLength = minimumContentsLength();
  }
  return m_sizeHint;
}

QSize TComboBox::minimumSizeHint() const {
  if (!m_minimumSizeHint.isValid())
    m_minimumSizeHint = measuredHint();
  return m_minimumSizeHint;
}

void TComboBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::StyleChange)
    m_minimumSizeHint = QSize();
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
    m_sizeHint = QSize();
  if (e->type() == QEvent::FontChange && !popupMade()) {
    // Qt would make the list here to give it the font; it takes the font when it is made.
    m_fontForList = true;
    QResizeEvent same(size(), size());
    QComboBox::resizeEvent(&same); // the text field's place, as Qt sets it on a new font
    QWidget::changeEvent(e);
    return;
  }
  QComboBox::changeEvent(e);
}

void TComboBox::childEvent(QChildEvent* e) {
  QComboBox::childEvent(e);
  // Qt makes the list by itself too (a keyboard search, a new style): it is taken once made.
  if (e->added() && !m_list && e->child()->isWidgetType())
    QMetaObject::invokeMethod(
        this, [this] { if (!m_list && popupMade()) takePopup(); }, Qt::QueuedConnection);
}

void TComboBox::setAutoComplete(bool on) {
  m_autoComplete = on;
  if (isEditable()) {
    if (on) {
      auto* c = new QCompleter(model(), this);
      c->setCaseSensitivity(Qt::CaseInsensitive);
      c->setCompletionMode(QCompleter::InlineCompletion);
      setCompleter(c);
    } else {
      setCompleter(nullptr);
    }
    if (lineEdit())
      lineEdit()->installEventFilter(this);
  }
}

void TComboBox::setText(const QString& text) {
  if (isEditable()) {
    setEditText(text);
  } else {
    setCurrentIndex(findText(text, Qt::MatchFixedString));
  }
}

QStringList TComboBox::Items() const {
  QStringList l;
  for (int i = 0; i < count(); ++i)
    l << itemText(i);
  return l;
}

void TComboBox::setItems(const QStringList& items) {
  const QString text = currentText();
  blockSignals(true);
  clear();
  addItems(items);
  if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(-1);
  blockSignals(false);
}

namespace {
// A key that types a character (no command key held).
bool typesCharacter(const QKeyEvent* e) {
  return !e->text().isEmpty() && e->text().at(0).isPrint() &&
         !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

int TComboBox::matchTyped(const QString& text) {
  // Characters typed in quick succession extend the search; a pause starts a new one.
  if (!m_typed.isEmpty() && m_typedClock.elapsed() < QApplication::keyboardInputInterval())
    m_typed += text;
  else
    m_typed = text;
  m_typedClock.start();
  return findText(m_typed, Qt::MatchStartsWith);
}

void TComboBox::keyPressEvent(QKeyEvent* e) {
  const bool typed = typesCharacter(e);
  if (typed && !isEditable()) {
    // A pick-only list selects by typing only while auto-complete is on.
    if (m_autoComplete) {
      const int i = matchTyped(e->text());
      if (i >= 0 && i != currentIndex()) {
        setCurrentIndex(i);
        emit activated(i);
        emit textActivated(itemText(i));
      }
    }
    e->accept();
  } else {
    QComboBox::keyPressEvent(e);
  }
  if (m_autoDrop && typed && count() > 0 && !listShown())
    showPopup();
}

void TComboBox::focusInEvent(QFocusEvent* e) {
  m_typed.clear(); // typing after the focus comes back starts a new search
  QComboBox::focusInEvent(e);
}

void TComboBox::completeInline() {
  // The text does not complete by itself while the list holds the focus.
  QCompleter* c = completer();
  QLineEdit* edit = lineEdit();
  if (!c || !edit || c->completionMode() != QCompleter::InlineCompletion || edit->hasSelectedText())
    return;
  const QString typed = edit->text();
  if (typed.isEmpty() || edit->cursorPosition() != typed.size())
    return;
  c->setCompletionPrefix(typed);
  const QString match = c->currentCompletion();
  if (match.size() > typed.size() && match.startsWith(typed, Qt::CaseInsensitive)) {
    edit->setText(typed + match.mid(typed.size()));
    edit->setSelection(typed.size(), int(match.size() - typed.size()));
  }
}

void TComboBox::closeKeepingText() {
  // Qt puts the list's current item into the text as it closes the list.
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int start = edit->selectionStart(), length = edit->selectedText().size(), cursor = edit->cursorPosition();
  hidePopup();
  if (edit->text() != text)
    edit->setText(text);
  if (start >= 0 && length > 0)
    edit->setSelection(start, length);
  else
    edit->setCursorPosition(cursor);
}

void TComboBox::showPopup() {
  takePopup();
  m_pickedInList = false;
  QLineEdit* edit = lineEdit();
  if (!edit) {
    QComboBox::showPopup();
    return;
  }
  // The list takes the focus; the text keeps its cursor and its completed part selected.
  const int start = edit->selectionStart(), length = edit->selectedText().size(), cursor = edit->cursorPosition();
  QComboBox::showPopup();
  if (start >= 0 && length > 0)
    edit->setSelection(start, length);
  else
    edit->setCursorPosition(cursor);
}

bool TComboBox::eventFilter(QObject* o, QEvent* e) {
  if (o == lineEdit() && e->type() == QEvent::KeyPress && m_autoDrop) {
    if (typesCharacter(static_cast<QKeyEvent*>(e)) && count() > 0 && !listShown())
      QMetaObject::invokeMethod(this, [this] { showPopup(); }, Qt::QueuedConnection);
  }
  if (o == m_list && isEditable() &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride)) {
    // While the list of an editable box is shown the typing goes on in its text; the arrows
    // pick in the list, and Return takes the picked item or else the typed text.
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      m_pickedInList = m_pickedInList || e->type() == QEvent::KeyPress;
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      break;
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (m_pickedInList && k->key() != Qt::Key_Escape)
        break;
      if (e->type() == QEvent::ShortcutOverride)
        return true; // the list would take its current item already here
      if (m_list->isVisible())
        closeKeepingText();
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        QCoreApplication::sendEvent(lineEdit(), e);
      return true;
    default:
      if (e->type() == QEvent::ShortcutOverride)
        break;
      QCoreApplication::sendEvent(lineEdit(), e);
      if (e->type() == QEvent::KeyPress && typesCharacter(k))
        completeInline();
      return true;
    }
  }
  if (o == m_list && e->type() == QEvent::KeyPress && !isEditable() && typesCharacter(static_cast<QKeyEvent*>(e))) {
    // The open list of a pick-only box goes on with the same search, or with none.
    if (m_autoComplete) {
      const int i = matchTyped(static_cast<QKeyEvent*>(e)->text());
      if (i >= 0)
        m_list->setCurrentIndex(model()->index(i, modelColumn(), rootModelIndex()));
    }
    return true;
  }
  return QComboBox::eventFilter(o, e);
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(fontMetrics().height() + 8);
}

namespace {
// A panel shows as much of its text as fits, cut at the end rather than on both sides, and
// centred like a text that fits.
class PanelLabel : public QLabel {
public:
  using QLabel::QLabel;
protected:
  void paintEvent(QPaintEvent* e) override {
    const QRect r = contentsRect().adjusted(2, 0, -2, 0);
    const QString full = text();
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, r.width());
    if (shown == full) {
      QLabel::paintEvent(e);
      return;
    }
    QFrame::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, alignment(), shown);
  }
};
} // namespace

void TStatusBar::addPanel(int width, Bevel bevel) {
  auto* l = new PanelLabel(this);
  l->setAlignment(Qt::AlignCenter);
  l->setTextFormat(Qt::PlainText);
  switch (bevel) {
  case Bevel::None: l->setFrameStyle(QFrame::NoFrame); break;
  case Bevel::Lowered: l->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
  case Bevel::Raised: l->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
  }
  m_panels.push_back({l, width});
  layoutPanels();
}

QString TStatusBar::panelText(int i) const { return m_panels.at(size_t(i)).label->text(); }

void TStatusBar::setPanelText(int i, const QString& text) { m_panels.at(size_t(i)).label->setText(text); }

int TStatusBar::panelWidth(int i) const {
  if (i == panelCount() - 1)
    return m_panels.at(size_t(i)).label->width();
  return m_panels.at(size_t(i)).width;
}

void TStatusBar::setPanelWidth(int i, int width) {
  m_panels.at(size_t(i)).width = width;
  layoutPanels();
}

void TStatusBar::repaintNow() { repaint(); }

void TStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutPanels();
}

void TStatusBar::layoutPanels() {
  int x = 0;
  const int h = height();
  for (size_t i = 0; i < m_panels.size(); ++i) {
    const bool last = i + 1 == m_panels.size();
    const int w = last ? std::max(0, width() - x) : m_panels[i].width;
    m_panels[i].label->setGeometry(x, 0, w, h);
    x += w;
  }
}

// ---- TImageList ----

namespace {
// The letter is kept as its coverage and drawn white over the box: no font face is loaded
// for the icons, and the pictures are those the bold application font gives at 11 px.
QPixmap drawnPixmap(const ImageListIcon& def) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(def.colour);
  p.setPen(def.colour.darker(140));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  const IconLetter* end = kIconLetters + kIconLetterCount;
  const IconLetter* letter =
      std::find_if(kIconLetters, end, [&def](const IconLetter& l) { return l.letter == def.letter; });
  if (letter != end && letter->width > 0) {
    QImage white(letter->width, letter->height, QImage::Format_ARGB32_Premultiplied);
    const unsigned char* coverage = kIconLetterCoverage + letter->offset;
    for (int y = 0; y < letter->height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(white.scanLine(y));
      for (int x = 0; x < letter->width; ++x)
        line[x] = *coverage++ * 0x01010101u; // premultiplied white
    }
    p.drawImage(letter->left, letter->top, white);
  }
  p.end();
  return QPixmap::fromImage(std::move(image));
}

// An icon made when it is first drawn or measured in a way only the made icon can answer.
// `sizeBefore` answers actualSize while it is not made, where it can.
class MadeOnUseIconEngine : public QIconEngine {
public:
  using SizeBefore = std::function<std::optional<QSize>(const QSize&)>;
  MadeOnUseIconEngine(std::function<QIcon()> make, SizeBefore sizeBefore)
      : m_make(std::move(make)), m_sizeBefore(std::move(sizeBefore)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (!m_icon)
      if (const std::optional<QSize> before = m_sizeBefore(size))
        return *before;
    return icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString key() const override { return QStringLiteral("TarvoloMadeOnUseIcon"); }
  QIconEngine* clone() const override { return new MadeOnUseIconEngine(*this); }
  bool isNull() override { return false; }

private:
  QIcon& icon() {
    if (!m_icon)
      m_icon = m_make();
    return *m_icon;
  }
  std::function<QIcon()> m_make;
  SizeBefore m_sizeBefore;
  std::optional<QIcon> m_icon;
};

// A drawn icon is one 16 x 16 picture: Qt gives that size, made smaller to fit a smaller box.
QIcon drawnIcon(const ImageListIcon& def) {
  auto sizeBefore = [](const QSize& size) -> std::optional<QSize> {
    QSize actual(16, 16);
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  };
  return QIcon(new MadeOnUseIconEngine([&def] { return QIcon(drawnPixmap(def)); }, sizeBefore));
}
} // namespace

QPixmap TImageList::drawnPicture(int index) {
  return index >= 0 && index < count() ? drawnPixmap(kImageListIcons[index]) : QPixmap();
}

int TImageList::count() { return int(sizeof(kImageListIcons) / sizeof(kImageListIcons[0])); }

QIcon TImageList::icon(int index) {
  static std::vector<QIcon> cache = [] {
    // Without a desktop session Qt looks only at "hicolor", which holds no action icons.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QStringLiteral("hicolor"))
      QIcon::setThemeName(QStringLiteral("Adwaita"));
    return std::vector<QIcon>(size_t(count()));
  }();
  if (index < 0 || index >= count())
    return {};
  QIcon& c = cache[size_t(index)];
  if (c.isNull()) {
    const ImageListIcon& def = kImageListIcons[index];
    // As QIcon::fromTheme with a fallback, but the fallback is drawn only when it is used.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(def.theme));
    c = themed.isNull() || themed.availableSizes().isEmpty() ? drawnIcon(def) : themed;
  }
  return c;
}

// ---- icons of the style, loaded when first drawn ----

QIcon styleIcon(QStyle::StandardPixmap which) {
  // The style's icons are square with a 16 x 16 picture as the smallest: a square box up to
  // that fits exactly. A button asks for the size to lay itself out, long before it is shown;
  // larger boxes may get a smaller picture, which only the style knows.
  auto sizeBefore = [](const QSize& size) -> std::optional<QSize> {
    if (size.width() != size.height() || size.width() > 16)
      return std::nullopt;
    return size;
  };
  return QIcon(new MadeOnUseIconEngine([which] { return QApplication::style()->standardIcon(which); },
                                       sizeBefore));
}

// ---- text colours ----

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, colour);
  widget->setPalette(p);
}

// ---- fonts given on the first showing ----

namespace {

class FontWhenShown : public QObject {
public:
  FontWhenShown(QWidget* widget, const QFont& font) : QObject(widget), m_font(font) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      auto* widget = static_cast<QWidget*>(watched);
      widget->setFont(m_font);
      // A widget with a style sheet of its own took its font from its parent when the sheet
      // was set, and does not follow the parent's later changes: it takes the sheet again.
      const QList<QWidget*> inside = widget->findChildren<QWidget*>();
      for (QWidget* w : inside)
        if (w->testAttribute(Qt::WA_StyleSheet) && !w->styleSheet().isEmpty())
          w->setStyleSheet(w->styleSheet());
      deleteLater();
    }
    return false;
  }

private:
  QFont m_font;
};

} // namespace

void setFontWhenShown(QWidget* widget, const QFont& font) {
  if (widget->isVisible()) {
    widget->setFont(font);
    return;
  }
  // A second call replaces the first.
  const QObjectList children = widget->children();
  for (QObject* child : children)
    if (auto* earlier = dynamic_cast<FontWhenShown*>(child))
      delete earlier; // its filter goes with it
  new FontWhenShown(widget, font);
}

// ---- controls made on use ----

QWidget* makePlace(QWidget* parent, const QSize& minimum) {
  auto* place = new QWidget(parent);
  place->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  place->setMinimumSize(minimum);
  return place;
}

void takePlace(QWidget*& place, QWidget* control) {
  QWidget* parent = place->parentWidget();
  QLayout* l = parent->layout();
  if (l)
    if (QLayoutItem* item = l->replaceWidget(place, control))
      delete item;
  // The place was made where the control would have been, so it stands at the control's
  // place in the Tab order; only a control that takes focus can give it over.
  place->setFocusPolicy(Qt::TabFocus);
  QWidget::setTabOrder(place, control);
  delete place;
  place = nullptr;
  if (parent->isVisible()) {
    control->show();
    // In place at once, as if it had been there when the form was laid out.
    if (l)
      l->activate();
  }
}

} // namespace platform
