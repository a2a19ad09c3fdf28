/*
 * Lets the user keep a list of search engines, stored in the registry as one value per engine: the
 * description is the value's name and the URL its data. Showing the dialog loads the list, and
 * selecting a row reads its value back into the two edits. Saving and removing change the registry
 * first and then rebuild the list through LoadEngines, so the rows show what is stored rather than
 * what was typed. Hiding the dialog runs the main window's RefreshEnginesAction.
 */
#include "records/EnginesUnit.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "records/SettingsUnit.h"
#include "shell/MAIN.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

using namespace platform;

TFormOnUse<TEnginesForm> EnginesForm;

namespace {
// The plain text format keeps Qt from guessing whether a caption is rich text.
QLabel* label(const QString& text, QWidget* parent, bool red = false) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  if (red)
    setTextColour(l, Qt::red);
  return l;
}
} // namespace

TEnginesForm::TEnginesForm()
    : TForm(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("EnginesForm"));
  setCaption(QStringLiteral("Search Engines' encyclopedy"));
  EngineImageList << styleIcon(QStyle::SP_FileDialogContentsView);

  auto* g = new QGridLayout(this);
  g->setContentsMargins(6, 6, 6, 6);
  ListView1 = new TListView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(1);
  ListView1->setHeaderHidden(true);
  ListView1->setRootIsDecorated(false);
  ListView1->setSortingEnabled(false);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setMinimumSize(150, 110);

  DescriptEdit = new QLineEdit(this);
  DescriptEdit->setObjectName(QStringLiteral("DescriptEdit"));
  DescriptEdit->setToolTip(QStringLiteral("Type here the name or a little description of the engine"));
  URLEdit = new QLineEdit(this);
  URLEdit->setObjectName(QStringLiteral("URLEdit"));
  URLEdit->setToolTip(QStringLiteral("Type here its location ( \"http://\" does not matter )"));

  BitBtn2 = new QPushButton(QStringLiteral("Save"), this);
  BitBtn2->setToolTip(QStringLiteral("Store the data of current Search engine above"));
  BitBtn4 = new QPushButton(this);
  BitBtn4->setIcon(styleIcon(QStyle::SP_FileDialogNewFolder));
  BitBtn4->setToolTip(QStringLiteral("Add a new search engine"));
  BitBtn5 = new QPushButton(this);
  BitBtn5->setIcon(styleIcon(QStyle::SP_TrashIcon));
  BitBtn5->setToolTip(QStringLiteral("Remove the selected engine"));
  // Mouse tracking delivers moves while no button is held, which eventFilter needs to refresh the
  // hints on hover. Auto default is off so that Enter in an edit does not press one of these
  // buttons.
  for (QPushButton* b : {BitBtn2, BitBtn4, BitBtn5}) {
    b->setAutoDefault(false);
    b->setMouseTracking(true);
    b->installEventFilter(this);
  }

  g->addWidget(label(QStringLiteral("Engines' list :"), this, true), 0, 0);
  // The list spans rows 1 to 5 while the edits and buttons end at row 4, so the stretch given to
  // row 5 takes the spare height and the right column stays packed at the top.
  g->addWidget(ListView1, 1, 0, 5, 1);
  g->addWidget(label(QStringLiteral("Engine's description :"), this), 0, 1);
  g->addWidget(DescriptEdit, 1, 1);
  g->addWidget(label(QStringLiteral("URL :"), this), 2, 1);
  g->addWidget(URLEdit, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn4);
  buttons->addWidget(BitBtn5);
  buttons->addStretch();
  buttons->addWidget(BitBtn2);
  g->addLayout(buttons, 4, 1);
  g->setRowStretch(5, 1);
  g->setColumnStretch(1, 1);
  DescriptEdit->setMinimumWidth(150);

  setClientSize({328, 158});

  connect(ListView1, &TListView::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            if (m_loading)
              return;
            // The row that loses the selection is handled first, the one that gains it last.
            for (const QModelIndex& i : deselected.indexes())
              if (QTreeWidgetItem* item = ListView1->topLevelItem(i.row()))
                guarded([&] { ListView1SelectItem(item, false); });
            for (const QModelIndex& i : selected.indexes())
              if (QTreeWidgetItem* item = ListView1->topLevelItem(i.row()))
                guarded([&] { ListView1SelectItem(item, true); });
          });
  // The handlers run inside guarded because they can throw, as BitBtn2Click does when the key does
  // not open.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn5Click(); }); });
}

// A missing key leaves the list empty. The two edits are not touched here, so after a save they
// still show the engine just stored, although its row is no longer selected.
void LoadEngines() {
  TEnginesForm* f = EnginesForm;
  // Removing the rows is no change of selection the edits should follow.
  f->m_loading = true;
  f->ListView1->clear();
  f->m_loading = false;
  TRegistry reg;
  if (reg.KeyExists(keys::Engines) && reg.OpenKey(keys::Engines, false)) {
    // The row text is the registry value's name, unaltered: ListView1SelectItem and BitBtn5Click
    // use it to find the value again.
    for (const QString& name : reg.GetValueNames()) {
      auto* item = new QTreeWidgetItem(QStringList{name});
      item->setIcon(0, f->EngineImageList.value(0));
      f->ListView1->addTopLevelItem(item);
    }
  }
}

void TEnginesForm::FormShow() {
  // Subtracting the dialog's own centre turns the screen's centre into a top left corner: on a
  // 1920 by 1040 work area the centre is (959, 519), the 328 by 158 dialog has its centre at (163,
  // 78), and it moves to (796, 441).
  if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  LoadEngines();
}

void TEnginesForm::FormHide() {
  if (MainForm)
    Execute(MainForm->RefreshEnginesAction);
}

// The hints are rebuilt on each move over Remove or Save, so they name the current row or text.
// The event is still passed on to the base class.
bool TEnginesForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (watched == BitBtn5)
      guarded([this] { BitBtn5MouseMove(); });
    else if (watched == BitBtn2)
      guarded([this] { BitBtn2MouseMove(); });
  }
  return TForm::eventFilter(watched, event);
}

// The flag is ignored: a row losing the selection fills the edits as well, and the row gaining it
// overwrites them because it is handled last. If the value has gone from the registry since the
// list was loaded, the edits keep what they hold.
void TEnginesForm::ListView1SelectItem(QTreeWidgetItem* item, bool) {
  const QString name = item->text(0);
  TRegistry reg;
  if (reg.KeyExists(keys::Engines) && reg.OpenKey(keys::Engines, false) && reg.ValueExists(name)) {
    URLEdit->setText(reg.ReadString(name));
    DescriptEdit->setText(name);
  }
}

// Only empties the edits; nothing is stored until BitBtn2Click runs. The message is left out when
// the confirmation box in the settings is ticked.
void TEnginesForm::BitBtn4Click() {
  DescriptEdit->clear();
  URLEdit->clear();
  DescriptEdit->setFocus();
  if (!SettingsForm.Checked(&TSettingsForm::ConfirmationCheckBox))
    ShowMessage(QStringLiteral("OK, you are about to add a new Search Engine; Please, enter a little description of "
                               "the Search engine and its URL..."));
}

void TEnginesForm::BitBtn2Click() {
  const QString name = DescriptEdit->text();
  {
    TRegistry reg;
    // The key is created if it is missing, unlike in the reading and removing paths, which open it
    // only when it exists.
    if (!reg.OpenKey(keys::Engines, true))
      throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
    // The description is the value's name, so saving under a known description replaces that
    // engine's URL, while a changed description adds another engine beside the old one.
    reg.WriteString(name, URLEdit->text());
  }
  LoadEngines();
}

void TEnginesForm::BitBtn5Click() {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty())
    return;
  // The name is copied out because LoadEngines deletes the row items.
  const QString name = selected.first()->text(0);
  {
    TRegistry reg;
    if (reg.KeyExists(keys::Engines) && reg.OpenKey(keys::Engines, false) && reg.ValueExists(name)) {
      // A deletion the store refuses shows in the reload: the engine is listed again.
      swallowed([&] { reg.DeleteValue(name); });
      DescriptEdit->clear();
      URLEdit->clear();
    }
  }
  LoadEngines();
}

void TEnginesForm::BitBtn5MouseMove() {
  QTreeWidgetItem* focused = ListView1->currentItem();
  // The hint takes the current row's text, so it needs a current row as well as a selection.
  if (!ListView1->selectedItems().isEmpty() && focused)
    BitBtn5->setToolTip(PlainHint(QStringLiteral("Remove the Search Engine: \"") + focused->text(0) + QStringLiteral("\" ?")));
}

void TEnginesForm::BitBtn2MouseMove() {
  if (!DescriptEdit->text().isEmpty() && !URLEdit->text().isEmpty())
    BitBtn2->setToolTip(PlainHint(QStringLiteral("Save the Search Engine: \"") + DescriptEdit->text() + QStringLiteral("\" ?")));
}
