#pragma once
// The main frame window: menus, tool bar, status bar, progress bar, the shared components
// (IP watcher, sound player, clock and splash timers) and the browser child windows.
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/IPWatch.h"
#include "platform/MediaPlayer.h"

#include <QAction>
#include <QFileDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <optional>

class TMDIChild;
namespace platform {
class TIdAntiFreeze;
class TWebBrowser;
}

class TMainForm : public platform::TForm {
  Q_OBJECT
public:
  TMainForm();
  ~TMainForm() override;

  // Components.
  QMenuBar* MainMenu1 = nullptr;
  QToolBar* ToolBar2 = nullptr;
  QMdiArea* MDIClient = nullptr;
  QProgressBar* ProgressBar = nullptr;
  platform::TStatusBar* StatusBar = nullptr;
  platform::TMediaPlayer SoundPlayer;
  platform::TIdIPWatch* IPWatcher = nullptr;
  std::unique_ptr<platform::TIdAntiFreeze> AntiFreezer;
  platform::TTimer* ClockTimer = nullptr;
  platform::TTimer* ShowIntroFormTimer = nullptr;

  // Tool bar controls.
  QToolButton* LineStatus = nullptr;
  QToolButton* ToolButton20 = nullptr;
  platform::TComboBox* FavoritesComboBox = nullptr;
  QToolButton* GoFavoriteButton = nullptr;
  platform::TComboBox* EnginesComboBox = nullptr;
  QToolButton* GoEngine = nullptr;

  // Menus.
  QMenu* File1 = nullptr;
  QMenu* Edit1 = nullptr;
  QMenu* Navigation1 = nullptr;
  QMenu* Go1 = nullptr;
  QMenu* Window1 = nullptr;
  QMenu* Tools1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* Getoffline1 = nullptr;

  // Actions of ActionList1.
  QAction* FileNew1 = nullptr;
  QAction* FileOpen1 = nullptr;
  QAction* FileClose1 = nullptr;
  QAction* FileSave1 = nullptr;
  QAction* FileSaveAs1 = nullptr;
  QAction* FileExit1 = nullptr;
  QAction* EditCopy1 = nullptr;
  QAction* EditSelectAll1 = nullptr;
  QAction* FileProperties1 = nullptr;
  QAction* FilePrint1 = nullptr;
  QAction* FilePageSetup1 = nullptr;
  QAction* GoBackAction = nullptr;
  QAction* GoForwardAction = nullptr;
  QAction* AbortAction = nullptr;
  QAction* RefreshAction = nullptr;
  QAction* Home1 = nullptr;
  QAction* GoSearchAction1 = nullptr;
  QAction* WindowCascade1 = nullptr;
  QAction* WindowTileHorizontal1 = nullptr;
  QAction* WindowTileVertical1 = nullptr;
  QAction* WindowMinimizeAll1 = nullptr;
  QAction* WindowArrangeAll1 = nullptr;
  QAction* WindowCloseAll1 = nullptr;
  QAction* NextWindowAction = nullptr;
  QAction* PrevWindowAction = nullptr;
  QAction* FavouritesAdd = nullptr;
  QAction* FavoriteGo = nullptr;
  QAction* RefreshFavourites = nullptr;
  QAction* RefreshEnginesAction = nullptr;
  QAction* HelpAbout1 = nullptr;

  // Tools and Help menu items (their handlers belong to the dialog launchers).
  QAction* Favoritesorganizer1 = nullptr;
  QAction* Mail1 = nullptr;
  QAction* URLAnalyser1 = nullptr;
  QAction* IPCaptor1 = nullptr;
  QAction* Compteur1 = nullptr;
  QAction* Chat1 = nullptr;
  QAction* Accelerators1 = nullptr;
  QAction* Searchengines1 = nullptr;
  QAction* Tarvolosettings1 = nullptr;
  QAction* History1 = nullptr;
  QAction* Logbook1 = nullptr;
  QAction* Internetoptions1 = nullptr;
  QAction* Contents1 = nullptr;

  // The design image indexes of menus without a visible icon on the menu bar.
  int Tools1ImageIndex = -1;
  int Window1ImageIndex = -1;

  // Browser windows.
  void NewBrowserWindow();
  TMDIChild* ActiveMDIChild() const;
  QList<TMDIChild*> MDIChildren() const;
  int MDIChildCount() const { return int(MDIChildren().size()); }

  // Handlers.
  void FormResize();
  void ClockTimerTimer();
  void FileExit1Execute();
  void ShowIntroFormTimerTimer();
  void FileNew1Execute();
  void FileOpen1Execute();
  void RefreshFavouritesExecute();
  void RefreshEnginesActionExecute();
  void GoBackActionExecute();
  void GoForwardActionExecute();
  void AbortActionExecute();
  void RefreshActionExecute();
  void FileSaveAs1Execute();
  void FilePrint1Execute();
  void FilePageSetup1Execute();
  void FileProperties1Execute();
  void EditCopy1Execute();
  void EditSelectAll1Execute();
  void Home1Execute();
  void GoSearchAction1Execute();
  void Getoffline1Click();
  void WindowCloseAll1Execute();
  void NextWindowActionExecute();
  void PrevWindowActionExecute();
  void WindowCascade1Execute();
  void WindowTileHorizontal1Execute();
  void WindowTileVertical1Execute();
  void WindowMinimizeAll1Execute();
  void WindowArrangeAll1Execute();

  // Favourites and search engines of the tool bar.
  void FavoritesComboBoxChange();
  void EnginesComboBoxChange();
  // Launches whatever the favourites drop-down selects, also while the button is disabled
  // (the organizer calls this rather than the button's click, which a disabled button ignores).
  void GoFavoriteButtonClick();
  void FavoriteGoExecute();
  void GoEngineClick();
  void FavouritesAddExecute();
  void GoFavoriteButtonMouseMove();
  void GoEngineMouseMove();
  void ToolButton20MouseMove();

  // Tools and Help menus.
  void Favoritesorganizer1Click();
  void Mail1Click();
  void URLAnalyser1Click();
  void IPCaptor1Click();
  void Compteur1Click();
  void Chat1Click();
  void Accelerators1Click();
  void Searchengines1Click();
  void Tarvolosettings1Click();
  void History1Click();
  void Logbook1Click();
  void Internetoptions1Click();
  void Contents1Click();
  void HelpAbout1Execute();

  // The file chosen in the open dialog; tests answer it. Empty = cancelled.
  std::function<QString()> OpenDialogHook;
  static QStringList OpenDialogFilters();
  static void configureOpenDialog(QFileDialog& dialog);

  void Show() override;
  bool firstShown() const { return m_shown; }

  // The organizer's grid as the last activation read it from the store: the organizer
  // follows it at each activation once made, and takes it when it is made.
  std::optional<bool> StoredFavouritesGrid;

  // Plays a sound file synchronously through SoundPlayer (errors raise).
  void playSound(const QString& path);

protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormCloseQuery(bool& canClose) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void buildActions();
  void buildMenus();
  void buildToolBar();
  void buildWindowMenuList();
  void updateWindowActions();
  void runDocumentCommand(int cmdId, bool swallow);
  void runHistoryCommand(void (platform::TWebBrowser::*command)(), QAction* own);
  void tileWindows(bool rows);
  void openSettingsPage(int page);
  void startExternalProgram(const QString& commandLine, const QString& question, const QString& caption,
                            const QString& notFound);
  bool m_shown = false;
  bool m_startMaximized = false;
};

extern TMainForm* MainForm;
