/*
 * Builds the settings dialog and ties its options, browsing history and log book to the registry.
 * SettingsForm answers option reads and writes from plain kept values until the dialog exists, and
 * from the dialog's controls afterwards; afterMade is the handover between the two. The kBoxes
 * table gives both sides the same starting states. Showing the history or log book page passes
 * through the event filter, which refills that page's list from the registry, and the page's
 * buttons then work on the rows shown. Option values are written to the registry by the Ok
 * handler, not as each box changes.
 */
#include "records/SettingsUnit.h"
#include "common/Globals.h"
#include "common/ReportFolders.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/TextCompare.h"
#include "shell/CHILDWIN.h"
#include "shell/MAIN.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <iterator>
#include <stdexcept>

using namespace platform;

TSettingsOnUse SettingsForm;
// Shared sort state: the column click handler sets it before sorting, and each row comparison
// reads it back. Starting at 0 makes the site name the sort column until a header is clicked.
int SortColumn = 0;

namespace {
// Every box with the state the dialog starts with.
struct BoxOption {
  // A pointer to member rather than a control, so an entry can name a box before any dialog exists
  // and be applied to the dialog later.
  TSettingsOnUse::Box box;
  // Read by both the dialog's constructor and Kept's constructor, so a box reads the same whether
  // or not the dialog has been made.
  bool initially;
};
// An entry's position here is also its position in the kept array, so each box must appear once.
// The order itself is free, because boxIndex searches for the position instead of assuming it.
const BoxOption kBoxes[] = {
    {&TSettingsForm::MainCheckBox, true},          {&TSettingsForm::WindowCheckBox, true},
    {&TSettingsForm::SoundCheckBox, false},        {&TSettingsForm::ShowClockCheckBox, true},
    {&TSettingsForm::AutoLaunchCheckBox, false},   {&TSettingsForm::NewWindowCheckBox, true},
    {&TSettingsForm::HomeCheckBox, false},         {&TSettingsForm::MaximizeCheckBox, false},
    {&TSettingsForm::TabsCheckBox, false},         {&TSettingsForm::AutoCompleteCheckBox, false},
    {&TSettingsForm::AutoDropCheckBox, false},     {&TSettingsForm::DocInfoCheckBox, true},
    {&TSettingsForm::ShowMessagesCheckBox, true},  {&TSettingsForm::ConfirmationCheckBox, true},
    {&TSettingsForm::SaveURLCheckBox, true},       {&TSettingsForm::HistGrid, true},
    {&TSettingsForm::LogCheckBox, true},           {&TSettingsForm::LogGrid, true},
};
// The kept array is sized by BoxCount but indexed by positions in this table. A box added to one
// and not the other stops the build here instead of indexing past the array.
static_assert(std::size(kBoxes) == TSettingsOnUse::BoxCount);

// Finds a box's slot by comparing member pointers: ShowClockCheckBox, the fourth entry, gives 3. A
// box missing from the table throws, so a caller never gets an index that belongs to another box.
std::size_t boxIndex(TSettingsOnUse::Box box) {
  for (std::size_t i = 0; i < std::size(kBoxes); ++i)
    if (kBoxes[i].box == box)
      return i;
  throw std::logic_error("not a box of the settings dialog");
}

// The clock and document info boxes' click: the clock runs as its box says.
void applyClockOption(bool showClock) {
  if (showClock) {
    MainForm->ClockTimer->setEnabled(true);
  } else {
    MainForm->ClockTimer->setEnabled(false);
    // Stopping the timer changes no text by itself, so the panel is emptied here as well.
    MainForm->StatusBar->setPanelText(0, QString());
  }
}

TCheckBox* box(const QString& caption, QWidget* parent, const QString& hint = {}) {
  auto* b = new TCheckBox(caption, parent);
  if (!hint.isEmpty())
    b->setToolTip(hint);
  return b;
}
// The edit and button come back through the reference parameters, which lets the constructor pass
// its member pointers directly. Both are children of the returned row, which belongs to the given
// parent, so none of them is deleted by hand.
QWidget* programRow(QLineEdit*& edit, QToolButton*& button, const QString& editHint,
                    const QString& buttonHint, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  edit = new QLineEdit(w);
  edit->setToolTip(editHint);
  setTextColour(edit, QColor(0, 0, 128));
  edit->setFrame(true);
  button = new QToolButton(w);
  button->setText(QStringLiteral(". . ."));
  button->setToolTip(buttonHint);
  l->addWidget(edit, 1);
  l->addWidget(button);
  return w;
}

QString quoted(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

// The first role Qt leaves to applications. It holds the numeric date beside the text of the date
// column, so the number can be read back without parsing the display text.
const int kDateTimeRole = Qt::UserRole;

// A history row sorts by the settings dialog's comparison, which reads SortColumn.
class HistoryItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Qt's item sort calls this for pairs of rows. Only a negative comparison counts as less, so
  // equal texts give false in both directions, which a sort needs from its ordering.
  bool operator<(const QTreeWidgetItem& other) const override {
    return SettingsForm->HistoryListViewCompare(this, &other) < 0;
  }
};

QPushButton* sideButton(const QString& caption, const QString& hint, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  if (!hint.isEmpty())
    b->setToolTip(hint);
  return b;
}

// Starts from the widget's own font, so only the weight changes and the family and size stay.
void redBold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
  setTextColour(w, Qt::red);
}
} // namespace

// Each row becomes one line, such as "Home    Start: 10:00    End: 11:00" for the cells Home,
// 10:00 and 11:00. With no rows the heading and the closing line still appear, separated by blank
// lines.
QString logBookReportText(const std::vector<LogBookReportRow>& rows, const QString& generated) {
  const QString eol = QStringLiteral("\r\n");
  QString text = QStringLiteral("The connexion report :") + eol + eol;
  for (const LogBookReportRow& r : rows)
    text += reportLine(r.connection) + QStringLiteral("    Start: ") + reportLine(r.start) + QStringLiteral("    End: ") +
            reportLine(r.end) + eol;
  text += eol;
  text += QStringLiteral("This report was generated on ") + generated + QStringLiteral("  Using Tarvolo 1.0") + eol;
  return text;
}

// Plain joining: folder "logs/" and date "01 31 2024" give "logs/01 31 2024.txt". The date is the
// only varying part, so two reports saved on one day ask for the same name.
QString logBookReportFileName(const QString& folder, const QString& dateText) {
  return folder + dateText + QStringLiteral(".txt");
}

// Builds every page first, then sets the boxes' starting states, and only then attaches the
// handlers. Changing that order would let the initial states run handlers while the dialog is
// still being put together.
TSettingsForm::TSettingsForm() : TForm(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("SettingsForm"));
  setCaption(QStringLiteral("Settings"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  outer->addWidget(PageControl1, 1);

  // General.
  TabSheet1 = new QWidget;
  auto* g = new QGridLayout(TabSheet1);
  auto* minGroup = new QGroupBox(QStringLiteral(" Minimal size for...  "), TabSheet1);
  auto* minL = new QVBoxLayout(minGroup);
  MainCheckBox = box(QStringLiteral("Main window"), minGroup);
  WindowCheckBox = box(QStringLiteral("Browsers' windows"), minGroup);
  minL->addWidget(MainCheckBox);
  minL->addWidget(WindowCheckBox);
  auto* appGroup = new QGroupBox(QStringLiteral(" Appearance : "), TabSheet1);
  auto* appL = new QVBoxLayout(appGroup);
  TabsCheckBox = box(QStringLiteral("Tabs"), appGroup);
  appL->addWidget(TabsCheckBox);
  appL->addStretch();
  auto* sailGroup = new QGroupBox(QStringLiteral(" Sailing parameters : "), TabSheet1);
  auto* sailL = new QGridLayout(sailGroup);
  HomeCheckBox = box(QStringLiteral("Go home on new window"), sailGroup);
  MaximizeCheckBox = box(QStringLiteral("Maximize new window"), sailGroup);
  AutoCompleteCheckBox = box(QStringLiteral("Auto-complete"), sailGroup);
  AutoDropCheckBox = box(QStringLiteral("Auto-drop down lists"), sailGroup);
  sailL->addWidget(HomeCheckBox, 0, 0);
  sailL->addWidget(MaximizeCheckBox, 1, 0);
  sailL->addWidget(AutoCompleteCheckBox, 0, 1);
  sailL->addWidget(AutoDropCheckBox, 1, 1);
  SoundCheckBox = box(QStringLiteral("Sound effects"), TabSheet1);
  ShowClockCheckBox = box(QStringLiteral("Show clock"), TabSheet1);
  DocInfoCheckBox = box(QStringLiteral("Document info"), TabSheet1);
  AutoLaunchCheckBox = box(QStringLiteral("Launch a browser at start-up"), TabSheet1);
  ShowMessagesCheckBox = box(QStringLiteral("Silent browsers"), TabSheet1, QStringLiteral("Hide error messages"));
  ConfirmationCheckBox = box(QStringLiteral("Do not disturb with messages"), TabSheet1,
                             QStringLiteral("Hide confirmation messages"));
  NewWindowCheckBox = box(QStringLiteral("New window for each launch"), TabSheet1);
  auto* chatGroup = new QGroupBox(QStringLiteral(" My favorite Chat program is .... "), TabSheet1);
  auto* chatL = new QVBoxLayout(chatGroup);
  chatL->addWidget(programRow(chatProg, SearchProg, QStringLiteral("This is the path you provided for the Chat program"),
                              QStringLiteral("Choose your Chat program..."), chatGroup));
  auto* mailGroup = new QGroupBox(QStringLiteral(" My favorite Mail program is .... "), TabSheet1);
  auto* mailL = new QVBoxLayout(mailGroup);
  mailL->addWidget(programRow(MailProg, SearchMailer,
                              QStringLiteral("This is the path  you provided for the Mail  program"),
                              QStringLiteral("Choose your Mail program..."), mailGroup));
  g->addWidget(minGroup, 0, 0);
  g->addWidget(appGroup, 0, 1);
  g->addWidget(sailGroup, 1, 0, 1, 2);
  g->addWidget(SoundCheckBox, 2, 0);
  g->addWidget(ShowClockCheckBox, 2, 1);
  g->addWidget(DocInfoCheckBox, 3, 0);
  g->addWidget(AutoLaunchCheckBox, 3, 1);
  g->addWidget(ShowMessagesCheckBox, 4, 0);
  g->addWidget(ConfirmationCheckBox, 4, 1);
  g->addWidget(NewWindowCheckBox, 5, 0, 1, 2);
  g->addWidget(chatGroup, 6, 0, 1, 2);
  g->addWidget(mailGroup, 7, 0, 1, 2);
  // Tight, so that the page keeps to the design's size where the font allows.
  g->setContentsMargins(6, 4, 6, 4);
  g->setVerticalSpacing(0);
  // These margins and spacings replace the style's own, which would make the five groups taller.
  for (QGroupBox* group : {minGroup, appGroup, sailGroup, chatGroup, mailGroup}) {
    group->layout()->setContentsMargins(6, 0, 6, 2);
    group->layout()->setSpacing(0);
  }

  // History.
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  auto* h = new QGridLayout(TabSheet3);
  SaveURLCheckBox = box(QStringLiteral("Enabled"), TabSheet3);
  redBold(SaveURLCheckBox);
  HistGrid = box(QStringLiteral("Show grid"), TabSheet3);
  HistoryListView = new TListView(TabSheet3);
  HistoryListView->setObjectName(QStringLiteral("HistoryListView"));
  // The column order is relied on elsewhere: column 0 is the registry key name used by Erase and
  // To favorites, column 1 carries the numeric date, and column 2 is the address that Visit now
  // opens.
  HistoryListView->setHeaderLabels({QStringLiteral("Site"), QStringLiteral("Date & time"), QStringLiteral("URL")});
  HistoryListView->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  HistoryListView->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  HistoryListView->setColumnWidth(0, 100);
  HistoryListView->setColumnWidth(1, 120);
  // Several rows may be selected for Erase. Visit now and To favorites use only the topmost
  // selected one.
  HistoryListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  HistoryListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  HistoryListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A header reports clicks only while its sections are clickable, and sorting starts from such a
  // click.
  HistoryListView->setSectionsClickable(true);
  // Set directly to agree with the initial state of the Show grid box, whose handler is not
  // attached when that state is applied.
  HistoryListView->setGridLines(true);
  BitBtn5 = sideButton(QStringLiteral("Select all"), {}, TabSheet3);
  BitBtn4 = sideButton(QStringLiteral("Erase"), QStringLiteral("Remove the selected elements from History"), TabSheet3);
  BitBtn8 = sideButton(QStringLiteral("Clean"), QStringLiteral("Remove unwanted elements from History"), TabSheet3);
  BitBtn6 = sideButton(QStringLiteral("Visit now"), {}, TabSheet3);
  BitBtn6->setCursor(Qt::PointingHandCursor);
  BitBtn7 = sideButton(QStringLiteral("To favorites"), {}, TabSheet3);
  for (QPushButton* b : {BitBtn6, BitBtn7}) {
    b->setMouseTracking(true); // the hints follow the pointer without a pressed button
    // Pointer moves over these two buttons reach eventFilter this way, which rebuilds their hints
    // from the selected row.
    b->installEventFilter(this);
  }
  auto* hButtons = new QVBoxLayout;
  for (QPushButton* b : {BitBtn5, BitBtn4, BitBtn8, BitBtn6, BitBtn7}) {
    // In a dialog a focused push button normally takes over the Enter key. Turning that off keeps
    // Enter from triggering page actions such as Erase and leaves it to Ok.
    b->setAutoDefault(false);
    hButtons->addWidget(b);
  }
  hButtons->addStretch();
  h->addWidget(SaveURLCheckBox, 0, 0);
  h->addWidget(HistGrid, 0, 1);
  h->addWidget(HistoryListView, 1, 0);
  h->addLayout(hButtons, 1, 1);
  h->setColumnStretch(0, 1);
  h->setRowStretch(1, 1);
  // Without this filter the page's show event would not reach TabSheet3Show, and the list would
  // stay unfilled.
  TabSheet3->installEventFilter(this);

  // Log book.
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* lb = new QGridLayout(TabSheet2);
  LogCheckBox = box(QStringLiteral("Enabled"), TabSheet2);
  redBold(LogCheckBox);
  LogGrid = box(QStringLiteral("Show grid"), TabSheet2);
  LogListView = new TListView(TabSheet2);
  LogListView->setObjectName(QStringLiteral("LogListView"));
  LogListView->setHeaderLabels({QStringLiteral("Connection"), QStringLiteral("Start"), QStringLiteral("End")});
  LogListView->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  LogListView->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  LogListView->setColumnWidth(0, 115);
  LogListView->setColumnWidth(1, 65);
  LogListView->setColumnWidth(2, 65);
  // One row at a time is enough here, since Reset and Save both work on the whole list and ignore
  // the selection.
  LogListView->setSelectionMode(QAbstractItemView::SingleSelection);
  LogListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  LogListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LogListView->setGridLines(true);
  BitBtn2 = sideButton(QStringLiteral("Reset"), QStringLiteral("Erase all"), TabSheet2);
  BitBtn9 = sideButton(QStringLiteral("Save"), QStringLiteral("Save the current Log book into a file"), TabSheet2);
  auto* lButtons = new QVBoxLayout;
  for (QPushButton* b : {BitBtn2, BitBtn9}) {
    b->setAutoDefault(false);
    lButtons->addWidget(b);
  }
  lButtons->addStretch();
  lb->addWidget(LogCheckBox, 0, 0);
  lb->addWidget(LogGrid, 0, 1);
  lb->addWidget(LogListView, 1, 0);
  lb->addLayout(lButtons, 1, 1);
  lb->setColumnStretch(0, 1);
  lb->setRowStretch(1, 1);
  TabSheet2->installEventFilter(this);

  // The tab order is General, History, Log book, which does not follow the numbers in the page
  // names.
  PageControl1->addTab(TabSheet1, TImageList::icon(30), QStringLiteral("General"));
  PageControl1->addTab(TabSheet3, TImageList::icon(43), QStringLiteral("History"));
  PageControl1->addTab(TabSheet2, TImageList::icon(45), QStringLiteral("Log book"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BitBtn3 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn1 = new QPushButton(QStringLiteral("&Ok"), this);
  for (QPushButton* b : {BitBtn3, BitBtn1}) {
    QFont bf = b->font();
    bf.setBold(true);
    b->setFont(bf);
  }
  BitBtn1->setDefault(true);
  BitBtn1->setAutoDefault(true);
  buttons->addWidget(BitBtn3);
  buttons->addWidget(BitBtn1);
  outer->addLayout(buttons);

  // No handler is attached yet, so these calls set states without side effects such as starting
  // the clock or restyling the tabs.
  for (const BoxOption& o : kBoxes)
    (this->*o.box)->setChecked(o.initially);
  ShowClockCheckBox->OnClick = [this] { ShowClockCheckBoxClick(); };
  // The document info box shares the clock's handler, which reads only the clock box. Toggling
  // document info therefore just applies the current clock choice again.
  DocInfoCheckBox->OnClick = [this] { ShowClockCheckBoxClick(); };
  TabsCheckBox->OnClick = [this] { TabsCheckBoxClick(); };
  HistGrid->OnClick = [this] { HistGridClick(); };
  LogGrid->OnClick = [this] { LogGridClick(); };
  // Several of these handlers throw when the registry or a report cannot be written. Qt does not
  // support exceptions leaving a slot, so each call runs inside guarded.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
  connect(SearchProg, &QToolButton::clicked, this, [this] { guarded([this] { SearchProgClick(); }); });
  connect(SearchMailer, &QToolButton::clicked, this, [this] { guarded([this] { SearchMailerClick(); }); });
  connect(HistoryListView, &TListView::sectionClicked, this,
          [this](int column) { guarded([this, column] { HistoryListViewColumnClick(column); }); });
  const std::pair<QPushButton*, void (TSettingsForm::*)()> pageButtons[] = {
      {BitBtn5, &TSettingsForm::BitBtn5Click}, {BitBtn4, &TSettingsForm::BitBtn4Click},
      {BitBtn8, &TSettingsForm::BitBtn8Click}, {BitBtn6, &TSettingsForm::BitBtn6Click},
      {BitBtn7, &TSettingsForm::BitBtn7Click}, {BitBtn2, &TSettingsForm::BitBtn2Click},
      {BitBtn9, &TSettingsForm::BitBtn9Click}};
  // The init-capture copies the handler out of the structured binding, which C++17 does not allow
  // a lambda to capture by name. The copy also outlives pageButtons, which is gone once the
  // constructor returns.
  for (const auto& [button, handler] : pageButtons)
    connect(button, &QPushButton::clicked, this, [this, handler = handler] { guarded([this, handler] { (this->*handler)(); }); });
  setClientSize({375, 378});
}

void TSettingsForm::FormLayout() {
  // The last column takes the rest of the list, at least its whole header; the list is
  // wide enough for the two sized columns and that header, beside a scroll bar. Measured
  // at the first showing: the header's bold face is loaded for nothing in a run that never
  // opens the dialog.
  HistoryListView->setColumnWidth(2, HistoryListView->sectionSizeHint(2));
  // The 100 and 120 repeat the column widths set in the constructor and must change with them.
  // With a header hint of 60, a frame of 1 and a scroll bar of 16, the minimum is 220 + 60 + 2 +
  // 16 = 298.
  HistoryListView->setMinimumWidth(100 + 120 + HistoryListView->sectionSizeHint(2) +
                                   2 * HistoryListView->frameWidth() +
                                   HistoryListView->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
  // A page comes into view when it is turned to and when the dialog opens on it; a window
  // system's own show (restoring from the task bar) is no new view.
  if (event->type() == QEvent::Show && !event->spontaneous()) {
    if (watched == TabSheet3)
      guarded([this] { TabSheet3Show(); });
    else if (watched == TabSheet2)
      guarded([this] { TabSheet2Show(); });
  } else if (event->type() == QEvent::MouseMove) {
    if (watched == BitBtn6)
      guarded([this] { BitBtn6MouseMove(); });
    else if (watched == BitBtn7)
      guarded([this] { BitBtn7MouseMove(); });
  }
  // The event is passed on after the handler has run, so watching a page or button does not keep
  // the event from it.
  return TForm::eventFilter(watched, event);
}

// Writes the state of the controls to the setup key. A throw part way leaves the values already
// written in place, and the dialog still closes.
void TSettingsForm::BitBtn1Click() {
  // The destructor ends the dialog on every way out, including a throw. It is declared before the
  // registry object, so it runs after that object has been destroyed.
  struct Reset {
    TSettingsForm* f;
    ~Reset() { f->setModalResult(1); }
  } closeAnyway{this};
  TRegistry reg;
  // The second argument asks for the key to be created when absent, so a first run can save.
  // Opening fails only if that is refused too.
  if (!reg.OpenKey(keys::Setup, true))
    throw ERegistryException("Failed to set data for 'MinSize1'");
  reg.WriteBool("MinSize1", MainCheckBox->Checked());
  reg.WriteBool("MinSize2", WindowCheckBox->Checked());
  reg.WriteBool("Sound", SoundCheckBox->Checked());
  reg.WriteBool("Clock", ShowClockCheckBox->Checked());
  reg.WriteBool("BrowserLaunch", AutoLaunchCheckBox->Checked());
  reg.WriteBool("NewWin", NewWindowCheckBox->Checked());
  reg.WriteBool("GoHome", HomeCheckBox->Checked());
  reg.WriteBool("Maximize", MaximizeCheckBox->Checked());
  reg.WriteBool("Log", LogCheckBox->Checked());
  reg.WriteBool("Tabs", TabsCheckBox->Checked());
  reg.WriteBool("Save URL", SaveURLCheckBox->Checked());
  reg.WriteBool("AutoComp", AutoCompleteCheckBox->Checked());
  reg.WriteBool("AutoDrop", AutoDropCheckBox->Checked());
  // Both grid values come from the lists rather than from the Show grid boxes, because
  // setGridLines can change a list without touching its box. What is stored is what the list
  // shows.
  reg.WriteBool("HistoryGrid", HistoryListView->GridLines());
  reg.WriteBool("LogBookGrid", LogListView->GridLines());
  reg.WriteBool("DocInfo", DocInfoCheckBox->Checked());
  // The box's meaning is opposite to its name: checked stands for "Silent browsers", which hides
  // error messages.
  reg.WriteBool("Silence", ShowMessagesCheckBox->Checked());
  // Checked means that confirmation messages are suppressed, so the handlers in this dialog call
  // ShowMessage only while this box is clear.
  reg.WriteBool("Confirm", ConfirmationCheckBox->Checked());
  reg.WriteString("MailProg", MailProg->text());
  reg.WriteString("ChatProg", chatProg->text());
}

// Skips the registry writes but puts no control back. It ends with the same result as Ok, so the
// modal result does not tell the two apart.
void TSettingsForm::BitBtn3Click() { setModalResult(1); }

void TSettingsForm::ShowClockCheckBoxClick() { applyClockOption(ShowClockCheckBox->Checked()); }

void TSettingsForm::TabsCheckBoxClick() {
  PageControl1->setStyle(TabsCheckBox->Checked() ? TPageControl::Style::Tabs : TPageControl::Style::FlatButtons);
}

namespace {
// Programs on this platform are the files one may execute, whatever their names.
class ProgramsOnly : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  // invalidateFilter makes the proxy judge its rows again; otherwise a listing already on screen
  // would keep the previous choice.
  void setActive(bool on) {
    m_on = on;
    invalidateFilter();
  }
protected:
  // Folders always pass so that the user can still move through the tree, and files pass only if
  // they are executable. With the filter off, or over a source model that is not a file system
  // model, every row is accepted.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!m_on || !files)
      return true;
    // The row and parent belong to the source model, so the index is built there and not in the
    // proxy.
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || info.isExecutable();
  }
private:
  // Starts on to agree with the "programs" filter, which configureProgramDialog preselects.
  bool m_on = true;
};
} // namespace

// The order and wording matter: the first entry is the one preselected, and its leading word
// "programs" is what switches the executable check on. Both patterns are (*), so names alone
// exclude nothing.
QStringList TSettingsForm::ProgramDialogFilters() {
  return {QStringLiteral("programs (*)"), QStringLiteral("all files (*)")};
}

void TSettingsForm::configureProgramDialog(QFileDialog& dialog) {
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The proxy model works only in Qt's own dialog, so the native one has to be turned off.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  // The dialog owns the proxy, so it lives as long as the connection made below needs it.
  auto* programs = new ProgramsOnly(&dialog);
  dialog.setProxyModel(programs);
  dialog.setNameFilters(ProgramDialogFilters());
  // The dialog names its filters without their patterns.
  QObject::connect(&dialog, &QFileDialog::filterSelected, programs, [programs](const QString& filter) {
    // Testing only the beginning accepts both "programs" and "programs (*)", while "all files"
    // turns the check off.
    programs->setActive(filter.startsWith(QStringLiteral("programs")));
  });
  dialog.selectNameFilter(ProgramDialogFilters().first());
}

// ---- the dialog made on use ----

TSettingsOnUse::Kept::Kept() {
  // Covers only the boxes. The texts start empty, and the grid and tab style values take their
  // defaults from the struct.
  for (std::size_t i = 0; i < std::size(kBoxes); ++i)
    boxes[i] = kBoxes[i].initially;
}

// The kept value is consulted only while no dialog exists. Once it is made, the control is the
// sole source and the kept copy may be out of date.
bool TSettingsOnUse::Checked(Box box) const {
  return isMade() ? (get()->*box)->Checked() : m_kept.boxes[boxIndex(box)];
}

// With a dialog, the control is set and its own handler supplies the effects. Without one, the new
// value is stored and the same effects are applied here, so callers need not know which case
// holds.
void TSettingsOnUse::setChecked(Box box, bool on) {
  if (isMade()) {
    (get()->*box)->setChecked(on);
    return;
  }
  // A reference into the array, so the assignment further down updates the stored state. Setting a
  // box to the value it already has returns early and causes no effect.
  bool& kept = m_kept.boxes[boxIndex(box)];
  if (kept == on)
    return;
  // Stored before the effects run, because the clock branch reads the state back through Checked
  // and would otherwise act on the old value.
  kept = on;
  // What the box's click handler does on the change.
  if (box == &TSettingsForm::ShowClockCheckBox || box == &TSettingsForm::DocInfoCheckBox)
    applyClockOption(Checked(&TSettingsForm::ShowClockCheckBox));
  else if (box == &TSettingsForm::TabsCheckBox)
    m_kept.style = on ? TPageControl::Style::Tabs : TPageControl::Style::FlatButtons;
  else if (box == &TSettingsForm::HistGrid)
    m_kept.historyGrid = on;
  else if (box == &TSettingsForm::LogGrid)
    m_kept.logGrid = on;
}

// The dialog has just two line edits, so anything other than MailProg means the chat program. A
// third edit would need a kept field and a branch of its own, here and in setText.
QString TSettingsOnUse::Text(Edit edit) const {
  if (isMade())
    return (get()->*edit)->text();
  return edit == &TSettingsForm::MailProg ? m_kept.mail : m_kept.chat;
}

void TSettingsOnUse::setText(Edit edit, const QString& text) {
  if (isMade())
    (get()->*edit)->setText(text);
  else
    (edit == &TSettingsForm::MailProg ? m_kept.mail : m_kept.chat) = text;
}

bool TSettingsOnUse::GridLines(List list) const {
  if (isMade())
    return (get()->*list)->GridLines();
  return list == &TSettingsForm::HistoryListView ? m_kept.historyGrid : m_kept.logGrid;
}

// Changes only the grid itself. The kept state of the matching Show grid box stays as it was, just
// as setting a made list directly leaves its box alone.
void TSettingsOnUse::setGridLines(List list, bool on) {
  if (isMade())
    (get()->*list)->setGridLines(on);
  else
    (list == &TSettingsForm::HistoryListView ? m_kept.historyGrid : m_kept.logGrid) = on;
}

// The style is kept apart from the Tabs box: at the start the box is clear while the style is
// Tabs. A change of the box updates the style, but setting the style does not update the box.
void TSettingsOnUse::setPageStyle(TPageControl::Style style) {
  if (isMade())
    get()->PageControl1->setStyle(style);
  else
    m_kept.style = style;
}

// Copies every kept value into the new controls. Later calls go to those controls, so this is the
// point where ownership of the options changes hands.
void TSettingsOnUse::afterMade() const {
  TSettingsForm* f = get();
  // The click handlers' effects came with each change already.
  for (std::size_t i = 0; i < std::size(kBoxes); ++i) {
    TCheckBox* b = f->*kBoxes[i].box;
    // Blocks the box's signals until the end of this loop pass. The grids and the tab style are
    // therefore not left to the boxes but handed over separately below.
    const QSignalBlocker quiet(b);
    b->setChecked(m_kept.boxes[i]);
  }
  f->MailProg->setText(m_kept.mail);
  f->chatProg->setText(m_kept.chat);
  f->HistoryListView->setGridLines(m_kept.historyGrid);
  f->LogListView->setGridLines(m_kept.logGrid);
  if (m_kept.style != f->PageControl1->style())
    f->PageControl1->setStyle(m_kept.style);
}

// ---- browsing for a program ----

QString TSettingsForm::browseProgram(const QString& title) {
  if (OpenDialogHook)
    return OpenDialogHook(title);
  // The last chosen file gives the dialog both its starting folder and its preselected name. It is
  // empty before the first choice, and Qt then starts in the working directory.
  QFileDialog dialog(this, title, m_lastBrowsed);
  configureProgramDialog(dialog);
  // Cancelling gives an empty string, which both callers take as no choice and leave their edit
  // unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().first();
}

void TSettingsForm::SearchProgClick() {
  const QString f = browseProgram(QStringLiteral("Locate your favorite Chat program..."));
  if (!f.isEmpty()) {
    // Shared by both browse buttons, so looking for the mail program starts where the chat program
    // was found, and the other way round.
    m_lastBrowsed = f;
    chatProg->setText(f);
  }
}

void TSettingsForm::SearchMailerClick() {
  const QString f = browseProgram(QStringLiteral("Locate your favorite Mail program..."));
  if (!f.isEmpty()) {
    m_lastBrowsed = f;
    MailProg->setText(f);
  }
}

void TSettingsForm::HistGridClick() { HistoryListView->setGridLines(HistGrid->Checked()); }

void TSettingsForm::LogGridClick() { LogListView->setGridLines(LogGrid->Checked()); }

// ---- History page ----

void LoadHistory() {
  TSettingsForm* f = SettingsForm;
  // Cleared before the option is checked, so the page shows an empty list when history is disabled
  // instead of rows from an earlier fill.
  f->HistoryListView->clear();
  if (!f->SaveURLCheckBox->Checked())
    return;
  TRegistry reg;
  // The names are collected in full first, because the loop moves the same registry object on to
  // each subkey in turn.
  QStringList names;
  if (reg.OpenKey(keys::URL, false))
    names = reg.GetKeyNames();
  for (const QString& name : names) {
    // The defaults stand when a subkey cannot be opened or lacks a value, so every name still gets
    // a row. Such a row has an empty address, which Visit now ignores.
    TDateTime when = 0;
    QString url;
    if (reg.OpenKeyLiteral(keys::URL, name, false)) {
      if (reg.ValueExists(QStringLiteral("DateTime")))
        when = reg.ReadDateTime(QStringLiteral("DateTime"));
      if (reg.ValueExists(QStringLiteral("URL")))
        url = reg.ReadString(QStringLiteral("URL"));
    }
    // Uses HistoryItem rather than the plain Qt row, since only that class sorts by SortColumn.
    auto* row = new HistoryItem(QStringList{name, DateTimeToStr(when), url});
    row->setTextAlignment(1, Qt::AlignCenter);
    row->setTextAlignment(2, Qt::AlignCenter);
    row->setData(1, kDateTimeRole, when); // To favorites takes the date from the value shown
    f->HistoryListView->addTopLevelItem(row);
  }
}

void TSettingsForm::TabSheet3Show() { LoadHistory(); }

void TSettingsForm::HistoryListViewColumnClick(int column) {
  // Must come before the sort, whose comparisons read this variable. The order is always
  // ascending, so a second click on the same header does not reverse it.
  SortColumn = column;
  HistoryListView->sortItems(column, Qt::AscendingOrder);
}

int TSettingsForm::HistoryListViewCompare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const {
  return CompareListText(item1->text(SortColumn), item2->text(SortColumn));
}

// The log book's report is put together in a hidden edit, made when a report is first saved.
QPlainTextEdit* TSettingsForm::makeTempRichEdit() {
  auto* edit = new QPlainTextEdit(TabSheet2);
  edit->setObjectName(QStringLiteral("TempRichEdit"));
  // Qt keeps an explicitly hidden child hidden when its parent is shown, so the edit does not
  // appear on the log book page.
  edit->hide();
  return edit;
}

QTreeWidgetItem* TSettingsForm::firstSelectedHistoryRow() const {
  // In list order, not in the order the rows were selected.
  for (int i = 0; i < HistoryListView->topLevelItemCount(); ++i)
    if (HistoryListView->topLevelItem(i)->isSelected())
      return HistoryListView->topLevelItem(i);
  return nullptr;
}

void TSettingsForm::BitBtn5Click() { HistoryListView->selectAll(); }

void TSettingsForm::BitBtn4Click() {
  // The rows are gathered before any is deleted. Removing one during the index loop would move the
  // following rows up, and the next one would be skipped.
  std::vector<QTreeWidgetItem*> selected;
  for (int i = 0; i < HistoryListView->topLevelItemCount(); ++i)
    if (HistoryListView->topLevelItem(i)->isSelected())
      selected.push_back(HistoryListView->topLevelItem(i));
  int removed = 0;
  {
    // The inner block ends the registry object's life before the message box opens.
    TRegistry reg;
    for (QTreeWidgetItem* row : selected) {
      const QString name = row->text(0);
      // Opening serves as the test that the entry exists. If it fails, the row stays in the list
      // and is not counted, so the message appears only after a real removal.
      if (!reg.OpenKeyLiteral(keys::URL, name, false))
        continue;
      // The open key is closed before it is deleted, so this object no longer holds it.
      reg.CloseKey();
      reg.DeleteKeyLiteral(keys::URL, name);
      // Deleting a tree item also takes it out of the list, so no separate removal is needed.
      delete row;
      ++removed;
    }
  }
  if (removed > 0 && !ConfirmationCheckBox->Checked())
    ShowMessage(QStringLiteral("Ok, History elements have been removed !"));
}

void TSettingsForm::BitBtn8Click() {
  bool deleted = false;
  {
    TRegistry reg;
    // These are complete key names, so only entries stored under exactly these names are looked
    // for. Either may be absent, and deleted becomes true if at least one was found.
    for (const QString& name : {QStringLiteral("Cannot find server"), QStringLiteral("Invalid syntax error")}) {
      if (reg.OpenKeyLiteral(keys::URL, name, false)) {
        reg.CloseKey();
        reg.DeleteKeyLiteral(keys::URL, name);
        deleted = true;
      }
    }
  }
  if (!deleted)
    return;
  // Refills from the registry instead of searching the list for the rows just removed.
  LoadHistory();
  if (!ConfirmationCheckBox->Checked())
    ShowMessage(QStringLiteral("Ok, unwanted URLs from the History have been removed !"));
}

void TSettingsForm::BitBtn6Click() {
  QTreeWidgetItem* row = firstSelectedHistoryRow();
  if (!row)
    return;
  const QString url = row->text(2);
  if (url.isEmpty())
    return;
  MainForm->NewBrowserWindow();
  // The address goes to whichever child window is active after the request for a new one. If there
  // is none, nothing is opened and the dialog stays up.
  if (TMDIChild* child = MainForm->ActiveMDIChild()) {
    child->WebBrowser1->Navigate(url);
    setModalResult(1);
  }
}

void TSettingsForm::BitBtn7Click() {
  QTreeWidgetItem* row = firstSelectedHistoryRow();
  if (!row)
    return;
  const QString name = row->text(0);
  const QString url = row->text(2);
  // A stored date out of every calendar is refused before anything is written.
  const TDateTime when = checkedDateTime(row->data(1, kDateTimeRole).toDouble());
  TRegistry reg;
  // The question is asked only if a favourite of this name can be opened, thanks to the short
  // circuit. Answering no leaves that entry untouched.
  if (reg.OpenKeyLiteral(keys::Favourites, name, false) &&
      !AskYesNo(QStringLiteral("Overwrite ?"), QStringLiteral("This site ") + quoted(name) +
                                                   QStringLiteral(" is already in your Favourites organizer ! Overwrite ?")))
    return;
  // Opens again with creation allowed, which serves both a new favourite and an accepted
  // overwrite.
  if (!reg.OpenKeyLiteral(keys::Favourites, name, true))
    throw ERegistryException(QStringLiteral("Failed to set data for 'url'").toStdString());
  reg.WriteString(QStringLiteral("url"), url);
  // Only the date part is stored, so the time of the history entry is dropped. The visit count on
  // the next line restarts at 1 even when an existing favourite is overwritten.
  reg.WriteDate(QStringLiteral("last"), datePart(when));
  reg.WriteInteger(QStringLiteral("visit"), 1);
}

// Rebuilt on each move, so the hint follows changes in the selection. With nothing selected the
// previous hint stays.
void TSettingsForm::BitBtn6MouseMove() {
  if (QTreeWidgetItem* row = firstSelectedHistoryRow())
    BitBtn6->setToolTip(PlainHint(QStringLiteral("Re-visit ") + quoted(row->text(0)) + QStringLiteral(" !")));
}

void TSettingsForm::BitBtn7MouseMove() {
  if (QTreeWidgetItem* row = firstSelectedHistoryRow())
    BitBtn7->setToolTip(PlainHint(QStringLiteral("Add ") + quoted(row->text(0)) + QStringLiteral(" to your Favorites organizer!")));
}

// ---- Log book page ----

void TSettingsForm::TabSheet2Show() {
  LogListView->clear();
  // Read once for the whole fill, so all rows with missing values show the same time. An entry
  // lacking both Start and End shows them as equal.
  const TDateTime now = Time();
  if (!LogCheckBox->Checked())
    return;
  TRegistry reg;
  QStringList names;
  if (reg.OpenKey(keys::Log, false))
    names = reg.GetKeyNames();
  for (const QString& name : names) {
    TDateTime start = now;
    TDateTime end = now;
    if (reg.OpenKeyLiteral(keys::Log, name, false)) {
      if (reg.ValueExists(QStringLiteral("Start")))
        start = reg.ReadTime(QStringLiteral("Start"));
      if (reg.ValueExists(QStringLiteral("End")))
        end = reg.ReadTime(QStringLiteral("End"));
    }
    auto* row = new QTreeWidgetItem(QStringList{name, TimeToStr(start), TimeToStr(end)});
    row->setTextAlignment(1, Qt::AlignCenter);
    row->setTextAlignment(2, Qt::AlignCenter);
    LogListView->addTopLevelItem(row);
  }
}

void TSettingsForm::BitBtn2Click() {
  if (!AskYesNo(QStringLiteral("start a brand new page ?"),
                QStringLiteral("You are about to erase all the entries in the Log book.  Are you sure you would like to do that ?")))
    return;
  // The list empties even when the store refuses; the refusal itself is shown.
  struct Empty {
    TListView* list;
    ~Empty() { list->clear(); }
  } emptyAnyway{LogListView};
  TRegistry reg;
  // A log book never stored has no key, so the deletion is skipped and only the list is emptied.
  if (reg.KeyExists(keys::Log))
    reg.DeleteKey(keys::Log);
}

void TSettingsForm::BitBtn9Click() {
  // An empty list returns before any folder or file name is worked out, so no report is produced.
  if (LogListView->topLevelItemCount() == 0)
    return;
  // Has to precede DateToStr, whose result becomes the file name. Spaces between the parts avoid
  // separators such as a slash, which would be read as a folder: 31 January 2024 gives "01 31
  // 2024".
  setShortDateFormat(QStringLiteral("mm dd yyyy"));
  const QString fileName = logBookReportFileName(reportFolder(QStringLiteral("Log book reports")), DateToStr(Date()));
  std::vector<LogBookReportRow> rows;
  for (int i = 0; i < LogListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* r = LogListView->topLevelItem(i);
    // Takes the cells as displayed, so the report holds the rows and times the user sees rather
    // than a fresh read of the registry.
    rows.push_back({r->text(0), r->text(1), r->text(2)});
  }
  TempRichEdit->clear();
  // The edit holds the lines as paragraphs; the file gets CR LF after every line.
  TempRichEdit->setPlainText(logBookReportText(rows, DateTimeToStr(Now())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  QString text = TempRichEdit->toPlainText();
  // The edit returns bare line feeds, so each one can be widened without doubling a carriage
  // return: "a\nb\n" becomes "a\r\nb\r\n".
  text.replace(u'\n', QStringLiteral("\r\n"));
  // Both failures throw with the path in the platform's own notation, so the success message below
  // is reached only after a complete write.
  switch (writeReportFile(fileName, text.toUtf8())) {
  case ReportWrite::NotCreated:
    throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(fileName)).toStdString());
  case ReportWrite::NotWritten:
    throw std::runtime_error(QStringLiteral("Cannot write file %1").arg(QDir::toNativeSeparators(fileName)).toStdString());
  case ReportWrite::Written:
    break;
  }
  if (!ConfirmationCheckBox->Checked())
    ShowMessage(QStringLiteral("OK, this paper from the current Log book was saved into a file called: ") + fileName);
}
