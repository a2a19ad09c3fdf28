/*
 * Edits the prefix and suffix of three fixed key shortcuts and keeps them in the registry, one key
 * per shortcut. A row's text in the list is also its registry key name, which ties the list, the
 * loading and the saving together. Selecting a row reads its pair into the two edit boxes, Store
 * writes the boxes back under the selected row, and Default writes a preset pair for all three.
 * Edits live in the boxes alone until stored, so a change of selection discards them.
 */
#include "records/AcceleratorUnit.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Registry.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QStyle>

using namespace platform;

TFormOnUse<TAcceleratorForm> AcceleratorForm;

namespace {
// The spaces and the plus sign belong to the key name: "Ctrl + Return" becomes keys::Accelerators,
// a backslash, then that same text. Rewording a list row would therefore leave its stored pair
// behind.
QString entryKey(const QString& shortcut) { return keys::Accelerators + u'\\' + shortcut; }

// Overwrites both values even when a text is empty, so clearing a box and storing it saves an
// empty string.
void writePair(const QString& shortcut, const QString& prefix, const QString& suffix) {
  TRegistry reg;
  // Throwing before the first write leaves the old pair untouched when the key cannot be opened.
  if (!reg.OpenKey(entryKey(shortcut), true))
    throw ERegistryException("Failed to set data for 'Prefix'");
  reg.WriteString("Prefix", prefix);
  reg.WriteString("Suffix", suffix);
}
} // namespace

TAcceleratorForm::TAcceleratorForm()
    : TForm(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AcceleratorForm"));
  setCaption(QStringLiteral("Accelerators"));
  AcceleratorImageList << styleIcon(QStyle::SP_ArrowRight);

  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  auto* listLabel = new QLabel(QStringLiteral("Shortcuts' list :"), this);
  setTextColour(listLabel, Qt::red);
  ListView1 = new TListView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(1);
  ListView1->setHeaderHidden(true);
  ListView1->setRootIsDecorated(false);
  ListView1->setSortingEnabled(false);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setToolTip(QStringLiteral("Select a shortcut and fill in boxes"));
  ListView1->setMinimumSize(110, 80);
  // These names must match the ones BitBtn3Click writes, or the defaults would land under keys no
  // row reads.
  for (const char* name : {"Ctrl + Return", "Shift + Return", "Alt + Return"}) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromLatin1(name)});
    item->setIcon(0, AcceleratorImageList.value(0));
    ListView1->addTopLevelItem(item);
  }

  Prefix = new QLineEdit(this);
  Prefix->setObjectName(QStringLiteral("Prefix"));
  Suffix = new QLineEdit(this);
  Suffix->setObjectName(QStringLiteral("Suffix"));
  BitBtn2 = new QPushButton(QStringLiteral("Store"), this);
  BitBtn2->setToolTip(QStringLiteral("Save the current shortcut above"));
  BitBtn3 = new QPushButton(QStringLiteral("Default"), this);
  BitBtn3->setToolTip(QStringLiteral("Restore the default shortcuts"));
  setTextColour(BitBtn3, Qt::red);
  BitBtn1 = new QPushButton(QStringLiteral("Exit"), this);
  BitBtn1->setToolTip(QStringLiteral("Close the accelerators' setting"));
  // Push buttons in a QDialog are auto-default, so Return typed in an edit box could otherwise
  // press one.
  for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn1})
    b->setAutoDefault(false);

  g->addWidget(listLabel, 0, 0);
  g->addWidget(ListView1, 1, 0, 4, 1);
  g->addWidget(new QLabel(QStringLiteral("Prefix :"), this), 0, 1);
  g->addWidget(Prefix, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("Suffix :"), this), 2, 1);
  g->addWidget(Suffix, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  buttons->addWidget(BitBtn1);
  g->addLayout(buttons, 5, 0, 1, 2);
  // Row 4 holds just the lower end of the list, so spare height goes there and the edits stay
  // packed at the top.
  g->setRowStretch(4, 1);

  setClientSize({230, 148});

  connect(ListView1, &TListView::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // The row that loses the selection is handled first, the one that gains it last.
            for (const QModelIndex& i : deselected.indexes())
              if (QTreeWidgetItem* item = ListView1->topLevelItem(i.row()))
                guarded([&] { ListView1SelectItem(item, false); });
            // Going from Ctrl + Return to Alt + Return loads the first pair, then the second; in
            // reverse order the boxes would end on the row just left.
            for (const QModelIndex& i : selected.indexes())
              if (QTreeWidgetItem* item = ListView1->topLevelItem(i.row()))
                guarded([&] { ListView1SelectItem(item, true); });
          });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
}

// Subtracting the form's own centre turns the screen's centre into a top-left corner: a 230 by 148
// form in a 1920 by 1040 area at 0,0 moves to 959 - 114 = 845 and 519 - 73 = 446.
void TAcceleratorForm::FormShow() {
  // Only placement: showing the editor changes neither the selection nor the edits.
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

// Both boxes are emptied first, so a missing key or value shows as blank and not as the previous
// row's text, which Store would then save under this shortcut.
void TAcceleratorForm::ListView1SelectItem(QTreeWidgetItem* item, bool) {
  Prefix->clear();
  Suffix->clear();
  {
    TRegistry reg;
    const QString key = entryKey(item->text(0));
    // Checking first and opening with false keeps mere browsing of the list from creating keys.
    if (reg.KeyExists(key) && reg.OpenKey(key, false)) {
      if (reg.ValueExists("Prefix"))
        Prefix->setText(reg.ReadString("Prefix"));
      if (reg.ValueExists("Suffix"))
        Suffix->setText(reg.ReadString("Suffix"));
    }
  }
  Prefix->setFocus();
}

// Single selection means at most one row here; with none there is no key to write to, so the click
// does nothing.
void TAcceleratorForm::BitBtn2Click() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty())
    return;
  writePair(selected.first()->text(0), Prefix->text(), Suffix->text());
}

// The boxes are not reloaded here, hence the message's request to select a shortcut. If one write
// throws, the pairs before it stay written and the message is not shown.
void TAcceleratorForm::BitBtn3Click() {
  writePair(QStringLiteral("Ctrl + Return"), QStringLiteral("www."), QStringLiteral(".com"));
  writePair(QStringLiteral("Shift + Return"), QStringLiteral("www."), QStringLiteral(".net"));
  writePair(QStringLiteral("Alt + Return"), QStringLiteral("www."), QStringLiteral(".org"));
  ShowMessage(QStringLiteral("Ok, the default settings for shortcuts have been set. Select shortcut to validate the "
                             "values or make your own parameters."));
}

// Closes without storing, so the registry keeps what Store or Default last wrote.
void TAcceleratorForm::BitBtn1Click() { setModalResult(1); }
