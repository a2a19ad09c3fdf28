/*
 * Runs the main window: it builds the actions, menus, tool bar and status bar, keeps the browser
 * windows in an MDI area and carries out the commands. Menus and tool bar share one set of
 * actions, so binding or disabling an action covers both places. Commands for a page find their
 * target through ActiveMDIChild; without a window they do nothing or open one first. Options,
 * favourites, engines and the window's place are kept in the registry: FormCreate and FormActivate
 * read them in, and FormCloseQuery writes the place and the connection log back. The constructor
 * has to make the actions before the menus and the tool bar that hold them.
 */
#include "shell/MAIN.h"
#include "shell/CHILDWIN.h"
#include "shell/IntroUnit.h"
#include "common/Globals.h"
#include "platform/AntiFreeze.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/FrameKeys.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/WebBrowser.h"
#include "meter/StatUnit.h"
#include "platform/Shell.h"
#include "records/AcceleratorUnit.h"
#include "records/EnginesUnit.h"
#include "records/FavouritesUnit.h"
#include "records/SettingsUnit.h"
#include "shell/InfoUnit.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

TMainForm* MainForm = nullptr;

namespace {
// The owner deletes the action. An empty shortcut, a negative image or an empty hint leaves that
// property at Qt's default, and Qt then takes the tool tip from the caption.
QAction* makeAction(QObject* owner, const QString& name, const QString& caption,
                    const QKeySequence& shortcut = {}, int image = -1, const QString& hint = {}) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(name);
  if (!shortcut.isEmpty())
    a->setShortcut(shortcut);
  if (image >= 0)
    a->setIcon(TImageList::icon(image));
  if (!hint.isEmpty()) {
    // A hint "short|long" gives the short part as the tool tip, the long one in the status bar.
    const qsizetype bar = hint.indexOf(u'|');
    // For "Save|Save current file" the bar is at 4, so left(4) is the tool tip and mid(5) the
    // status text. Without a bar both get the whole hint.
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
  }
  return a;
}
} // namespace

TMainForm::TMainForm() {
  setObjectName(QStringLiteral("MainForm"));
  setCaption(QStringLiteral("Tarvolini"));
  setWindowIcon(TImageList::icon(36));
  // Starting values only; FormCreate replaces each one for which a value is stored.
  resize(675, 456);
  move(115, 107);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The menus and the tool bar only place actions that exist, so these come first. The MDI area is
  // made later still, which is why updateWindowActions and buildWindowMenuList test it for null.
  buildActions();
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  buildMenus();

  ToolBar2 = new QToolBar(this);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setFixedHeight(30);
  ToolBar2->setIconSize(QSize(16, 16));
  ToolBar2->setContentsMargins(5, 0, 0, 0);
  buildToolBar();
  layout->addWidget(ToolBar2);

  MDIClient = new QMdiArea(this);
  MDIClient->setObjectName(QStringLiteral("MDIClient"));
  MDIClient->setBackground(palette().brush(QPalette::Dark));
  // Next and previous window then follow the order in which the windows were opened, not the order
  // of their last use.
  MDIClient->setActivationOrder(QMdiArea::CreationOrder);
  layout->addWidget(MDIClient, 1);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  // The range matches the percentages from progressPercent, which the browser windows write here.
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setFixedHeight(10);
  ProgressBar->setTextVisible(false);
  layout->addWidget(ProgressBar);

  StatusBar = new TStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  // The panels are addressed by index in this order: 0 the clock, 1 the document's state or type,
  // 2 the loading or connection text, 3 the security mark, 4 the speed. A panel put in between
  // would shift the setPanelText calls here and in the browser windows. FormResize later replaces
  // the widths of panels 0 to 3.
  StatusBar->addPanel(110, TStatusBar::Bevel::None);
  StatusBar->addPanel(155, TStatusBar::Bevel::Lowered);
  StatusBar->addPanel(150, TStatusBar::Bevel::Lowered);
  StatusBar->addPanel(50, TStatusBar::Bevel::Raised);
  StatusBar->addPanel(50, TStatusBar::Bevel::Lowered);
  layout->addWidget(StatusBar);

  IPWatcher = new TIdIPWatch(this);
  AntiFreezer = std::make_unique<TIdAntiFreeze>();

  ClockTimer = new TTimer(this, 1000, true);
  ClockTimer->OnTimer = [this] { ClockTimerTimer(); };
  ShowIntroFormTimer = new TTimer(this, 500, true);
  ShowIntroFormTimer->OnTimer = [this] { ShowIntroFormTimerTimer(); };

  // Qt sends a null window when none is active any more; the actions are then updated, but no
  // child's activation runs.
  connect(MDIClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    updateWindowActions();
    if (!sub)
      return;
    if (auto* child = qobject_cast<TMDIChild*>(sub->widget())) {
      TApplication::instance().setFocusedFormSilently(child);
      child->runActivate();
    }
  });

  // A page's request for a new window opens a new browser window, made as File New makes one.
  TWebBrowser::setNewWindowProvider([this]() -> TWebBrowser* {
    // NewBrowserWindow returns nothing, and guarded keeps its errors, so success is told by
    // comparing the active window before and after. If none was made, the active one is unchanged
    // or null, and the page's request gets null.
    TMDIChild* before = ActiveMDIChild();
    guarded([this] { NewBrowserWindow(); });
    TMDIChild* child = ActiveMDIChild();
    return child && child != before ? child->WebBrowser1 : nullptr;
  });
}

TMainForm::~TMainForm() {
  // The provider holds this window's pointer, so it must be taken away before the window is gone.
  TWebBrowser::setNewWindowProvider({});
  // The children go after this body, the actions before the MDI area: no signal of the
  // area or of a browser window may reach the handlers then.
  if (MDIClient) {
    // Every sub-window, also one that is closing and has left the area's list already.
    for (QMdiSubWindow* sub : MDIClient->findChildren<QMdiSubWindow*>())
      sub->disconnect(this);
    MDIClient->disconnect(this);
  }
}

void TMainForm::buildActions() {
  FileNew1 = makeAction(this, "FileNew1", "&New", QKeySequence(Qt::CTRL | Qt::Key_N), 0, "New");
  FileOpen1 = makeAction(this, "FileOpen1", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O), 1, "Open");
  FileClose1 = makeAction(this, "FileClose1", "&Close", {}, 14, "Close");
  FileSave1 = makeAction(this, "FileSave1", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), 2,
                         "Save|Save current file");
  FileSave1->setEnabled(false); // no command behind it
  FileSaveAs1 = makeAction(this, "FileSaveAs1", "Save &As...", {}, 3);
  FileExit1 = makeAction(this, "FileExit1", "E&xit", {}, 14);
  EditCopy1 = makeAction(this, "EditCopy1", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), 6);
  EditSelectAll1 = makeAction(this, "EditSelectAll1", "&Select All",
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), 7);
  FileProperties1 = makeAction(this, "FileProperties1", "P&roperties...", QKeySequence(Qt::Key_F2), 5);
  FilePrint1 = makeAction(this, "FilePrint1", "&Print", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), 4);
  FilePageSetup1 = makeAction(this, "FilePageSetup1", "Page setup", {}, 4);
  GoBackAction = makeAction(this, "GoBackAction", "&back", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), 8);
  GoForwardAction = makeAction(this, "GoForwardAction", "&forward",
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), 9);
  AbortAction = makeAction(this, "AbortAction", "&Abort", QKeySequence(Qt::CTRL | Qt::Key_Delete), 10, "Abort");
  RefreshAction = makeAction(this, "RefreshAction", "&Refresh", QKeySequence(Qt::Key_F5), 11, "Refresh (F5)");
  Home1 = makeAction(this, "Home1", "Go &Home", QKeySequence(Qt::SHIFT | Qt::Key_Insert), 12);
  GoSearchAction1 = makeAction(this, "GoSearchAction1", "Go &Search", {}, 13);
  WindowCascade1 = makeAction(this, "WindowCascade1", "&Cascade", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), 16, "Cascade");
  WindowTileHorizontal1 = makeAction(this, "WindowTileHorizontal1", "Tile &Horizontally",
                                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H), 17, "Tile Horizontally");
  WindowTileVertical1 = makeAction(this, "WindowTileVertical1", "Tile &Vertically",
                                   QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), 18, "Tile Vertically");
  WindowMinimizeAll1 = makeAction(this, "WindowMinimizeAll1", "&Minimize All", {}, 19);
  WindowArrangeAll1 = makeAction(this, "WindowArrangeAll1", "&Arrange All", {}, 20);
  WindowCloseAll1 = makeAction(this, "WindowCloseAll1", "C&lose All", {}, 21);
  NextWindowAction = makeAction(this, "NextWindowAction", "Next window", {}, 23, "Next window");
  PrevWindowAction = makeAction(this, "PrevWindowAction", "Previous window", {}, 22, "Previous window");
  FavouritesAdd = makeAction(this, "FavouritesAdd", "Add to Favorites", QKeySequence(Qt::SHIFT | Qt::Key_F1), 24,
                             "Add to Favorites");
  // This action and the two refresh actions after it get no menu entry or button; other handlers
  // run them through Execute.
  FavoriteGo = makeAction(this, "FavoriteGo", "FavoriteGo");
  RefreshFavourites = makeAction(this, "RefreshFavourites", "RefreshFavourites");
  RefreshEnginesAction = makeAction(this, "RefreshEnginesAction", "RefreshEnginesAction");
  HelpAbout1 = makeAction(this, "HelpAbout1", "&About...", {}, 33);

  Favoritesorganizer1 = makeAction(this, "Favoritesorganizer1", "&Favorites organizer", QKeySequence(Qt::CTRL | Qt::Key_F), 25);
  Mail1 = makeAction(this, "Mail1", "&Mail...", QKeySequence(Qt::CTRL | Qt::Key_M), 26);
  URLAnalyser1 = makeAction(this, "URLAnalyser1", "&URL Analyzer", QKeySequence(Qt::CTRL | Qt::Key_U), 36);
  IPCaptor1 = makeAction(this, "IPCaptor1", "&Duz Uzezur...", QKeySequence(Qt::CTRL | Qt::Key_W), 28);
  Compteur1 = makeAction(this, "Compteur1", "A&pnea-meter", QKeySequence(Qt::CTRL | Qt::Key_P), 37);
  Chat1 = makeAction(this, "Chat1", "Cha&t...", QKeySequence(Qt::CTRL | Qt::Key_T), 27);
  Accelerators1 = makeAction(this, "Accelerators1", "&Accelerators", QKeySequence(Qt::CTRL | Qt::Key_A), 38);
  Searchengines1 = makeAction(this, "Searchengines1", "Search &engines...", QKeySequence(Qt::CTRL | Qt::Key_E), 39);
  Tarvolosettings1 = makeAction(this, "Tarvolosettings1", "&Tarvolini settings...", QKeySequence(Qt::CTRL | Qt::Key_D), 29);
  History1 = makeAction(this, "History1", "&History...", QKeySequence(Qt::CTRL | Qt::Key_H), 31);
  Logbook1 = makeAction(this, "Logbook1", "&Log book...", QKeySequence(Qt::CTRL | Qt::Key_L), 32);
  Internetoptions1 = makeAction(this, "Internetoptions1", "&Internet options...", {}, 40);
  Contents1 = makeAction(this, "Contents1", "&Contents...", QKeySequence(Qt::Key_F1), 35);

  Getoffline1 = makeAction(this, "Getoffline1", "Get &off-line", {}, 46);
  // A click on a checkable action flips its mark first, so Getoffline1Click can read the wanted
  // state with isChecked().
  Getoffline1->setCheckable(true);

  // Every action with a shortcut works from anywhere in the frame, children included, and
  // wins over the focused control's own keys.
  for (QAction* a : findChildren<QAction*>())
    addAction(a);
  TFrameKeys::install(this);

  // Each action made above is bound here except FileSave1, which stays disabled. A new action
  // needs three things: its creation, a binding in this list and a place in a menu or the tool
  // bar.
  bindAction(FileNew1, [this] { FileNew1Execute(); });
  bindAction(FileOpen1, [this] { FileOpen1Execute(); });
  bindAction(FileClose1, [this] { MDIClient->closeActiveSubWindow(); });
  bindAction(FileExit1, [this] { FileExit1Execute(); });
  bindAction(FileSaveAs1, [this] { FileSaveAs1Execute(); });
  bindAction(FilePrint1, [this] { FilePrint1Execute(); });
  bindAction(FilePageSetup1, [this] { FilePageSetup1Execute(); });
  bindAction(FileProperties1, [this] { FileProperties1Execute(); });
  bindAction(EditCopy1, [this] { EditCopy1Execute(); });
  bindAction(EditSelectAll1, [this] { EditSelectAll1Execute(); });
  bindAction(GoBackAction, [this] { GoBackActionExecute(); });
  bindAction(GoForwardAction, [this] { GoForwardActionExecute(); });
  bindAction(AbortAction, [this] { AbortActionExecute(); });
  bindAction(RefreshAction, [this] { RefreshActionExecute(); });
  bindAction(Home1, [this] { Home1Execute(); });
  bindAction(GoSearchAction1, [this] { GoSearchAction1Execute(); });
  bindAction(Getoffline1, [this] { Getoffline1Click(); });
  bindAction(WindowCascade1, [this] { WindowCascade1Execute(); });
  bindAction(WindowTileHorizontal1, [this] { WindowTileHorizontal1Execute(); });
  bindAction(WindowTileVertical1, [this] { WindowTileVertical1Execute(); });
  bindAction(WindowMinimizeAll1, [this] { WindowMinimizeAll1Execute(); });
  bindAction(WindowArrangeAll1, [this] { WindowArrangeAll1Execute(); });
  bindAction(WindowCloseAll1, [this] { WindowCloseAll1Execute(); });
  bindAction(NextWindowAction, [this] { NextWindowActionExecute(); });
  bindAction(PrevWindowAction, [this] { PrevWindowActionExecute(); });
  bindAction(RefreshFavourites, [this] { RefreshFavouritesExecute(); });
  bindAction(RefreshEnginesAction, [this] { RefreshEnginesActionExecute(); });
  bindAction(FavoriteGo, [this] { FavoriteGoExecute(); });
  bindAction(FavouritesAdd, [this] { FavouritesAddExecute(); });
  bindAction(HelpAbout1, [this] { HelpAbout1Execute(); });
  bindAction(Favoritesorganizer1, [this] { Favoritesorganizer1Click(); });
  bindAction(Mail1, [this] { Mail1Click(); });
  bindAction(URLAnalyser1, [this] { URLAnalyser1Click(); });
  bindAction(IPCaptor1, [this] { IPCaptor1Click(); });
  bindAction(Compteur1, [this] { Compteur1Click(); });
  bindAction(Chat1, [this] { Chat1Click(); });
  bindAction(Accelerators1, [this] { Accelerators1Click(); });
  bindAction(Searchengines1, [this] { Searchengines1Click(); });
  bindAction(Tarvolosettings1, [this] { Tarvolosettings1Click(); });
  bindAction(History1, [this] { History1Click(); });
  bindAction(Logbook1, [this] { Logbook1Click(); });
  bindAction(Internetoptions1, [this] { Internetoptions1Click(); });
  bindAction(Contents1, [this] { Contents1Click(); });
  // There is no browser window yet, so this starts Close and the arranging commands disabled.
  updateWindowActions();
}

void TMainForm::buildMenus() {
  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  File1->addAction(FileNew1);
  File1->addAction(FileOpen1);
  File1->addAction(FileClose1);
  File1->addAction(FileSave1);
  File1->addAction(FileSaveAs1);
  File1->addSeparator();
  File1->addAction(FilePageSetup1);
  File1->addAction(FilePrint1);
  File1->addSeparator();
  File1->addAction(FileProperties1);
  File1->addSeparator();
  File1->addAction(Getoffline1);
  File1->addSeparator();
  File1->addAction(FileExit1);

  Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
  Edit1->addAction(EditCopy1);
  Edit1->addSeparator();
  Edit1->addAction(EditSelectAll1);

  Navigation1 = MainMenu1->addMenu(QStringLiteral("&Navigation"));
  Navigation1->addAction(Home1);
  Navigation1->addSeparator();
  Navigation1->addAction(GoSearchAction1);
  Navigation1->addSeparator();
  Go1 = Navigation1->addMenu(TImageList::icon(41), QStringLiteral("&Go..."));
  Go1->addAction(GoForwardAction);
  Go1->addAction(GoBackAction);
  Navigation1->addAction(AbortAction);
  Navigation1->addAction(RefreshAction);

  Window1 = MainMenu1->addMenu(QStringLiteral("&Window"));
  // The list is built again each time the menu is about to open, so the titles and the check mark
  // are current. The direct call after it fills the menu for the first time, with the fixed
  // commands alone.
  connect(Window1, &QMenu::aboutToShow, this, [this] { buildWindowMenuList(); });
  buildWindowMenuList();

  Tools1 = MainMenu1->addMenu(QStringLiteral("&Tools"));
  for (QAction* a : {Favoritesorganizer1, Mail1, URLAnalyser1, IPCaptor1, Compteur1, Chat1,
                     Accelerators1, Searchengines1})
    Tools1->addAction(a);
  Tools1->addSeparator();
  for (QAction* a : {Tarvolosettings1, History1, Logbook1, Internetoptions1})
    Tools1->addAction(a);

  Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
  Help1->setToolTip(QStringLiteral("Help topics"));
  Help1->addAction(Contents1);
  Help1->addAction(HelpAbout1);
}

void TMainForm::buildWindowMenuList() {
  // clear() deletes the actions the menu itself owns, which are the separators and the window
  // entries of the last build. The fixed commands belong to the main window and survive to be
  // added again.
  Window1->clear();
  Window1->addAction(WindowCascade1);
  Window1->addAction(WindowTileHorizontal1);
  Window1->addAction(WindowTileVertical1);
  Window1->addSeparator();
  Window1->addAction(WindowMinimizeAll1);
  Window1->addAction(WindowArrangeAll1);
  Window1->addAction(WindowCloseAll1);
  // The first call comes from the constructor before the MDI area is made, and then gets an empty
  // list.
  const auto subs = MDIClient ? MDIClient->subWindowList() : QList<QMdiSubWindow*>();
  if (!subs.isEmpty())
    Window1->addSeparator();
  int n = 1;
  for (QMdiSubWindow* sub : subs) {
    const auto* child = qobject_cast<const TMDIChild*>(sub->widget());
    // Qt reads an ampersand in a menu text as a mnemonic mark, and a page may have one in its
    // title, so the title goes through MenuText.
    const QString title = MenuText(child ? child->Caption() : sub->windowTitle());
    // The first entry starts with "&1 ", so pressing 1 in the open menu picks it. The title is
    // added after arg() has run, so a percent sign with a digit in it is not taken for a
    // placeholder.
    QAction* a = Window1->addAction(QStringLiteral("&%1 ").arg(n++) + title);
    a->setCheckable(true);
    a->setChecked(sub == MDIClient->activeSubWindow());
    connect(a, &QAction::triggered, this, [this, sub](bool) { MDIClient->setActiveSubWindow(sub); });
  }
}

void TMainForm::buildToolBar() {
  // Starts as disconnected; UpdateBrowserStatus swaps the icon and the hint once it knows the
  // state of the connection.
  LineStatus = new QToolButton(ToolBar2);
  LineStatus->setObjectName(QStringLiteral("LineStatus"));
  LineStatus->setIcon(TImageList::icon(46));
  LineStatus->setToolTip(QStringLiteral("You are disconnected"));
  LineStatus->setAutoRaise(true);
  ToolBar2->addWidget(LineStatus);
  ToolBar2->addSeparator();
  ToolBar2->addAction(FileNew1);
  ToolBar2->addAction(FileOpen1);
  ToolBar2->addAction(FileSave1);
  ToolBar2->addSeparator();
  ToolBar2->addAction(RefreshAction);
  // The action's own hint is "Refresh (F5)"; its button is given the shorter one.
  if (auto* b = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(RefreshAction)))
    b->setToolTip(QStringLiteral("Refresh"));
  ToolBar2->addAction(AbortAction);
  ToolBar2->addSeparator();
  ToolBar2->addAction(GoBackAction);
  ToolBar2->addAction(GoForwardAction);
  ToolBar2->addSeparator();
  ToolBar2->addAction(WindowCascade1);
  ToolBar2->addAction(WindowTileHorizontal1);
  ToolBar2->addAction(WindowTileVertical1);
  ToolBar2->addSeparator();
  ToolBar2->addAction(PrevWindowAction);
  ToolBar2->addAction(NextWindowAction);
  ToolBar2->addSeparator();
  ToolBar2->addAction(FavouritesAdd);
  // Qt makes this button for the action. It is kept because eventFilter has to recognize pointer
  // moves over it.
  ToolButton20 = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(FavouritesAdd));
  ToolBar2->addSeparator();

  // A pick-only drop-down and the button that launches its choice.
  auto addLauncher = [this](const QString& name, const QString& hint, int width, const QString& buttonName,
                            TComboBox*& box, QToolButton*& button) {
    // box and button are references to the caller's members, so this one body builds both the
    // favourites pair and the engines pair.
    box = new TComboBox(ToolBar2);
    box->setObjectName(name);
    box->setToolTip(hint);
    box->setFixedWidth(width);
    ToolBar2->addWidget(box);
    button = new QToolButton(ToolBar2);
    button->setObjectName(buttonName);
    button->setIcon(TImageList::icon(41));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    ToolBar2->addWidget(button);
  };
  addLauncher(QStringLiteral("FavoritesComboBox"), QStringLiteral("Favorites"), 123,
              QStringLiteral("GoFavoriteButton"), FavoritesComboBox, GoFavoriteButton);
  ToolBar2->addSeparator();
  addLauncher(QStringLiteral("EnginesComboBox"), QStringLiteral("Search engines"), 81, QStringLiteral("GoEngine"),
              EnginesComboBox, GoEngine);

  // Only a change by the user runs the change handlers; the refills set the lists in code.
  connect(FavoritesComboBox, &QComboBox::activated, this, [this](int) { guarded([this] { FavoritesComboBoxChange(); }); });
  connect(EnginesComboBox, &QComboBox::activated, this, [this](int) { guarded([this] { EnginesComboBoxChange(); }); });
  connect(GoFavoriteButton, &QToolButton::clicked, this, [this] { guarded([this] { GoFavoriteButtonClick(); }); });
  connect(GoEngine, &QToolButton::clicked, this, [this] { guarded([this] { GoEngineClick(); }); });
  // The hints are set anew on every pointer move over the buttons.
  for (QToolButton* b : {ToolButton20, GoFavoriteButton, GoEngine}) {
    b->setMouseTracking(true);
    b->installEventFilter(this);
  }
}

// Only hints are changed here and nothing is consumed: each event goes on to the base class.
bool TMainForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseMove) {
    if (o == GoFavoriteButton)
      guarded([this] { GoFavoriteButtonMouseMove(); });
    else if (o == GoEngine)
      guarded([this] { GoEngineMouseMove(); });
    else if (o == ToolButton20)
      guarded([this] { ToolButton20MouseMove(); });
  }
  return TForm::eventFilter(o, e);
}

// Close needs an active window, while the arranging commands need only that one exists. Close All
// and the next and previous commands are left enabled, since with no window they have nothing to
// act on.
void TMainForm::updateWindowActions() {
  const bool any = MDIClient && !MDIClient->subWindowList().isEmpty();
  for (QAction* a : {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1,
                     WindowArrangeAll1})
    a->setEnabled(any);
  FileClose1->setEnabled(MDIClient && MDIClient->activeSubWindow() != nullptr);
}

// ---- creation, resize, clock, close ----

void TMainForm::FormCreate() {
  Tools1ImageIndex = 34;
  TRegistry reg;
  // The key is opened without creating it, so on a first run the size and place set by the
  // constructor stay.
  if (reg.OpenKey(keys::Setup, false)) {
    // Each value is optional by itself. The other coordinate is passed back unchanged, so one
    // stored number can be used without its partner; the size below is handled the same way.
    if (reg.ValueExists("Left"))
      move(reg.ReadInteger("Left"), y());
    if (reg.ValueExists("Top"))
      move(x(), reg.ReadInteger("Top"));
    if (reg.ValueExists("HSize"))
      resize(width(), reg.ReadInteger("HSize"));
    if (reg.ValueExists("WSize"))
      resize(reg.ReadInteger("WSize"), height());
    // Only remembered here. Show applies it, after it has placed the window.
    if (reg.ValueExists("WStateMax"))
      m_startMaximized = reg.ReadBool("WStateMax");
  }
  // Zero means that no connection has been seen: WebGoClick stamps the time once while it is 0,
  // and FormCloseQuery logs only a value above 0.
  ConnectionStart = 0;
  ConnectedSeconds = 0;
  // There is no page yet to go back or forward in. Later the events of the web control and
  // UpdateBrowserStatus set these.
  GoBackAction->setEnabled(false);
  GoForwardAction->setEnabled(false);
  AbortAction->setEnabled(false);
}

void TMainForm::Show() {
  // Placing and maximizing belong to the first showing; a later call leaves the window where the
  // user put it.
  if (!m_shown) {
    m_shown = true;
    // Centred on the screen at the first showing, never left of or above its corner.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect area = s->availableGeometry();
      const QSize frame = frameGeometry().size().expandedTo(size());
      // A window larger than the area would get a negative offset: 800 wide on an area of 640
      // gives -80. The max puts it at the area's edge instead, so its title bar stays within
      // reach.
      move(std::max(area.left(), area.left() + (area.width() - frame.width()) / 2),
           std::max(area.top(), area.top() + (area.height() - frame.height()) / 2));
    }
    // Set after the move, so the centred place is the one to which the window returns when it is
    // no longer maximized.
    if (m_startMaximized)
      setWindowState(windowState() | Qt::WindowMaximized);
  }
  TForm::Show();
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  // FormResize reads the registry, and an exception must not leave a Qt event handler.
  guarded([this] { FormResize(); });
}

void TMainForm::FormResize() {
  // The limit holds unless the stored option turns it off; a missing key or value leaves it on.
  bool minSize = true;
  {
    TRegistry reg;
    if (reg.OpenKey(keys::Setup, false) && reg.ValueExists("MinSize1"))
      minSize = reg.ReadBool("MinSize1");
  }
  // This causes another resize event and so another call. The width is then no longer below 675,
  // which ends the repetition after one step.
  if (minSize && width() < 675)
    resize(675, height());
  const double w = StatusBar->width();
  // The first three panels take shares of the bar: at 1000 pixels they get 200, 220 and 280. Panel
  // 3 stays at 50, and panel 4 is not touched.
  StatusBar->setPanelWidth(0, int(std::lround(w * 0.2)));
  StatusBar->setPanelWidth(1, int(std::lround(w * 0.22)));
  StatusBar->setPanelWidth(2, int(std::lround(w * 0.28)));
  StatusBar->setPanelWidth(3, 50);
}

void TMainForm::ClockTimerTimer() {
  // The format is a shared setting, and FormCloseQuery uses another one, so it is set before each
  // use.
  setShortDateFormat(QStringLiteral("mmmm dd yyyy"));
  StatusBar->setPanelText(0, DateTimeToStr(Now()));
}

// Errors of the player go to the caller. WebGoClick and FormCloseQuery run this inside guarded for
// that reason.
void TMainForm::playSound(const QString& path) {
  SoundPlayer.FileName = path;
  SoundPlayer.Open();
  SoundPlayer.Wait = true;
  SoundPlayer.Play();
}

void TMainForm::FormCloseQuery(bool& canClose) {
  // A store that refuses these writes must not keep the program open: the first refusal is
  // shown and the close goes on; what the store held stays as it was.
  QString refusal;
  // Runs one save and keeps its error from getting out. The log entry and the window's place are
  // two separate records, so a refusal of the first does not stop the second from being tried.
  auto keep = [&refusal](auto&& write) {
    try {
      write();
    } catch (const std::exception& e) {
      if (refusal.isEmpty())
        refusal = QString::fromUtf8(e.what());
    }
  };
  // Nothing is logged unless a connection was seen. The date format has to be set before DateToStr
  // below, because the text it gives becomes the key's name, and names in another format would not
  // match those of earlier entries.
  if (SettingsForm.Checked(&TSettingsForm::LogCheckBox) && ConnectionStart > 0) {
    setShortDateFormat(QStringLiteral("mm dd yyyy"));
    keep([] {
      RegistryTransaction record;
      TRegistry reg;
      // The key is named after the day on which the connection began, even when the program closes
      // after midnight; Start and End hold only times of day.
      if (!reg.OpenKey(keys::Log + u'\\' + DateToStr(datePart(ConnectionStart)), true))
        throw ERegistryException("Failed to set data for 'Start'");
      reg.WriteTime("Start", timePart(ConnectionStart));
      reg.WriteTime("End", Time());
      record.Commit();
    });
  }
  keep([this] {
    RegistryTransaction record;
    TRegistry reg;
    if (!reg.OpenKey(keys::Setup, true))
      throw ERegistryException("Failed to set data for 'HSize'");
    const QRect g = geometry();
    reg.WriteInteger("HSize", g.height());
    reg.WriteInteger("WSize", g.width());
    reg.WriteInteger("Left", g.x());
    reg.WriteInteger("Top", g.y());
    // FormCreate reads this back into m_startMaximized.
    reg.WriteBool("WStateMax", isMaximized());
    record.Commit();
  });
  // Shown after both saves have been tried, so a box waiting for its button does not hold them up.
  if (!refusal.isEmpty())
    ShowErrorBox(refusal);
  const QString exitWav = programFile(QStringLiteral("exit.wav"));
  if (SettingsForm.Checked(&TSettingsForm::SoundCheckBox) && QFileInfo::exists(exitWav)) {
    // A sound that cannot be played is shown but does not keep the program open.
    guarded([&] { playSound(exitWav); });
  }
  canClose = true;
}

void TMainForm::FileExit1Execute() { Close(); }

void TMainForm::ShowIntroFormTimerTimer() {
  // Stopped before the modal call: ShowModal runs an event loop of its own, in which the timer
  // would fire again and open the splash a second time.
  ShowIntroFormTimer->setEnabled(false);
  IntroForm->ShowModal();
}

// ---- activation: the stored options into their controls ----

void TMainForm::FormActivate() {
  Window1ImageIndex = 15;
  ProgramFolder = currentProgramFolder();
  {
    TRegistry reg;
    reg.OpenKey(keys::Setup, false);
    // Whether the key could be opened is asked once here. If it is missing, has() is false for
    // each name, and the controls keep their present state.
    const bool open = reg.HasCurrentKey();
    auto has = [&](const char* name) { return open && reg.ValueExists(QString::fromLatin1(name)); };
    // Pairs the name of each stored value with its check box, so that one loop can read them. A
    // value that is not stored leaves its box as it is. The names are those of saved data: a
    // changed name would lose the user's setting.
    const std::pair<const char*, TSettingsOnUse::Box> boxes[] = {
        {"MinSize1", &TSettingsForm::MainCheckBox},
        {"MinSize2", &TSettingsForm::WindowCheckBox},
        {"Sound", &TSettingsForm::SoundCheckBox},
        {"Clock", &TSettingsForm::ShowClockCheckBox},
        {"BrowserLaunch", &TSettingsForm::AutoLaunchCheckBox},
        {"NewWin", &TSettingsForm::NewWindowCheckBox},
        {"GoHome", &TSettingsForm::HomeCheckBox},
        {"Maximize", &TSettingsForm::MaximizeCheckBox},
        {"Log", &TSettingsForm::LogCheckBox},
        {"Tabs", &TSettingsForm::TabsCheckBox},
        {"Save URL", &TSettingsForm::SaveURLCheckBox},
        {"AutoComp", &TSettingsForm::AutoCompleteCheckBox},
        {"AutoDrop", &TSettingsForm::AutoDropCheckBox},
        {"DocInfo", &TSettingsForm::DocInfoCheckBox},
        {"Silence", &TSettingsForm::ShowMessagesCheckBox},
        {"Confirm", &TSettingsForm::ConfirmationCheckBox},
    };
    for (const auto& [name, box] : boxes)
      if (has(name))
        SettingsForm.setChecked(box, reg.ReadBool(QString::fromLatin1(name)));
    if (has("HistoryGrid"))
      SettingsForm.setGridLines(&TSettingsForm::HistoryListView, reg.ReadBool("HistoryGrid"));
    // The box is set from the list's actual grid state and not from the stored value, so the two
    // agree even when nothing is stored. LogGrid below is handled the same way.
    SettingsForm.setChecked(&TSettingsForm::HistGrid, SettingsForm.GridLines(&TSettingsForm::HistoryListView));
    if (has("LogBookGrid"))
      SettingsForm.setGridLines(&TSettingsForm::LogListView, reg.ReadBool("LogBookGrid"));
    SettingsForm.setChecked(&TSettingsForm::LogGrid, SettingsForm.GridLines(&TSettingsForm::LogListView));
    if (has("MailProg"))
      SettingsForm.setText(&TSettingsForm::MailProg, reg.ReadString("MailProg"));
    const bool favouritesGrid = has("FavoritesGrid");
    if (favouritesGrid)
      StoredFavouritesGrid = reg.ReadBool("FavoritesGrid");
    // The organizer is not made just for this. The value waits in StoredFavouritesGrid, and a form
    // that exists already is told whether one was stored.
    if (FavouritesForm.isMade())
      FavouritesForm->takeStoredGrid(favouritesGrid);
    if (!SettingsForm.Checked(&TSettingsForm::TabsCheckBox))
      SettingsForm.setPageStyle(TPageControl::Style::FlatButtons);
    if (has("ChatProg"))
      SettingsForm.setText(&TSettingsForm::chatProg, reg.ReadString("ChatProg"));
  }
  // Fills the tool bar's two lists again, which brings in favourites and engines changed since the
  // last activation. The block above has ended, so its registry object is gone before these open
  // their own.
  Execute(RefreshEnginesAction);
  Execute(RefreshFavourites);
}

void TMainForm::RefreshFavouritesExecute() {
  // Signals are held back while the list is emptied and filled, so nothing connected to the box
  // sees the states in between. They have to be let through again at the end.
  FavoritesComboBox->blockSignals(true);
  FavoritesComboBox->clear();
  TRegistry reg;
  // Each favourite is a subkey with its own values, so key names are listed. An engine is a single
  // value whose name is shown and whose data is the address, so the other refill lists value
  // names.
  if (reg.OpenKey(keys::Favourites, false))
    FavoritesComboBox->addItems(reg.GetKeyNames());
  // Qt makes the first item added to an empty box the current one. This undoes it, so no favourite
  // is chosen until the user picks one.
  FavoritesComboBox->setCurrentIndex(-1);
  FavoritesComboBox->blockSignals(false);
}

void TMainForm::RefreshEnginesActionExecute() {
  EnginesComboBox->blockSignals(true);
  EnginesComboBox->clear();
  TRegistry reg;
  if (reg.OpenKey(keys::Engines, false))
    EnginesComboBox->addItems(reg.GetValueNames());
  // The first engine is chosen in advance, unlike with the favourites; an empty list has no index
  // 0 and gets -1.
  EnginesComboBox->setCurrentIndex(EnginesComboBox->count() > 0 ? 0 : -1);
  EnginesComboBox->blockSignals(false);
}

// ---- browser windows ----

TMDIChild* TMainForm::ActiveMDIChild() const {
  QMdiSubWindow* sub = MDIClient->activeSubWindow();
  if (!sub) {
    // The MDI area reports no active window while the frame itself is inactive.
    sub = MDIClient->currentSubWindow();
  }
  // The result is null without a window and also when the sub-window holds something other than a
  // TMDIChild, so a caller that has not just made a window must test it.
  return sub ? qobject_cast<TMDIChild*>(sub->widget()) : nullptr;
}

// The order of creation is asked for, so a window's position in the list does not change when
// another one is activated.
QList<TMDIChild*> TMainForm::MDIChildren() const {
  QList<TMDIChild*> list;
  for (QMdiSubWindow* sub : MDIClient->subWindowList(QMdiArea::CreationOrder))
    if (auto* c = qobject_cast<TMDIChild*>(sub->widget()))
      list << c;
  return list;
}

// File New, opening a file, favourites, engines and a page's request for a new window come through
// here, so each new window gets the same options. The window is shown and made active first, and
// the options are applied to it afterwards.
void TMainForm::NewBrowserWindow() {
  // Made without a parent; addSubWindow puts it into a sub-window, which then owns it.
  auto* child = new TMDIChild();
  TApplication::instance().registerChild(child);
  QMdiSubWindow* sub = MDIClient->addSubWindow(child);
  TFrameKeys::releaseKeys(sub); // its system menu's Ctrl+W would shadow the frame's
  // Closing the sub-window deletes it together with the child inside.
  sub->setAttribute(Qt::WA_DeleteOnClose, true);
  sub->setWindowIcon(TImageList::icon(36));
  sub->resize(437, 260);
  const QSize area = MDIClient->viewport()->size();
  // Centred in the area: 437 by 260 in 640 by 400 goes to (101, 70). The max keeps the upper left
  // corner in view when the area is smaller than the window. The resize has to come first, as its
  // result is used here.
  sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
  // The child sees the resizes and key releases of its frame only through this filter; its minimum
  // width depends on it, as does Escape while the frame has the focus.
  sub->installEventFilter(child);
  // When the last window goes, the commands that need one have to be disabled, so they are worked
  // out again then.
  connect(sub, &QObject::destroyed, this, [this] { updateWindowActions(); });
  sub->show();
  // Callers find the new window through ActiveMDIChild right after this method, so it has to be
  // the active one.
  MDIClient->setActiveSubWindow(sub);
  // The address can then be typed at once, without a click into the box.
  child->URLBox->setFocus();

  // The option says whether messages are shown and the control asks for silence, hence the
  // negation.
  child->WebBrowser1->setSilent(!SettingsForm.Checked(&TSettingsForm::ShowMessagesCheckBox));
  if (SettingsForm.Checked(&TSettingsForm::HomeCheckBox))
    child->WebBrowser1->GoHome();
  // Comes after the resize and the move, so those remain the size and place for when the window is
  // restored.
  if (SettingsForm.Checked(&TSettingsForm::MaximizeCheckBox))
    sub->showMaximized();
  const bool autoComp = SettingsForm.Checked(&TSettingsForm::AutoCompleteCheckBox);
  child->URLBox->setAutoComplete(autoComp);
  // The tool bar's two lists follow the same completion and drop-down options, so they are set
  // along with the new address box.
  FavoritesComboBox->setAutoComplete(autoComp);
  EnginesComboBox->setAutoComplete(autoComp);
  const bool autoDrop = SettingsForm.Checked(&TSettingsForm::AutoDropCheckBox);
  child->URLBox->setAutoDropDown(autoDrop);
  FavoritesComboBox->setAutoDropDown(autoDrop);
  EnginesComboBox->setAutoDropDown(autoDrop);
  if (SettingsForm.Checked(&TSettingsForm::SaveURLCheckBox)) {
    QStringList addresses;
    TRegistry reg;
    QStringList names;
    // The names are taken before the loop, because the loop moves the same registry object to the
    // key of each page.
    if (reg.OpenKey(keys::URL, false))
      names = reg.GetKeyNames();
    for (const QString& name : names) {
      QString url;
      if (reg.OpenKeyLiteral(keys::URL, name, false) && reg.ValueExists("URL"))
        url = reg.ReadString("URL");
      // A page whose key does not open or has no address adds an empty entry, so the list has one
      // item for each key name.
      addresses << url;
    }
    child->URLBox->setItems(addresses);
  }
  updateWindowActions();
}

void TMainForm::FileNew1Execute() { NewBrowserWindow(); }

QStringList TMainForm::OpenDialogFilters() {
  // Each entry shows its text alone; the pattern Qt matches stands in the last brackets.
  return {QStringLiteral("HTML files (*.htm;*.html) (*.htm *.html)"), QStringLiteral("ASP files (*.asp)"),
          QStringLiteral("All files (*.*) (*)")};
}

void TMainForm::configureOpenDialog(QFileDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Select a file to open..."));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The option that hides the details cuts the last brackets of a filter in Qt's own dialog: "ASP
  // files (*.asp)" shows as "ASP files", and "All files (*.*) (*)" keeps its first brackets.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setNameFilters(OpenDialogFilters());
  dialog.selectNameFilter(OpenDialogFilters().first());
}

void TMainForm::FileOpen1Execute() {
  QString file;
  // With a hook set no dialog opens: its answer is taken as the file, and an empty one counts as a
  // cancelled choice.
  if (OpenDialogHook) {
    file = OpenDialogHook();
  } else {
    QFileDialog dialog(this);
    configureOpenDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      file = dialog.selectedFiles().first();
  }
  if (file.isEmpty())
    return;
  // The window is made only when a file has been chosen, so cancelling leaves no empty one behind.
  NewBrowserWindow();
  if (TMDIChild* child = ActiveMDIChild())
    child->WebBrowser1->Navigate(file);
}

// ---- browser commands ----

// Back, forward, abort and refresh swallow the control's errors; the command's own action
// is then set enabled.
void TMainForm::runHistoryCommand(void (TWebBrowser::*command)(), QAction* own) {
  // Without an active window nothing is called and nothing can fail, so the action keeps its
  // state.
  if (!swallowed([&] {
        if (TMDIChild* c = ActiveMDIChild())
          (c->WebBrowser1->*command)();
      }))
    own->setEnabled(true);
}

// Each of these passes the control's method and the action to enable again if that method throws.
void TMainForm::GoBackActionExecute() { runHistoryCommand(&TWebBrowser::GoBack, GoBackAction); }
void TMainForm::GoForwardActionExecute() { runHistoryCommand(&TWebBrowser::GoForward, GoForwardAction); }
void TMainForm::AbortActionExecute() { runHistoryCommand(&TWebBrowser::Stop, AbortAction); }

void TMainForm::RefreshActionExecute() {
  runHistoryCommand(&TWebBrowser::Refresh, RefreshAction);
  AbortAction->setEnabled(!RefreshAction->isEnabled());
}

// Without an active window the command is dropped silently. swallow decides whether an error of
// the control ends here or goes on to the caller.
void TMainForm::runDocumentCommand(int cmdId, bool swallow) {
  TMDIChild* c = ActiveMDIChild();
  if (!c)
    return;
  auto run = [&] {
    // Both flags must be set and no other: a command that is supported but disabled at the moment
    // is not sent to the control.
    if (c->WebBrowser1->QueryStatusWB(cmdId) == (OLECMDF_SUPPORTED | OLECMDF_ENABLED))
      c->WebBrowser1->ExecWB(cmdId, 0);
  };
  if (swallow)
    swallowed(run);
  else
    run();
}

void TMainForm::FileSaveAs1Execute() { runDocumentCommand(OLECMDID_SAVEAS, false); }
void TMainForm::FilePrint1Execute() { runDocumentCommand(OLECMDID_PRINT, false); }
void TMainForm::FilePageSetup1Execute() { runDocumentCommand(OLECMDID_PAGESETUP, false); }
void TMainForm::FileProperties1Execute() { runDocumentCommand(OLECMDID_PROPERTIES, false); }
// Copy is the one document command here whose errors are dropped.
void TMainForm::EditCopy1Execute() { runDocumentCommand(OLECMDID_COPY, true); }
void TMainForm::EditSelectAll1Execute() { runDocumentCommand(OLECMDID_SELECTALL, false); }

void TMainForm::Home1Execute() {
  // A window is opened first if there is none. The second test covers the case that this gave no
  // window; GoSearchAction1Execute below works the same way.
  if (!ActiveMDIChild())
    Execute(FileNew1);
  if (TMDIChild* c = ActiveMDIChild())
    c->WebBrowser1->GoHome();
}

void TMainForm::GoSearchAction1Execute() {
  if (!ActiveMDIChild())
    Execute(FileNew1);
  if (TMDIChild* c = ActiveMDIChild())
    c->WebBrowser1->GoSearch();
}

void TMainForm::Getoffline1Click() {
  if (TMDIChild* c = ActiveMDIChild())
    c->WebBrowser1->setOffline(Getoffline1->isChecked());
}

void TMainForm::WindowCloseAll1Execute() {
  // The list is a copy, so windows that close do not disturb the loop. It runs from the newest
  // window to the oldest.
  const QList<QMdiSubWindow*> subs = MDIClient->subWindowList(QMdiArea::CreationOrder);
  for (int i = int(subs.size()) - 1; i >= 0; --i)
    subs[i]->close();
}

void TMainForm::NextWindowActionExecute() { MDIClient->activateNextSubWindow(); }
void TMainForm::PrevWindowActionExecute() { MDIClient->activatePreviousSubWindow(); }

void TMainForm::WindowCascade1Execute() { MDIClient->cascadeSubWindows(); }

namespace {
QList<QMdiSubWindow*> tiledWindows(QMdiArea* area) {
  QList<QMdiSubWindow*> list;
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
    if (s->isVisible() && !s->isMinimized())
      list << s;
  return list;
}
} // namespace

// Shares the frame among the windows that are neither minimized nor hidden: in rows, each
// the full width of the frame, or in columns, each its full height.
void TMainForm::tileWindows(bool rows) {
  const auto subs = tiledWindows(MDIClient);
  const QRect r = MDIClient->viewport()->rect();
  const int n = int(subs.size());
  const int length = rows ? r.height() : r.width();
  for (int i = 0; i < n; ++i) {
    // A maximized window has to be made normal before it can be given a tile.
    subs[i]->showNormal();
    // Each edge is computed from the whole length, not from a rounded tile size, so no pixels are
    // left over: 100 for three windows gives 0 to 33, 33 to 66 and 66 to 100. Without windows the
    // loop does not run, so n is never a zero divisor.
    const int from = length * i / n;
    const int to = length * (i + 1) / n;
    if (rows)
      subs[i]->setGeometry(0, from, r.width(), to - from);
    else
      subs[i]->setGeometry(from, 0, to - from, r.height());
  }
}

void TMainForm::WindowTileHorizontal1Execute() { tileWindows(true); }
void TMainForm::WindowTileVertical1Execute() { tileWindows(false); }

void TMainForm::WindowMinimizeAll1Execute() {
  for (QMdiSubWindow* s : MDIClient->subWindowList(QMdiArea::CreationOrder))
    s->showMinimized();
}

// Lines up the minimized windows along the bottom edge of the frame.
void TMainForm::WindowArrangeAll1Execute() {
  const QRect r = MDIClient->viewport()->rect();
  int x = 0;
  int row = 0;
  for (QMdiSubWindow* s : MDIClient->subWindowList(QMdiArea::CreationOrder)) {
    if (!s->isMinimized())
      continue;
    const QSize sz = s->size();
    // A window that would pass the right edge starts a new row above. The test for x > 0 lets a
    // window wider than the frame stay in the row it begins; otherwise it would leave an empty row
    // below it.
    if (x > 0 && x + sz.width() > r.width()) {
      x = 0;
      ++row;
    }
    // bottom() is the last line of pixels, one less than the height, hence the + 1. In a frame 400
    // high, windows 30 high stand at 370 in row 0 and at 340 in row 1.
    s->move(x, r.bottom() + 1 - sz.height() * (row + 1));
    x += sz.width();
  }
}

// ---- favourites and search engines ----

namespace {
QString quoted(const QString& text) { return u'"' + text + u'"'; }
} // namespace

void TMainForm::FavoritesComboBoxChange() { GoFavoriteButton->setEnabled(!FavoritesComboBox->Text().isEmpty()); }

void TMainForm::EnginesComboBoxChange() { GoEngine->setEnabled(!EnginesComboBox->Text().isEmpty()); }

void TMainForm::GoFavoriteButtonClick() { Execute(FavoriteGo); }

void TMainForm::FavoriteGoExecute() {
  const QString name = FavoritesComboBox->Text();
  if (name.isEmpty())
    return;
  QString url;
  {
    // The count and the date are one record: if a write fails or the favourite is not found,
    // Commit is not reached and neither is changed.
    RegistryTransaction record;
    TRegistry reg;
    // The key is opened without creating it, so a favourite deleted since the list was filled is
    // not brought back.
    if (!reg.OpenKeyLiteral(keys::Favourites, name, false))
      return;
    if (reg.ValueExists("url"))
      url = reg.ReadString("url");
    // A favourite without a stored count starts from 0 and so has 1 after this visit.
    const int count = reg.ValueExists("visit") ? reg.ReadInteger("visit") : 0;
    // The count wraps as a 32-bit value would rather than overflowing.
    reg.WriteInteger("visit", int(unsigned(count) + 1u));
    reg.WriteDate("last", Date());
    record.Commit();
  }
  // The record is closed by now, before NewBrowserWindow reads the registry itself. If the option
  // opens a window, the next test finds it and opens no second one; without the option a window is
  // made only if there is none.
  if (SettingsForm.Checked(&TSettingsForm::NewWindowCheckBox))
    NewBrowserWindow();
  if (!ActiveMDIChild())
    NewBrowserWindow();
  ActiveMDIChild()->WebBrowser1->Navigate(url);
}

void TMainForm::GoEngineClick() {
  const QString name = EnginesComboBox->Text();
  if (name.isEmpty())
    return;
  QString url;
  {
    TRegistry reg;
    if (!reg.KeyExists(keys::Engines))
      return;
    // The engine's name is looked up as a value of the one engines key, not as a subkey as with
    // favourites.
    if (!reg.OpenKey(keys::Engines, false) || !reg.ValueExists(name))
      return;
    url = reg.ReadString(name);
  }
  // The window is chosen in the same way as for a favourite.
  if (SettingsForm.Checked(&TSettingsForm::NewWindowCheckBox))
    NewBrowserWindow();
  if (!ActiveMDIChild())
    NewBrowserWindow();
  ActiveMDIChild()->WebBrowser1->Navigate(url);
}

void TMainForm::FavouritesAddExecute() {
  TMDIChild* child = ActiveMDIChild();
  if (!child)
    return;
  const QString location = child->WebBrowser1->LocationURL();
  // Named by the same rule as the page history, so an empty caption gives the location as the
  // name.
  const QString name = pageKeyName(child->Caption(), location);
  TRegistry reg;
  // Opened first without creating: success means that the favourite exists already, and only then
  // is the question asked. A No leaves it untouched.
  if (reg.OpenKeyLiteral(keys::Favourites, name, false)) {
    if (!AskYesNo(QStringLiteral("Overwrite ?"),
                  QStringLiteral("This site ") + quoted(name) +
                      QStringLiteral(" is already in your Favorites organizer ! Overwrite ?")))
      return;
  }
  // The key and its three values are one record (the question is asked outside it).
  RegistryTransaction record;
  if (!reg.OpenKeyLiteral(keys::Favourites, name, true))
    throw ERegistryException("Failed to set data for 'url'");
  reg.WriteString("url", location);
  reg.WriteDate("last", Date());
  // An overwritten favourite starts again at one visit, and FavoriteGoExecute counts on from
  // there.
  reg.WriteInteger("visit", 1);
  record.Commit();
}

void TMainForm::GoFavoriteButtonMouseMove() {
  // With nothing chosen the button keeps its last hint.
  const QString text = FavoritesComboBox->Text();
  if (!text.isEmpty())
    GoFavoriteButton->setToolTip(PlainHint(QStringLiteral("Re-visit the site: ") + quoted(text)));
}

void TMainForm::GoEngineMouseMove() {
  const QString text = EnginesComboBox->Text();
  if (!text.isEmpty())
    GoEngine->setToolTip(PlainHint(QStringLiteral("Launch the search engine: ") + quoted(text)));
}

void TMainForm::ToolButton20MouseMove() {
  // Through the action, so the button keeps the hint when the action changes.
  if (TMDIChild* child = ActiveMDIChild())
    FavouritesAdd->setToolTip(PlainHint(QStringLiteral("Add ") + quoted(child->Caption()) + QStringLiteral(" to Favorites !")));
}

// ---- dialog launchers, help and external programs ----

void TMainForm::Favoritesorganizer1Click() { FavouritesForm->ShowModal(); }
void TMainForm::Searchengines1Click() { EnginesForm->ShowModal(); }
void TMainForm::Accelerators1Click() { AcceleratorForm->ShowModal(); }

// The page indexes are those of the settings window: 0 for the settings, 1 for the history and 2
// for the log book. The page has to be chosen before ShowModal, which does not return until the
// window is closed.
void TMainForm::openSettingsPage(int page) {
  SettingsForm->PageControl1->setActivePageIndex(page);
  SettingsForm->ShowModal();
}

void TMainForm::Tarvolosettings1Click() { openSettingsPage(0); }
void TMainForm::History1Click() { openSettingsPage(1); }
void TMainForm::Logbook1Click() { openSettingsPage(2); }

void TMainForm::HelpAbout1Execute() {
  InfoForm->PageControl1->setActivePageIndex(0);
  InfoForm->ShowModal();
}

void TMainForm::URLAnalyser1Click() { AnalyserForm->Show(); }

void TMainForm::Compteur1Click() {
  {
    // The place is applied at each opening, one axis at a time: a single stored value moves only
    // its own axis, and the other is read back from the form.
    TRegistry reg;
    if (reg.OpenKey(keys::Setup, false)) {
      if (reg.ValueExists("StatLeft"))
        StatForm->setFramePos({reg.ReadInteger("StatLeft"), StatForm->FramePos().y()});
      if (reg.ValueExists("StatTop"))
        StatForm->setFramePos({StatForm->FramePos().x(), reg.ReadInteger("StatTop")});
    }
  }
  StatForm->Show();
}

void TMainForm::IPCaptor1Click() {
  // DateToStr below uses this shared format, so it is set first.
  setShortDateFormat(QStringLiteral("mmmm dd yyyy"));
  const QString date = DateToStr(Date());
  QString caption;
  // The local address is put into the caption only while a connection is seen; otherwise the date
  // stands alone.
  if (IPWatcher->IsOnline())
    caption = QStringLiteral("Duz Uzezur  (Local = ") + IPWatcher->CurrentIP() + QStringLiteral(")  ") + date;
  else
    caption = QStringLiteral("Duz Uzezur   ") + date;
  webCaptorForm->setCaption(caption);
  webCaptorForm->Show();
}

// The command line goes to the program as stored: no shell, no quoting, no test first.
void TMainForm::startExternalProgram(const QString& commandLine, const QString& question, const QString& caption,
                                     const QString& notFound) {
  // An empty command line means that no program has been set. A Yes opens the settings, but
  // nothing is started afterwards, even if a program was entered there; the user has to give the
  // command again.
  if (commandLine.isEmpty()) {
    if (AskYesNo(caption, question))
      Tarvolosettings1Click();
    return;
  }
  if (ShellStart(commandLine) == SE_ERR_FNF)
    ShowMessage(notFound + commandLine + QStringLiteral(" has not been found."));
}

void TMainForm::Mail1Click() {
  startExternalProgram(SettingsForm.Text(&TSettingsForm::MailProg),
                       QStringLiteral("You have not specified a Mail program yet.  Would you like to do it now ?"),
                       QStringLiteral("Would you like to locate your mail program ?"),
                       QStringLiteral("Unfortunately, the Mail program you have specified : "));
}

void TMainForm::Chat1Click() {
  QString commandLine;
  {
    // Read from the registry at each click, whereas Mail1Click takes its program from the settings
    // form's text. A missing key or value leaves the command line empty, which leads to the
    // question.
    TRegistry reg;
    if (reg.OpenKey(keys::Setup, false) && reg.ValueExists("ChatProg"))
      commandLine = reg.ReadString("ChatProg");
  }
  startExternalProgram(commandLine,
                       QStringLiteral("You have not specified a Chat program yet.  Would you like to do it now ?"),
                       QStringLiteral("Would you like to locate your Chat program ?"),
                       QStringLiteral("Unfortunately, the Chat program you have specified : "));
}

void TMainForm::Contents1Click() {
  // The page is looked for in the current folder, not beside the program.
  if (!ShellOpen(QStringLiteral("help/index.htm")))
    ShowMessage(QStringLiteral("Tarvolini cannot find the help file:  \\Help\\index.htm"));
}

void TMainForm::Internetoptions1Click() { InternetSettings::showDialog(this); }
