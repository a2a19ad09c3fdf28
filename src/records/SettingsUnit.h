#pragma once
// The settings dialog: its controls are the live copy of the options for the whole run.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <array>
#include <functional>
#include <vector>

class QFileDialog;

class QTreeWidgetItem;

// Index of the column last clicked in the history list or the favourites list.
extern int SortColumn;

// The log book report, built apart from the dialog so it can be checked without a window.
struct LogBookReportRow {
  QString connection;
  QString start;
  QString end;
};
// The report's lines, each ended by CR LF; `generated` is the date-time text of its last line.
QString logBookReportText(const std::vector<LogBookReportRow>& rows, const QString& generated);
// The report's file name in `folder` (which ends in a separator) for today's date text.
QString logBookReportFileName(const QString& folder, const QString& dateText);

class TSettingsForm : public platform::TForm {
  Q_OBJECT
public:
  TSettingsForm();

  platform::TPageControl* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr; // General
  QWidget* TabSheet3 = nullptr; // History
  QWidget* TabSheet2 = nullptr; // Log book
  QPushButton* BitBtn1 = nullptr; // Ok
  QPushButton* BitBtn3 = nullptr; // Cancel

  // General page.
  platform::TCheckBox* MainCheckBox = nullptr;
  platform::TCheckBox* WindowCheckBox = nullptr;
  platform::TCheckBox* SoundCheckBox = nullptr;
  platform::TCheckBox* ShowClockCheckBox = nullptr;
  platform::TCheckBox* AutoLaunchCheckBox = nullptr;
  platform::TCheckBox* NewWindowCheckBox = nullptr;
  platform::TCheckBox* HomeCheckBox = nullptr;
  platform::TCheckBox* MaximizeCheckBox = nullptr;
  platform::TCheckBox* TabsCheckBox = nullptr;
  platform::TCheckBox* AutoCompleteCheckBox = nullptr;
  platform::TCheckBox* AutoDropCheckBox = nullptr;
  platform::TCheckBox* DocInfoCheckBox = nullptr;
  platform::TCheckBox* ShowMessagesCheckBox = nullptr;
  platform::TCheckBox* ConfirmationCheckBox = nullptr;
  QLineEdit* MailProg = nullptr;
  QLineEdit* chatProg = nullptr;
  QToolButton* SearchProg = nullptr;
  QToolButton* SearchMailer = nullptr;

  // History page.
  platform::TCheckBox* SaveURLCheckBox = nullptr;
  platform::TListView* HistoryListView = nullptr;
  platform::TCheckBox* HistGrid = nullptr;
  QPushButton* BitBtn5 = nullptr; // Select all
  QPushButton* BitBtn4 = nullptr; // Erase
  QPushButton* BitBtn8 = nullptr; // Clean
  QPushButton* BitBtn6 = nullptr; // Visit now
  QPushButton* BitBtn7 = nullptr; // To favorites

  // Log book page.
  platform::TCheckBox* LogCheckBox = nullptr;
  platform::TListView* LogListView = nullptr;
  platform::TCheckBox* LogGrid = nullptr;
  QPushButton* BitBtn2 = nullptr; // Reset
  QPushButton* BitBtn9 = nullptr; // Save
  platform::TMadeOnUse<QPlainTextEdit> TempRichEdit{[this] { return makeTempRichEdit(); }};

  void BitBtn1Click();
  void BitBtn3Click();
  void ShowClockCheckBoxClick();
  void TabsCheckBoxClick();
  void SearchProgClick();
  void SearchMailerClick();
  void HistGridClick();
  void LogGridClick();

  // History page.
  void TabSheet3Show();
  void HistoryListViewColumnClick(int column);
  int HistoryListViewCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
  void BitBtn5Click();
  void BitBtn4Click();
  void BitBtn8Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn6MouseMove();
  void BitBtn7MouseMove();

  // Log book page.
  void TabSheet2Show();
  void BitBtn2Click();
  void BitBtn9Click();

  // The browse dialogs' answer in tests. Empty function = the real dialog.
  std::function<QString(const QString& title)> OpenDialogHook;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void FormLayout() override;

private:
  QString browseProgram(const QString& title);
public:
  // The browse dialog: "programs" (the executable files) preselected, or "all files".
  static QStringList ProgramDialogFilters();
  static void configureProgramDialog(QFileDialog& dialog);
private:
  QTreeWidgetItem* firstSelectedHistoryRow() const;
  QPlainTextEdit* makeTempRichEdit();
  QString m_lastBrowsed; // the open dialog starts where it was last used
};

// The dialog is made when first opened. Until then the options the run reads and sets are
// kept here, each change with the effect its box's click handler gives; the making hands
// them to the controls, which hold them from then on.
class TSettingsOnUse : public platform::TFormOnUse<TSettingsForm> {
public:
  using Box = platform::TCheckBox* TSettingsForm::*;
  using Edit = QLineEdit* TSettingsForm::*;
  using List = platform::TListView* TSettingsForm::*;
  static constexpr std::size_t BoxCount = 18;

  bool Checked(Box box) const;
  void setChecked(Box box, bool on);
  QString Text(Edit edit) const;
  void setText(Edit edit, const QString& text);
  bool GridLines(List list) const;
  void setGridLines(List list, bool on);
  void setPageStyle(platform::TPageControl::Style style);

protected:
  void afterMade() const override;
  void forgetKept() override { m_kept = Kept(); }

private:
  struct Kept {
    Kept();
    std::array<bool, BoxCount> boxes;
    QString mail, chat;
    bool historyGrid = true, logGrid = true;
    platform::TPageControl::Style style = platform::TPageControl::Style::Tabs;
  };
  Kept m_kept;
};

extern TSettingsOnUse SettingsForm;

// Fills the history list of the settings dialog from the store.
void LoadHistory();
