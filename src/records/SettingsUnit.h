#pragma once
// The settings dialog: its controls are the live copy of the options for the whole run.
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Index of the column last clicked in the history list or the favourites list.
extern int SortColumn;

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

  // Log book page.
  platform::TCheckBox* LogCheckBox = nullptr;
  platform::TListView* LogListView = nullptr;
  platform::TCheckBox* LogGrid = nullptr;

  void BitBtn1Click();
  void BitBtn3Click();
  void ShowClockCheckBoxClick();
  void TabsCheckBoxClick();
  void SearchProgClick();
  void SearchMailerClick();
  void HistGridClick();
  void LogGridClick();

  // The browse dialogs' answer in tests. Empty function = the real dialog.
  std::function<QString(const QString& title)> OpenDialogHook;

private:
  QString browseProgram(const QString& title);
  QString m_lastBrowseFolder;
};

extern TSettingsForm* SettingsForm;
