/*
 * Splits an address into its parts and shows them in a grid, and carries the form's position and
 * tick boxes from one run to the next. The global handle reads the stored values before a form
 * exists; FormCreate applies them once the form is made, and FormCloseQuery writes them back. A
 * parse goes from the combo box through analyseAddress to setGrid. The six parts are matched by
 * index alone, so keys, stored names, tick flags and boxes must all keep the same order.
 */
#include "tools/AnalyserUnit.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "tools/IdURI.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

using namespace platform;

// This is the handle, not the form: it exists from program start and holds what was read from the
// store until a form is there to take it.
TAnalyserOnUse AnalyserForm;

namespace {
// Box order, grid keys and stored names go together.
const char* const kKeys[6] = {"Protocol", "Host", "Path", "Document", "Port", "Bookmark"};
// ReadStore and FormCloseQuery both use these names, so changing one loses the setting saved under
// the old name.
const char* const kStored[6] = {"AnlsProt", "AnlsHost", "AnlsPath", "AnlsDoc", "AnlsPort", "AnlsBook"};

// Undoes the toLocal8Bit conversion made before parsing, so both directions use the same encoding.
QString local(const std::string& bytes) { return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size())); }

// Runs on every way out of the parse, an error in the grid included.
template <class F> struct Finally {
  F f;
  ~Finally() { f(); }
};
// Lets the type be deduced from the lambda in braces; without this guide, that deduction for an
// aggregate needs C++20.
template <class F> Finally(F) -> Finally<F>;
} // namespace

AnalyserLines analyseAddress(const QString& address, const std::array<bool, 6>& ticked) {
  const TIdURI uri(address.toLocal8Bit().toStdString());
  // The pointers refer to members of uri, so they are valid only while it lives. Their order has
  // to match kKeys and the ticked flags.
  const std::string* parts[6] = {&uri.Protocol, &uri.Host, &uri.Path, &uri.Document, &uri.Port, &uri.Bookmark};
  AnalyserLines lines;
  for (int i = 0; i < 6; ++i)
    if (ticked[std::size_t(i)])
      lines.append({QString::fromLatin1(kKeys[i]), local(*parts[i])});
  // ToUnixPath changes its argument in place, so it works on a fresh copy. This line is added
  // whatever is ticked: with only the host ticked the result has two lines, "Host" and "UNIX
  // Format".
  std::string unix = address.toLocal8Bit().toStdString();
  TIdURI::ToUnixPath(unix);
  lines.append({QStringLiteral("UNIX Format"), local(unix)});
  return lines;
}

TAnalyserForm::TAnalyserForm()
    : TForm(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("AnalyserForm"));
  setCaption(QStringLiteral("URL Analyzer"));
  setFramePos({235, 165});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);

  auto* top = new QHBoxLayout;
  URLsComboBox = new TComboBox(this);
  URLsComboBox->setObjectName(QStringLiteral("URLsComboBox"));
  URLsComboBox->setEditable(true);
  URLsComboBox->setAutoComplete(true);
  URLsComboBox->setInsertPolicy(QComboBox::NoInsert);
  URLsComboBox->setToolTip(QStringLiteral("Enter in the URL to parse"));
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("Erase"));
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setToolTip(QStringLiteral("Erase History"));
  SpeedButton2 = new QToolButton(this);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setText(QStringLiteral("Parse"));
  SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  SpeedButton2->setAutoRaise(true);
  SpeedButton2->setToolTip(QStringLiteral("Parse the URL: \"\""));
  // Without tracking, Qt reports moves only while a mouse button is held, and the hint would not
  // follow the typed address on plain hovering.
  SpeedButton2->setMouseTracking(true);
  SpeedButton2->installEventFilter(this);
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  top->addWidget(URLsComboBox, 1);
  top->addWidget(SpeedButton1);
  top->addWidget(SpeedButton2);
  outer->addLayout(top);

  // The grid is made when the form is first shown or it is used.
  m_gridPlace = makePlace(this, {351, 110});
  outer->addWidget(m_gridPlace, 1);

  auto* boxes = new QGridLayout;
  boxes->setContentsMargins(0, 0, 0, 0);
  const auto make = [this](const char* name, const char* caption, const char* hint) {
    auto* b = new TCheckBox(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setChecked(true);
    return b;
  };
  ProtocolCB = make("ProtocolCB", "protocol", "get the protocol");
  HostCB = make("HostCB", "host", "get the host");
  PathCB = make("PathCB", "path", "get the path");
  DocumentCB = make("DocumentCB", "document", "get the document");
  PortCB = make("PortCB", "port", "get the port");
  BookmarkCB = make("BookmarkCB", "bookmark", "get the bookmark if any");
  // partBoxes copies the pointers as they are now, so all six boxes must have been made before
  // this call.
  const auto all = partBoxes();
  for (int i = 0; i < 6; ++i)
    boxes->addWidget(all[std::size_t(i)], 0, i);
  outer->addLayout(boxes);
  setClientSize({359, 177});

  connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
}

// Runs when the ValueEditor handle is first used, which may be in FormShow or earlier through
// setGrid or gridLines. The finished grid then takes over the room held by m_gridPlace.
QTableWidget* TAnalyserForm::makeValueEditor() {
  auto* grid = new QTableWidget(1, 2, this);
  grid->setObjectName(QStringLiteral("ValueEditor"));
  grid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Value")});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setShowGrid(true);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(0, 90);
  grid->setColumnWidth(1, 259);
  grid->setMinimumSize(351, 110);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
  grid->setItem(0, 0, new QTableWidgetItem);
  grid->setItem(0, 1, new QTableWidgetItem);
  takePlace(m_gridPlace, grid);
  return grid;
}

// Gives the boxes in the order of kKeys and kStored; index 1, for example, is HostCB, "Host" and
// "AnlsHost".
std::array<TCheckBox*, 6> TAnalyserForm::partBoxes() const {
  return {ProtocolCB, HostCB, PathCB, DocumentCB, PortCB, BookmarkCB};
}

bool TAnalyserForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SpeedButton2 && event->type() == QEvent::MouseMove)
    guarded([this] { SpeedButton2MouseMove(); });
  // The move is only observed here; the base class still decides whether the event goes on to the
  // button.
  return TForm::eventFilter(watched, event);
}

void TAnalyserForm::setGrid(const AnalyserLines& lines) {
  // Drops the previous result, or the empty starting row, so each parse replaces the grid instead
  // of adding to it.
  ValueEditor->setRowCount(0);
  for (const auto& line : lines) {
    const int row = ValueEditor->rowCount();
    ValueEditor->insertRow(row);
    ValueEditor->setItem(row, 0, new QTableWidgetItem(line.first));
    ValueEditor->setItem(row, 1, new QTableWidgetItem(line.second));
  }
}

AnalyserLines TAnalyserForm::gridLines() const {
  AnalyserLines lines;
  for (int r = 0; r < ValueEditor->rowCount(); ++r) {
    // QTableWidget returns null for a cell without an item, which is reported as an empty string.
    const auto* k = ValueEditor->item(r, 0);
    const auto* v = ValueEditor->item(r, 1);
    lines.append({k ? k->text() : QString(), v ? v->text() : QString()});
  }
  return lines;
}

void TAnalyserForm::SpeedButton2Click() {
  // The address joins the list however the parse ends, also when empty or already listed.
  Finally appendAddress{[this] { URLsComboBox->addItem(URLsComboBox->currentText()); }};
  std::array<bool, 6> ticked{};
  const auto all = partBoxes();
  for (std::size_t i = 0; i < 6; ++i)
    ticked[i] = all[i]->Checked();
  // An error thrown here still lets appendAddress run on the way out, then reaches the guarded
  // call around the button's handler.
  setGrid(analyseAddress(URLsComboBox->currentText(), ticked));
}

void TAnalyserForm::SpeedButton2MouseMove() {
  const QString text = URLsComboBox->currentText();
  // With an empty box the button keeps the hint it had before.
  if (!text.isEmpty())
    SpeedButton2->setToolTip(PlainHint(QStringLiteral("Parse the URL: \"") + text + QStringLiteral("\"")));
}

void TAnalyserForm::SpeedButton1Click() {
  // Clearing the list must not take the typed text with it.
  const QString text = URLsComboBox->currentText();
  URLsComboBox->clear();
  URLsComboBox->setEditText(text);
}

// The address is added even if the list already holds it.
void TAnalyserForm::takeLoadedAddress(const QString& address) {
  URLsComboBox->setEditText(address);
  URLsComboBox->addItem(address);
}

// Made on first use: what the start read from the store, as a form made at start would have
// had it (the loads so far follow, through the handle).
void TAnalyserForm::FormCreate() {
  // Only the form owned by the global handle takes the stored state; any other instance keeps the
  // constructor's position and ticks.
  if (!AnalyserForm.isMade() || AnalyserForm.get() != this)
    return;
  AnalyserForm.m_place.applyTo(*this);
  const auto all = partBoxes();
  // An empty entry means nothing was read for that box, so it stays ticked as the constructor left
  // it; a stored false unticks it.
  for (std::size_t i = 0; i < 6; ++i)
    if (AnalyserForm.m_boxes[i])
      all[i]->setChecked(*AnalyserForm.m_boxes[i]);
}

void TAnalyserOnUse::ReadStore() {
  // Starts from nothing, so a repeated read cannot mix old values with new ones.
  forgetKept();
  guarded([this] {
    TRegistry reg;
    // If the key cannot be opened, nothing is kept and the form later comes up with its built-in
    // position and all six boxes ticked.
    if (!reg.OpenKey(keys::Setup, false))
      return;
    m_place.read(reg, QStringLiteral("AnlsLeft"), QStringLiteral("AnlsTop"));
    for (std::size_t i = 0; i < 6; ++i) {
      const QString name = QString::fromLatin1(kStored[i]);
      // A missing value leaves the entry empty, which FormCreate treats differently from a stored
      // false.
      if (reg.ValueExists(name))
        m_boxes[i] = reg.ReadBool(name);
    }
  });
}

void TAnalyserOnUse::PageLoaded(const QString& address) {
  // The address is captured by value because the call may run long after the caller's string is
  // gone.
  whenMade([address](TAnalyserForm* form) { form->takeLoadedAddress(address); });
}

void TAnalyserOnUse::forgetKept() {
  m_place.reset();
  m_boxes = {};
}

// Called only for its effect: get() makes the grid if nothing has used it yet.
void TAnalyserForm::FormShow() { ValueEditor.get(); }

// Saves on each close request and lets the form close. The position and all six ticks are written
// under the names ReadStore looks for, so they take effect when the store is next read and a form
// is made.
void TAnalyserForm::FormCloseQuery(bool& canClose) {
  canClose = true;
  TRegistry reg;
  reg.OpenKey(keys::Setup, true);
  reg.WriteInteger(QStringLiteral("AnlsLeft"), FramePos().x());
  reg.WriteInteger(QStringLiteral("AnlsTop"), FramePos().y());
  const auto all = partBoxes();
  for (std::size_t i = 0; i < 6; ++i)
    reg.WriteBool(QString::fromLatin1(kStored[i]), all[i]->Checked());
}
