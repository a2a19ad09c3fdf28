#include "records/SettingsUnit.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "shell/MAIN.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

using namespace platform;

TSettingsForm* SettingsForm = nullptr;
int SortColumn = 0;

namespace {
TCheckBox* box(const QString& caption, bool checked, QWidget* parent, const QString& hint = {}) {
  auto* b = new TCheckBox(caption, parent);
  b->setChecked(checked);
  if (!hint.isEmpty())
    b->setToolTip(hint);
  return b;
}
QWidget* programRow(QLineEdit*& edit, QToolButton*& button, const QString& editHint,
                    const QString& buttonHint, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  edit = new QLineEdit(w);
  edit->setToolTip(editHint);
  edit->setStyleSheet(QStringLiteral("color: navy;"));
  edit->setFrame(true);
  button = new QToolButton(w);
  button->setText(QStringLiteral(". . ."));
  button->setToolTip(buttonHint);
  l->addWidget(edit, 1);
  l->addWidget(button);
  return w;
}
} // namespace

TSettingsForm::TSettingsForm() : TForm(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("SettingsForm"));
  setCaption(QStringLiteral("Settings"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  // A fixed border: the dialog takes the size its pages need, at least the design size.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setMinimumSize(363, 330);
  outer->addWidget(PageControl1, 1);

  // General.
  TabSheet1 = new QWidget;
  auto* g = new QGridLayout(TabSheet1);
  auto* minGroup = new QGroupBox(QStringLiteral(" Minimal size for...  "), TabSheet1);
  auto* minL = new QVBoxLayout(minGroup);
  MainCheckBox = box(QStringLiteral("Main window"), true, minGroup);
  WindowCheckBox = box(QStringLiteral("Browsers' windows"), true, minGroup);
  minL->addWidget(MainCheckBox);
  minL->addWidget(WindowCheckBox);
  auto* appGroup = new QGroupBox(QStringLiteral(" Appearance : "), TabSheet1);
  auto* appL = new QVBoxLayout(appGroup);
  TabsCheckBox = box(QStringLiteral("Tabs"), false, appGroup);
  appL->addWidget(TabsCheckBox);
  appL->addStretch();
  auto* sailGroup = new QGroupBox(QStringLiteral(" Sailing parameters : "), TabSheet1);
  auto* sailL = new QGridLayout(sailGroup);
  HomeCheckBox = box(QStringLiteral("Go home on new window"), false, sailGroup);
  MaximizeCheckBox = box(QStringLiteral("Maximize new window"), false, sailGroup);
  AutoCompleteCheckBox = box(QStringLiteral("Auto-complete"), false, sailGroup);
  AutoDropCheckBox = box(QStringLiteral("Auto-drop down lists"), false, sailGroup);
  sailL->addWidget(HomeCheckBox, 0, 0);
  sailL->addWidget(MaximizeCheckBox, 1, 0);
  sailL->addWidget(AutoCompleteCheckBox, 0, 1);
  sailL->addWidget(AutoDropCheckBox, 1, 1);
  SoundCheckBox = box(QStringLiteral("Sound effects"), false, TabSheet1);
  ShowClockCheckBox = box(QStringLiteral("Show clock"), true, TabSheet1);
  DocInfoCheckBox = box(QStringLiteral("Document info"), true, TabSheet1);
  AutoLaunchCheckBox = box(QStringLiteral("Launch a browser at start-up"), false, TabSheet1);
  ShowMessagesCheckBox = box(QStringLiteral("Silent browsers"), true, TabSheet1, QStringLiteral("Hide error messages"));
  ConfirmationCheckBox = box(QStringLiteral("Do not disturb with messages"), true, TabSheet1,
                             QStringLiteral("Hide confirmation messages"));
  NewWindowCheckBox = box(QStringLiteral("New window for each launch"), true, TabSheet1);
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
  g->setVerticalSpacing(2);

  // History.
  TabSheet3 = new QWidget;
  auto* h = new QVBoxLayout(TabSheet3);
  SaveURLCheckBox = box(QStringLiteral("Enabled"), true, TabSheet3);
  HistoryListView = new TListView(TabSheet3);
  HistoryListView->setObjectName(QStringLiteral("HistoryListView"));
  HistoryListView->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Date"), QStringLiteral("URL")});
  HistoryListView->setGridLines(true);
  HistGrid = box(QStringLiteral("Show grid"), true, TabSheet3);
  h->addWidget(SaveURLCheckBox);
  h->addWidget(HistoryListView, 1);
  h->addWidget(HistGrid);

  // Log book.
  TabSheet2 = new QWidget;
  auto* lb = new QVBoxLayout(TabSheet2);
  LogCheckBox = box(QStringLiteral("Enabled"), true, TabSheet2);
  LogListView = new TListView(TabSheet2);
  LogListView->setObjectName(QStringLiteral("LogListView"));
  LogListView->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Start"), QStringLiteral("End")});
  LogListView->setGridLines(true);
  LogGrid = box(QStringLiteral("Show grid"), true, TabSheet2);
  lb->addWidget(LogCheckBox);
  lb->addWidget(LogListView, 1);
  lb->addWidget(LogGrid);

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

  ShowClockCheckBox->OnClick = [this] { ShowClockCheckBoxClick(); };
  DocInfoCheckBox->OnClick = [this] { ShowClockCheckBoxClick(); };
  TabsCheckBox->OnClick = [this] { TabsCheckBoxClick(); };
  HistGrid->OnClick = [this] { HistGridClick(); };
  LogGrid->OnClick = [this] { LogGridClick(); };
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
  connect(SearchProg, &QToolButton::clicked, this, [this] { guarded([this] { SearchProgClick(); }); });
  connect(SearchMailer, &QToolButton::clicked, this, [this] { guarded([this] { SearchMailerClick(); }); });
}

void TSettingsForm::BitBtn1Click() {
  struct Reset {
    TSettingsForm* f;
    ~Reset() { f->setModalResult(1); }
  } closeAnyway{this};
  TRegistry reg;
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
  reg.WriteBool("HistoryGrid", HistoryListView->GridLines());
  reg.WriteBool("LogBookGrid", LogListView->GridLines());
  reg.WriteBool("DocInfo", DocInfoCheckBox->Checked());
  reg.WriteBool("Silence", ShowMessagesCheckBox->Checked());
  reg.WriteBool("Confirm", ConfirmationCheckBox->Checked());
  reg.WriteString("MailProg", MailProg->text());
  reg.WriteString("ChatProg", chatProg->text());
}

void TSettingsForm::BitBtn3Click() { setModalResult(1); }

void TSettingsForm::ShowClockCheckBoxClick() {
  if (ShowClockCheckBox->Checked()) {
    MainForm->ClockTimer->setEnabled(true);
  } else {
    MainForm->ClockTimer->setEnabled(false);
    MainForm->StatusBar->setPanelText(0, QString());
  }
}

void TSettingsForm::TabsCheckBoxClick() {
  PageControl1->setStyle(TabsCheckBox->Checked() ? TPageControl::Style::Tabs : TPageControl::Style::FlatButtons);
}

QString TSettingsForm::browseProgram(const QString& title) {
  if (OpenDialogHook)
    return OpenDialogHook(title);
  return QFileDialog::getOpenFileName(this, title, m_lastBrowseFolder,
                                      QStringLiteral("programs (*.exe);;all files (*)"));
}

void TSettingsForm::SearchProgClick() {
  const QString f = browseProgram(QStringLiteral("Locate your favorite Chat program..."));
  if (!f.isEmpty()) {
    m_lastBrowseFolder = QFileInfo(f).absolutePath();
    chatProg->setText(f);
  }
}

void TSettingsForm::SearchMailerClick() {
  const QString f = browseProgram(QStringLiteral("Locate your favorite Mail program..."));
  if (!f.isEmpty()) {
    m_lastBrowseFolder = QFileInfo(f).absolutePath();
    MailProg->setText(f);
  }
}

void TSettingsForm::HistGridClick() { HistoryListView->setGridLines(HistGrid->Checked()); }

void TSettingsForm::LogGridClick() { LogListView->setGridLines(LogGrid->Checked()); }
