#pragma once
// The favourites organizer.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QByteArray>
#include <QFileDialog>
#include <QIcon>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <vector>

class QTreeWidgetItem;

// The organizer's list logic, kept apart from the window so it runs without one.
namespace favourites {

enum Column { ColSite = 0, ColUrl = 1, ColLast = 2, ColVisits = 3, ColRating = 4, ColumnCount = 5 };

// A share of the visits as the rating column shows it: one decimal with a half rounding up,
// no leading zero, no ".0", nothing at all for 0, then " %".
QString RatingText(double rating);
// The number part of a rating cell (the cell without its last two characters); throws
// "'%s' is not a valid floating point value" when that part is not a number.
double ReadRating(const QString& cell);
// Reads a visits cell; throws "'%s' is not a valid integer value".
qint64 ReadCount(const QString& cell);
// The comparison of two rows (their cells by column) for a sort by `column`.
int CompareRows(int column, const QStringList& a, const QStringList& b);
// The ascending order of `count` rows by `compare` as a permutation of 0..count-1. A merge
// sort: it finishes and keeps every row once even when the comparison is not transitive.
// Equal rows keep their order. An exception from `compare` leaves the sort unfinished.
std::vector<int> SortOrder(int count, const std::function<int(int, int)>& compare);
// The export's lines: URL, last visit, visits and rating of each row in turn, each kept on
// its line (reportLine).
QStringList ExportLines(const std::vector<QStringList>& rows);
// The file content: every line ends in CR LF.
QByteArray ExportBytes(const QStringList& lines);

} // namespace favourites

class TFavouritesForm : public platform::TForm {
  Q_OBJECT
public:
  TFavouritesForm();

  platform::TListView* FavouritesListView = nullptr;
  QPushButton* BitBtn2 = nullptr;    // Visit now !
  QPushButton* RefreshBtn = nullptr;
  QPushButton* BitBtn1 = nullptr;    // Remove
  QPushButton* BitBtn3 = nullptr;    // Save
  QPushButton* BitBtn4 = nullptr;    // Close
  platform::TCheckBox* FavGrid = nullptr;
  QFileDialog* SaveFavDialog();
  platform::TMadeOnUse<QPlainTextEdit> TempRichEdit{[this] { return makeTempRichEdit(); }};
  QList<QIcon> ImageList1;

  void FavouritesListViewColumnClick(int column);
  int FavouritesListViewCompare(QTreeWidgetItem* a, QTreeWidgetItem* b) const;
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn2MouseMove();
  void RefreshBtnClick();
  void BitBtn3Click();
  void BitBtn4Click();
  void FavGridClick();

  // The export dialog's answer in tests: given the proposed path, the chosen path or empty
  // for Cancel. Empty function = the real dialog.
  std::function<QString(const QString& proposedPath)> SaveDialogHook;

  // Shows the grid the main window last read from the store, when `read` (it read one just
  // now), and ticks the box as the list shows it.
  void takeStoredGrid(bool read);

  // The state image of a row: 0 for the mark of the most visited site, -1 for none.
  static int stateIndex(const QTreeWidgetItem* item);
  // Sorts the rows by the current sort column, keeping their selection.
  void sortRows();

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QFileDialog* m_saveFavDialog = nullptr;
  friend void LoadFavourites();
  void computeRatings();
  QTreeWidgetItem* firstSelected() const;
  QPlainTextEdit* makeTempRichEdit();
  bool m_loading = false;
};

// Rebuilds the organizer's list from the store.
void LoadFavourites();

// Made when first opened.
extern platform::TFormOnUse<TFavouritesForm> FavouritesForm;
