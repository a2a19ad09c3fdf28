/*
 * Shows the favourites stored in the registry, one subkey per site with its URL, last visit and
 * visit count, and lets the user sort, visit, remove and export them. The list's cell texts are
 * the working data: sorting, ratings and export read them back, so the text formats written and
 * parsed here must agree. LoadFavourites rebuilds the rows, sorts them, and then computes each
 * row's share of the visits and marks the most visited site. m_loading is set while rows are
 * rebuilt or moved, so those changes do not queue another sort.
 */
#include "records/FavouritesUnit.h"
#include "common/Globals.h"
#include "common/ReportFolders.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/TextCompare.h"
#include "records/SettingsUnit.h"
#include "shell/MAIN.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace platform;

TFormOnUse<TFavouritesForm> FavouritesForm;

namespace favourites {

QString RatingText(double rating) {
  // Round the tenths on the value's 15 significant digits, so 99.95 rounds up as written.
  const double tenths = QString::number(std::fabs(rating) * 10.0, 'g', 15).toDouble();
  const qint64 n = qint64(std::floor(tenths + 0.5));
  QString text;
  if (n != 0) {
    // The sign is added only when a digit follows, so a tiny negative value that rounds to zero
    // shows no lone minus.
    if (rating < 0)
      text += u'-';
    if (n / 10 != 0)
      text += QString::number(n / 10);
    if (n % 10 != 0)
      text += QLocale().decimalPoint() + QString::number(n % 10);
  }
  return text + QStringLiteral(" %");
}

// Undoes RatingText: the last two characters, " %", are cut off and the rest is parsed. The cell "
// %" of a zero share leaves an empty number and throws, as does a cell that has not been filled
// yet.
double ReadRating(const QString& cell) {
  // The lower bound of 0 matters for cells shorter than two characters, as left() with a negative
  // length returns the whole string.
  const QString number = cell.left(qMax<qsizetype>(0, cell.size() - 2));
  QLocale locale = QLocale();
  // Without this a group separator would be accepted, and in a locale that groups with commas
  // "1,234" would be read as 1234.
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = locale.toDouble(number.trimmed(), &ok);
  // QLocale also parses "inf" and "nan", which no comparison could order, so they are refused
  // along with text that is no number.
  if (!ok || !std::isfinite(value))
    throw std::runtime_error(QStringLiteral("'%1' is not a valid floating point value").arg(number).toStdString());
  return value;
}

// Text outside the 64 bit range also fails the conversion and throws, instead of being cut down to
// some other count.
qint64 ReadCount(const QString& cell) {
  bool ok = false;
  const qint64 value = cell.trimmed().toLongLong(&ok);
  if (!ok)
    throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(cell).toStdString());
  return value;
}

int CompareRows(int column, const QStringList& a, const QStringList& b) {
  const QString ca = a.value(column), cb = b.value(column);
  switch (column) {
  case ColVisits: {
    // Compared in 64 bits: the difference of two stored counts can leave the int range.
    const qint64 d = ReadCount(ca) - ReadCount(cb);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
  }
  case ColRating: {
    // The difference is truncated toward zero, so ratings less than one point apart count as
    // equal: 10.4 equals 10.9 and 10.9 equals 11.5, yet 10.4 sorts before 11.5. The comparison is
    // therefore not transitive, which std::sort does not allow, and this is why SortOrder is used.
    const double d = std::trunc(ReadRating(ca) - ReadRating(cb));
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
  }
  default:
    return CompareListText(ca, cb);
  }
}

// Merges runs of 1, 2, 4 and so on from bottom to top, moving row numbers rather than rows. With
// three rows the first pass merges rows 0 and 1 and copies row 2; the second merges that pair with
// the single row. A negative count is taken as 0 and gives an empty order.
std::vector<int> SortOrder(int count, const std::function<int(int, int)>& compare) {
  std::vector<int> order(size_t(qMax(0, count)));
  for (int i = 0; i < count; ++i)
    order[size_t(i)] = i;
  std::vector<int> merged(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      // Both ends are clipped to the row count, so a last run without a partner has mid equal to
      // hi and is simply copied.
      const size_t mid = std::min(lo + width, order.size());
      const size_t hi = std::min(lo + 2 * width, order.size());
      size_t i = lo, j = mid, k = lo;
      // On a tie the left run goes first, which keeps equal rows in their earlier order. Each step
      // takes an element from one run whatever the comparison says, so the loop must end with no
      // row lost or doubled.
      while (i < mid && j < hi)
        merged[k++] = compare(order[i], order[j]) <= 0 ? order[i++] : order[j++];
      while (i < mid)
        merged[k++] = order[i++];
      while (j < hi)
        merged[k++] = order[j++];
    }
    // The merged runs become the input of the next pass, and after the last swap the result is in
    // order.
    order.swap(merged);
  }
  return order;
}

// The site name is not exported. Each row gives four lines, so two rows give eight, and a missing
// cell gives the line for an empty text rather than shifting the ones after it.
QStringList ExportLines(const std::vector<QStringList>& rows) {
  QStringList lines;
  for (const QStringList& row : rows)
    for (int c : {ColUrl, ColLast, ColVisits, ColRating})
      lines << reportLine(row.value(c));
  return lines;
}

QByteArray ExportBytes(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines)
    out += line.toUtf8() + "\r\n";
  return out;
}

} // namespace favourites

using namespace favourites;

namespace {
// Kept in a role of its own, so the mark does not alter the site text that sorting and the
// registry lookups use.
constexpr int StateRole = Qt::UserRole + 1;

QStringList rowCells(const QTreeWidgetItem* item) {
  QStringList cells;
  for (int c = 0; c < ColumnCount; ++c)
    cells << item->text(c);
  return cells;
}

QIcon markIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath star;
  // Ten points, 36 degrees apart, alternate between the outer radius 7.5 and the inner 3.2, which
  // makes a star of five tips. Point 0 lies at -90 degrees, the top because y grows downward: (8,
  // 0.5). Point 5 is an inner one straight below the centre, at (8, 11.2).
  for (int i = 0; i < 10; ++i) {
    const double r = (i % 2 == 0) ? 7.5 : 3.2;
    const double a = -M_PI / 2 + i * M_PI / 5;
    const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  p.setPen(QColor(160, 110, 0));
  p.setBrush(QColor(255, 200, 0));
  p.drawPath(star);
  return QIcon(pm);
}

// Only the site cells are edited in place.
class SiteOnlyDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Rows carry the editable flag as a whole, so the restriction has to be made here: a null editor
  // means that no edit starts in the other columns.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return index.column() == ColSite ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
  }
};
} // namespace

TFavouritesForm::TFavouritesForm()
    : TForm(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FavouritesForm"));
  setCaption(QStringLiteral("Favorites organizer"));
  ImageList1 << markIcon();

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(4, 4, 4, 4);
  FavouritesListView = new TListView(this);
  FavouritesListView->setObjectName(QStringLiteral("FavouritesListView"));
  FavouritesListView->setHeaderLabels({QStringLiteral("Site"), QStringLiteral("URL"), QStringLiteral("Last visit"),
                                       QStringLiteral("N\u00B0 visits"), QStringLiteral("Rating")});
  FavouritesListView->setRootIsDecorated(false);
  FavouritesListView->setSortingEnabled(false);
  FavouritesListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FavouritesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A click on a row already selected, or the edit key, starts the edit; the first click only
  // selects.
  FavouritesListView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  FavouritesListView->setItemDelegateMaker([](QObject* parent) { return new SiteOnlyDelegate(parent); });
  FavouritesListView->setGridLines(true);
  QFont lf(QStringLiteral("Times New Roman"));
  lf.setPixelSize(13);
  setFontWhenShown(FavouritesListView, lf);
  FavouritesListView->setSectionsClickable(true);
  FavouritesListView->setSectionsMovable(false);
  FavouritesListView->setStretchLastSection(false);
  QTreeWidgetItem* headerItem = FavouritesListView->headerItem();
  headerItem->setTextAlignment(ColUrl, Qt::AlignCenter);
  headerItem->setTextAlignment(ColLast, Qt::AlignCenter);
  headerItem->setTextAlignment(ColRating, Qt::AlignCenter);
  FavouritesListView->setColumnWidth(ColSite, 120);
  FavouritesListView->setColumnWidth(ColUrl, 170);
  FavouritesListView->setColumnWidth(ColLast, 90);
  FavouritesListView->setColumnWidth(ColVisits, 60);
  FavouritesListView->setColumnWidth(ColRating, 118);
  l->addWidget(FavouritesListView, 1);

  BitBtn2 = new QPushButton(QStringLiteral("Visit now !"), this);
  QFont bold = BitBtn2->font();
  bold.setBold(true);
  BitBtn2->setFont(bold);
  BitBtn2->setCursor(Qt::PointingHandCursor);
  // Needed for moves to arrive with no button held, so that eventFilter can keep the hint in step
  // with the selection.
  BitBtn2->setMouseTracking(true);
  BitBtn2->installEventFilter(this);
  RefreshBtn = new QPushButton(QStringLiteral("Refresh"), this);
  BitBtn1 = new QPushButton(QStringLiteral("Remove"), this);
  BitBtn3 = new QPushButton(QStringLiteral("Save"), this);
  BitBtn3->setToolTip(QStringLiteral("Save the Favorites organizer into a file"));
  BitBtn4 = new QPushButton(QStringLiteral("Close"), this);
  BitBtn4->setToolTip(QStringLiteral("Close the Favorites organizer"));
  FavGrid = new TCheckBox(QStringLiteral("Show grid"), this);
  // The list shows its grid from design, so the box starts ticked.
  FavGrid->setChecked(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FavGrid);
  buttons->addStretch();
  for (QPushButton* b : {BitBtn2, RefreshBtn, BitBtn1, BitBtn3, BitBtn4}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  l->addLayout(buttons);

  setClientSize({547, 354});

  FavGrid->OnClick = [this] { FavGridClick(); };
  connect(FavouritesListView, &TListView::sectionClicked, this,
          [this](int column) { guarded([this, column] { FavouritesListViewColumnClick(column); }); });
  // The sort is queued rather than called directly, so rows are not taken out of the list while
  // the signal about one of them is still being delivered. Changes to the site cell's icon or
  // state raise this signal too, not only changes to its text.
  connect(FavouritesListView, &TListView::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    // Setting a site cell re-sorts the list; an edit in place re-sorts once it is committed.
    if (column == ColSite && !m_loading)
      QMetaObject::invokeMethod(this, [this] { guarded([this] { sortRows(); }); }, Qt::QueuedConnection);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
  connect(RefreshBtn, &QPushButton::clicked, this, [this] { guarded([this] { RefreshBtnClick(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
}

// Only computeRatings sets this data, so a null item or a row without the mark gives -1.
int TFavouritesForm::stateIndex(const QTreeWidgetItem* item) {
  const QVariant v = item ? item->data(ColSite, StateRole) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

int TFavouritesForm::FavouritesListViewCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const {
  return CompareRows(SortColumn, rowCells(a), rowCells(b));
}

// Sorts copies of the cell texts first, then takes the rows out and adds them back in the new
// order. The items themselves are kept, so their icons, alignment and mark travel with them.
void TFavouritesForm::sortRows() {
  TListView* lv = FavouritesListView;
  const int n = lv->topLevelItemCount();
  std::vector<QStringList> cells;
  cells.reserve(size_t(n));
  for (int i = 0; i < n; ++i)
    cells.push_back(rowCells(lv->topLevelItem(i)));
  // The column is read once so that the whole sort compares by the same one.
  const int column = SortColumn;
  // The whole order is worked out before a row moves: a comparison that fails leaves
  // every row where it stood.
  const std::vector<int> order =
      SortOrder(n, [&](int a, int b) { return CompareRows(column, cells[size_t(a)], cells[size_t(b)]); });
  // If the order is already right the list is left alone, which avoids detaching and adding back
  // every row.
  bool moved = false;
  for (int i = 0; i < n && !moved; ++i)
    moved = order[size_t(i)] != i;
  if (!moved)
    return;
  QList<QTreeWidgetItem*> items;
  QList<bool> selected;
  for (int i = 0; i < n; ++i) {
    // Selection and current row belong to the list and are lost when a row is taken out, so both
    // are noted beforehand. While the rows are out of the list, these pointers are what holds
    // them.
    items << lv->topLevelItem(i);
    selected << items.back()->isSelected();
  }
  QTreeWidgetItem* current = lv->currentItem();
  // The earlier value is put back at the end, not false, because LoadFavourites calls this with
  // the flag already set and still has the mark to set afterwards.
  const bool wasLoading = m_loading;
  m_loading = true;
  // takeTopLevelItem detaches a row without deleting it, whereas clear() would destroy the items
  // about to be added again.
  while (lv->topLevelItemCount() > 0)
    lv->takeTopLevelItem(lv->topLevelItemCount() - 1);
  for (int i : order)
    lv->addTopLevelItem(items[i]);
  // NoUpdate sets the current row without selecting it; the selection is then restored from the
  // list noted above.
  if (current)
    lv->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (int i = 0; i < n; ++i)
    items[i]->setSelected(selected[i]);
  m_loading = wasLoading;
}

void LoadFavourites() {
  TFavouritesForm* f = FavouritesForm;
  TListView* lv = f->FavouritesListView;
  // The whole load, ratings and mark included, queues no re-sort: setting the mark changes
  // the site cell, and a sort by rating after it would read cells that hold no number.
  f->m_loading = true;
  // The flag is reset in a destructor so that it is cleared on an exception as well; left set, it
  // would stop later edits of a site cell from sorting the list.
  struct EndOfLoad {
    TFavouritesForm* form;
    ~EndOfLoad() { form->m_loading = false; }
  } endOfLoad{f};
  lv->clear();
  bool complete = true;
  {
    TRegistry reg;
    if (reg.KeyExists(keys::Favourites) && reg.OpenKey(keys::Favourites, false)) {
      const QStringList names = reg.GetKeyNames();
      try {
        for (const QString& name : names) {
          // The defaults are set anew for each site, so a missing value cannot take over the one
          // of the site before. A subkey that does not open still gets a row, with no URL and 0
          // visits.
          QString url;
          TDateTime last = 0;
          qint64 visit = 0;
          if (reg.OpenKeyLiteral(keys::Favourites, name, false)) {
            if (reg.ValueExists("url"))
              url = reg.ReadString("url");
            if (reg.ValueExists("last"))
              last = reg.ReadDateTime("last");
            if (reg.ValueExists("visit"))
              visit = reg.ReadInteger("visit");
          }
          // The row is added only after its values have been read, so a read that throws leaves no
          // half filled row behind.
          auto* item = new QTreeWidgetItem;
          item->setText(ColSite, name);
          item->setText(ColUrl, url);
          item->setText(ColLast, DateToStr(datePart(last)));
          // Plain digits without group separators, as ReadCount expects when sorting and rating.
          item->setText(ColVisits, QString::number(visit));
          item->setTextAlignment(ColUrl, Qt::AlignCenter);
          item->setTextAlignment(ColLast, Qt::AlignCenter);
          item->setTextAlignment(ColRating, Qt::AlignCenter);
          item->setFlags(item->flags() | Qt::ItemIsEditable);
          lv->addTopLevelItem(item);
        }
      } catch (const std::exception&) {
        // A value of a foreign type ends the load quietly; the rows read so far stay.
        complete = false;
      }
    }
  }
  // The rows stand in the order of the sort column; before any rating exists that column
  // cannot order them, so a load under it keeps the store's order.
  if (SortColumn != ColRating)
    f->sortRows();
  // After a load that broke off, the total would lack the unread sites and the shares would come
  // out too high, so the ratings stay empty and no site is marked.
  if (complete)
    f->computeRatings();
  // Sized once the mark is set: its picture widens the site cell.
  for (int c : {ColSite, ColUrl, ColLast})
    lv->resizeColumnToContents(c);
}

// Takes two passes, as a share needs the total first. Visits of 3, 1 and 0 give a total of 4 and
// shares of 75, 25 and 0, shown as "75 %", "25 %" and " %", and the first row gets the mark.
void TFavouritesForm::computeRatings() {
  TListView* lv = FavouritesListView;
  const int n = lv->topLevelItemCount();
  // Summed in 64 bits: many large counts would overflow an int.
  qint64 total = 0;
  for (int i = 0; i < n; ++i)
    total += ReadCount(lv->topLevelItem(i)->text(ColVisits));
  // Avoids dividing by zero. It also covers an empty list, whose total is 0, so the first row used
  // below exists.
  if (total == 0)
    return;
  double best = 0;
  QTreeWidgetItem* marked = lv->topLevelItem(0);
  for (int i = 0; i < n; ++i) {
    QTreeWidgetItem* item = lv->topLevelItem(i);
    const double rating = double(ReadCount(item->text(ColVisits))) / double(total) * 100.0;
    item->setText(ColRating, RatingText(rating));
    // The comparison is strict, so of several sites with the same highest share the one listed
    // first is marked.
    if (rating > best) {
      best = rating;
      marked = item;
    }
  }
  marked->setData(ColSite, StateRole, 0);
  marked->setIcon(ColSite, ImageList1.value(0));
}

// The export is put together in a hidden edit, made when the list is first saved.
QPlainTextEdit* TFavouritesForm::makeTempRichEdit() {
  auto* edit = new QPlainTextEdit(this);
  edit->setObjectName(QStringLiteral("TempRichEdit"));
  edit->hide();
  return edit;
}

// The list allows several selected rows; Visit, Remove and the hint act on the topmost one,
// whatever order the rows were selected in.
QTreeWidgetItem* TFavouritesForm::firstSelected() const {
  for (int i = 0; i < FavouritesListView->topLevelItemCount(); ++i)
    if (FavouritesListView->topLevelItem(i)->isSelected())
      return FavouritesListView->topLevelItem(i);
  return nullptr;
}

// Made when first opened: the grid as the main window's activations have read it so far.
void TFavouritesForm::FormCreate() { takeStoredGrid(true); }

void TFavouritesForm::takeStoredGrid(bool read) {
  if (read && MainForm && MainForm->StoredFavouritesGrid)
    FavouritesListView->setGridLines(*MainForm->StoredFavouritesGrid);
  // The box follows the list rather than the stored value, so the two agree even when no stored
  // value was taken.
  FavGrid->setChecked(FavouritesListView->GridLines());
}

void TFavouritesForm::FormShow() {
  // The work area leaves out panels and the taskbar; the primary screen serves when the window has
  // none of its own yet.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  LoadFavourites();
}

void TFavouritesForm::FormHide() {
  // The main window's favourites are refreshed whether or not the grid setting could be stored. On
  // a failure the refresh comes first, and the exception then goes on to the caller.
  try {
    TRegistry reg;
    if (!reg.OpenKey(keys::Setup, true))
      throw ERegistryException("Failed to set data for 'FavoritesGrid'");
    reg.WriteBool("FavoritesGrid", FavGrid->Checked());
  } catch (...) {
    if (MainForm)
      Execute(MainForm->RefreshFavourites);
    throw;
  }
  if (MainForm)
    Execute(MainForm->RefreshFavourites);
}

bool TFavouritesForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == BitBtn2 && event->type() == QEvent::MouseMove)
    guarded([this] { BitBtn2MouseMove(); });
  return TForm::eventFilter(watched, event);
}

// The column stays in force after the click: later loads and edits of a site sort by it as well. A
// click on the same header sorts ascending again.
void TFavouritesForm::FavouritesListViewColumnClick(int column) {
  SortColumn = column;
  sortRows();
}

void TFavouritesForm::BitBtn1Click() {
  QTreeWidgetItem* item = firstSelected();
  if (!item)
    return;
  // The name is copied before the reload, which deletes the row item it comes from.
  const QString site = item->text(ColSite);
  {
    TRegistry reg;
    // A deletion the store refuses shows in the reload: the favourite is listed again.
    swallowed([&] {
      if (reg.KeyExists(keys::Favourites))
        reg.DeleteKeyLiteral(keys::Favourites, site);
    });
  }
  RefreshBtnClick();
}

// Visits the site through the main window: its combo box is set to the site first, then its own
// handler for the go button runs. MatchFixedString compares the whole text without regard to case.
// With no row selected the dialog stays open.
void TFavouritesForm::BitBtn2Click() {
  QTreeWidgetItem* item = firstSelected();
  if (!item)
    return;
  const QString site = item->text(ColSite);
  TComboBox* box = MainForm->FavoritesComboBox;
  box->setCurrentIndex(box->findText(site, Qt::MatchFixedString));
  MainForm->GoFavoriteButtonClick();
  setModalResult(1);
}

void TFavouritesForm::BitBtn2MouseMove() {
  if (QTreeWidgetItem* item = firstSelected())
    BitBtn2->setToolTip(PlainHint(QStringLiteral("Re-visit \"") + item->text(ColSite) + QStringLiteral("\" !")));
}

void TFavouritesForm::RefreshBtnClick() { LoadFavourites(); }

// Made when first needed: a file dialog holds a file system model and its thread.
QFileDialog* TFavouritesForm::SaveFavDialog() {
  if (m_saveFavDialog)
    return m_saveFavDialog;
  m_saveFavDialog = new QFileDialog(this, QStringLiteral("Save the Favorites into file ...."));
  m_saveFavDialog->setObjectName(QStringLiteral("SaveFavDialog"));
  m_saveFavDialog->setAcceptMode(QFileDialog::AcceptSave);
  m_saveFavDialog->setFileMode(QFileDialog::AnyFile);
  // The filters show their names only.
  m_saveFavDialog->setOption(QFileDialog::DontUseNativeDialog, true);
  m_saveFavDialog->setOption(QFileDialog::HideNameFilterDetails, true);
  m_saveFavDialog->setNameFilters({QStringLiteral("Tarvolo's Favorites (*.tqv)"), QStringLiteral("All files (*)")});
  m_saveFavDialog->selectNameFilter(QStringLiteral("Tarvolo's Favorites (*.tqv)"));
  m_saveFavDialog->setDefaultSuffix(QStringLiteral("tqv"));
  m_saveFavDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  return m_saveFavDialog;
}

void TFavouritesForm::BitBtn3Click() {
  TListView* lv = FavouritesListView;
  // An empty list ends here, before a dialog is shown or a file is written.
  if (lv->topLevelItemCount() == 0)
    return;
  // A format with spaces keeps date separators such as a slash, which a file name cannot hold, out
  // of the proposed name.
  setShortDateFormat(QStringLiteral("mm dd yyyy"));
  const QString proposed =
      reportFolder(QStringLiteral("My favorites")) + QStringLiteral("My Favorites ") + DateToStr(Date()) + ".tqv";
  std::vector<QStringList> rows;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    rows.push_back(rowCells(lv->topLevelItem(i)));
  // The lines are taken before the dialog opens, so the file holds the list as it stood when Save
  // was pressed.
  const QStringList lines = ExportLines(rows);
  TempRichEdit->clear();
  TempRichEdit->setPlainText(lines.join(u'\n'));

  SaveFavDialog()->selectFile(proposed);
  QString chosen;
  // Both routes leave chosen empty on a cancel. On the hook's route "list" becomes "list.tqv",
  // while "list.txt" keeps its own extension.
  if (SaveDialogHook) {
    chosen = SaveDialogHook(proposed);
    // The dialog adds its default extension to a name typed without one.
    if (!chosen.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
      chosen += QStringLiteral(".") + SaveFavDialog()->defaultSuffix();
  } else if (SaveFavDialog()->exec() == QDialog::Accepted) {
    chosen = SaveFavDialog()->selectedFiles().value(0);
  }
  if (chosen.isEmpty())
    return;
  // The confirmation below is reached only when the file was written in full; the other two
  // results leave through an exception.
  switch (writeReportFile(chosen, ExportBytes(lines))) {
  case ReportWrite::NotCreated:
    throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(chosen).toStdString());
  case ReportWrite::NotWritten: // a short write too: no confirmation, the earlier file stays
    throw std::runtime_error("Stream write error");
  case ReportWrite::Written:
    break;
  }
  ShowMessage(QStringLiteral("OK, your Favorites have been saved into a file called: ") +
              QFileInfo(chosen).absoluteFilePath());
}

void TFavouritesForm::BitBtn4Click() { setModalResult(5); }

void TFavouritesForm::FavGridClick() { FavouritesListView->setGridLines(FavGrid->Checked()); }
