/*
 * Looks up one DNS question at a time and turns the reply into labelled text lines for the screen
 * or for an RTF file. The window is made late: ReadStore keeps the stored place and switch, and
 * FormCreate applies them once the form exists. ConnectBtnClick copies server and time-out from
 * setDNSForm into the resolver, fills in header and question and resolves; ShowReport then sends
 * the resolver's lists through WriteReport into CapturedMemo. Saving reads that memo back with
 * ReportLines and hands it to CaptureRtf. Busy spans the whole lookup, because clicks can still
 * arrive while it waits.
 */
#include "tools/ResolverUnit.h"

#include "common/Globals.h"
#include "common/ReportFolders.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "tools/SetDNSUnit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

using namespace platform;

// Code that must not cause the window to be made asks isMade() first, as ApplyServer does, since
// get() makes it.
TwebCaptorOnUse webCaptorForm;

const QString TwebCaptorForm::DefaultLookupDomain = QStringLiteral("www.example.com");

namespace dnsreport {

// The list's first 16 positions equal the DNS type numbers, then the numbers jump: position 17
// (AXFR) gives 17 + 235 = 252 and position 20 (Star) gives 255.
int QueryTypeOfPosition(int position) { return position > 16 ? position + 235 : position; }

// Type 12 is PTR, the reverse lookup, which starts from an address; the other types start from a
// name.
QString NameHint(int queryType) {
  return queryType == 12 ? QStringLiteral("Enter IP Address") : QStringLiteral("Enter Domain Name");
}

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// An SOA record takes four lines: one for each of its two names and two for its five numbers.
void AddSOALines(const TRdata& d, const std::function<void(const QString&)>& addLine) {
  addLine(QStringLiteral("Primary Data Src :  ") + text(d.SoaMName));
  addLine(QStringLiteral("Responsible Mailbox :  ") + text(d.SoaRName));
  addLine(QStringLiteral("Serial : ") + QString::number(d.SoaSerial) + QStringLiteral("  Refresh : ") +
          QString::number(d.SoaRefresh) + QStringLiteral("  Retry : ") + QString::number(d.SoaRetry));
  addLine(QStringLiteral("Expire :  ") + QString::number(d.SoaExpire) + QStringLiteral("  Minimum : ") +
          QString::number(d.SoaMinimum));
}

// Writes name, type and class, then the data, then an empty line, so an A record takes four lines
// and an SOA record seven.
void AddRecordLines(const TIdDNSResourceItem& item, const std::function<void(const QString&)>& addLine) {
  addLine(QStringLiteral("Resource name is :  ") + text(item.RRName));
  addLine(QStringLiteral("Type is :  ") + text(DNSTypeName(item.RRType)) + QStringLiteral("  Class is :  ") +
          text(DNSClassName(item.RRClass)));
  const TRdata& d = item.RData;
  // The record type decides which TRdata fields are read: 1 is A, 6 is SOA and 15 is MX.
  switch (item.RRType) {
  case 1:
    addLine(QStringLiteral("IP Address is :  ") + text(d.HostAddress));
    break;
  case 6:
    AddSOALines(d, addLine);
    break;
  case 15:
    addLine(QStringLiteral("MX Priority :  ") + QString::number(d.MxPreference) +
            QStringLiteral("  MX Server :  ") + text(d.MxExchange));
    break;
  default: // PTR and every other type: the domain-name field, empty for unparsed data
    addLine(QStringLiteral("Domain name is :  ") + text(d.DomainName));
    break;
  }
  // Parts this record from the next one or from the next heading.
  addLine(QString());
}

void AddSection(const TIdDNSResourceList& list, const QString& heading,
                const std::function<void(const QString&)>& addLine) {
  // An empty list gets no heading either.
  if (list.Count() == 0)
    return;
  addLine(heading);
  addLine(QString());
  for (int i = 0; i < list.Count(); ++i)
    AddRecordLines(list.Items(i), addLine);
}

// The Windows-1252 byte of a character outside ASCII, or 0 when the code page has none.
unsigned char Cp1252Byte(char16_t u) {
  // From 0xA0 to 0xFF the code page and Unicode agree, so the value is its own byte: 0xE9 returns
  // 0xE9.
  if (u >= 0xA0 && u <= 0xFF)
    return static_cast<unsigned char>(u);
  // Index i stands for byte 0x80 + i, so the order of the entries must stay. For example 0x2019
  // stands at index 18 and returns 0x92.
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (int i = 0; i < 32; ++i)
    if (high[i] == u)
      return static_cast<unsigned char>(0x80 + i);
  // The caller takes 0 as "no such byte" and writes "?" instead.
  return 0;
}

// Works on UTF-16 code units, not on whole characters: one outside the basic plane is written as
// two escapes, one for each surrogate.
void AppendRtfText(QByteArray& out, const QString& s) {
  static const char hex[] = "0123456789abcdef";
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    // These three have a meaning in RTF and need a backslash in front to be read as text.
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += char(u);
    } else {
      // RTF takes the code unit as a signed 16-bit number. Under \uc1 one fallback follows,
      // written as a hex byte so that a reader skips exactly it: the code page's byte, or "?".
      const unsigned char fallback = Cp1252Byte(u) ? Cp1252Byte(u) : '?';
      out += "\\u" + QByteArray::number(int(int16_t(u))) + "\\'" + hex[fallback >> 4] + hex[fallback & 15];
    }
  }
}

} // namespace

// The two empty lines between the sections are written even when the sections are not, so a reply
// without records gives a report of two empty lines.
void WriteReport(const TIdDNSResolver& resolver, const std::function<void(const QString&)>& addLine) {
  AddSection(resolver.Answers, QStringLiteral("Answer List"), addLine);
  addLine(QString());
  AddSection(resolver.Authority, QStringLiteral("Authority List"), addLine);
  addLine(QString());
  AddSection(resolver.Additional, QStringLiteral("Additional Response List"), addLine);
}

// The font name is escaped like the lines, because it stands inside a group of the header where a
// brace would end that group early.
QByteArray CaptureRtf(const QStringList& lines, const QString& fontName, int pointSize) {
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
  AppendRtfText(out, fontName);
  // RTF counts font sizes in half points, so 8 points become \fs16. The space ends the control
  // word and is not part of the text.
  out += ";}}\r\n\\pard\\f0\\fs" + QByteArray::number(pointSize * 2) + ' ';
  for (const QString& line : lines) {
    AppendRtfText(out, line);
    out += "\\par\r\n";
  }
  // Closes the group opened by "{\rtf1"; without it the document is incomplete.
  out += "}\r\n";
  return out;
}

} // namespace dnsreport

namespace {
// Shared by the constructor and by reset(), so a run that never makes the window stores the same
// corner a new window would have had.
const QPoint kDefaultCorner{196, 133};

// The parent widget owns the button; the returned pointer is only for setting it up and reaching
// it.
QToolButton* speedButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(styleIcon(icon));
  b->setAutoRaise(true);
  b->setToolTip(hint);
  return b;
}
} // namespace

TwebCaptorForm::TwebCaptorForm()
    : TForm(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_resolver(std::make_unique<TIdDNSResolver>()) {
  setObjectName(QStringLiteral("webCaptorForm"));
  setCaption(QStringLiteral("Duz Uzezur"));
  setFramePos(kDefaultCorner);

  // A plain pointer to the object m_resolver owns, so it is valid only as long as the form is.
  DnsResolver = m_resolver.get();
  // 53 is the standard DNS port. The time-out here, in milliseconds, is only a first value:
  // ConnectBtnClick sets it again from the slider before each lookup.
  DnsResolver->Port = 53;
  DnsResolver->ReceiveTimeout = 30000;

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 6, 6, 0);
  l->setSpacing(4);

  // The query type list and the report are made when the form is first shown or they are used.
  m_listPlace = makePlace(this, {0, 0});
  // Same width as the list that takes this place later, so the layout does not shift when it is
  // made.
  m_listPlace->setFixedWidth(80);
  m_memoPlace = makePlace(this, {250, 270});

  IPCaptCheckBox = new TCheckBox(QStringLiteral("Enabled"), this);
  IPCaptCheckBox->setObjectName(QStringLiteral("IPCaptCheckBox"));
  IPCaptCheckBox->setChecked(true);
  setTextColour(IPCaptCheckBox, Qt::red);
  {
    QFont bold = IPCaptCheckBox->font();
    bold.setBold(true);
    IPCaptCheckBox->setFont(bold);
  }

  BitBtn5 = new QPushButton(this);
  BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
  BitBtn5->setIcon(styleIcon(QStyle::SP_ComputerIcon));
  BitBtn5->setToolTip(QStringLiteral("Set the DNS server"));
  BitBtn5->setAutoDefault(false);

  Label4 = new QLabel(QStringLiteral("Select a query type :"), this);
  Label4->setObjectName(QStringLiteral("Label4"));

  ConnectBtn = speedButton(this, "ConnectBtn", QStyle::SP_MediaPlay, QStringLiteral("Resolve"));
  ConnectBtn->setCursor(Qt::PointingHandCursor);
  // Qt sends move events without a pressed button only when tracking is on, and the event filter
  // needs them to refresh the hint while the pointer hovers.
  ConnectBtn->setMouseTracking(true);
  ConnectBtn->installEventFilter(this);

  AutoRefreshCheckBox = new TCheckBox(QStringLiteral("Auto-refresh"), this);
  AutoRefreshCheckBox->setObjectName(QStringLiteral("AutoRefreshCheckBox"));
  AutoRefreshCheckBox->setChecked(true); // also a never-made form's, written at the end

  StatusBar = new TStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->addPanel(170, TStatusBar::Bevel::Lowered);
  StatusBar->addPanel(0, TStatusBar::Bevel::Lowered);

  SpeedButton1 = speedButton(this, "SpeedButton1", QStyle::SP_DialogSaveButton,
                             QStringLiteral("Save the current report into a file"));
  SpeedButton2 = speedButton(this, "SpeedButton2", QStyle::SP_DialogResetButton,
                             QStringLiteral("Clear the current report without saving"));
  SpeedButton3 = speedButton(this, "SpeedButton3", QStyle::SP_TrashIcon, QStringLiteral("Clear the History"));
  SpeedButton4 = speedButton(this, "SpeedButton4", QStyle::SP_DialogCloseButton, QStringLiteral("Exit WebCaptor"));

  CaptBox = new TComboBox(this);
  CaptBox->setObjectName(QStringLiteral("CaptBox"));
  CaptBox->setEditable(true);
  CaptBox->setAutoComplete(false);

  auto* top = new QHBoxLayout;
  top->addWidget(IPCaptCheckBox);
  top->addWidget(BitBtn5);
  top->addWidget(CaptBox, 1);
  top->addWidget(ConnectBtn);
  l->addLayout(top);

  auto* second = new QHBoxLayout;
  second->addWidget(Label4);
  second->addStretch();
  second->addWidget(SpeedButton1);
  second->addWidget(SpeedButton2);
  second->addWidget(SpeedButton3);
  second->addWidget(SpeedButton4);
  second->addWidget(AutoRefreshCheckBox);
  l->addLayout(second);

  auto* body = new QHBoxLayout;
  body->addWidget(m_listPlace);
  body->addWidget(m_memoPlace, 1);
  l->addLayout(body, 1);
  l->addWidget(StatusBar);

  // Handlers run inside guarded because some can throw, as SpeedButton1Click does when the file
  // cannot be written, and an exception must not pass through Qt's event delivery.
  connect(ConnectBtn, &QToolButton::clicked, this, [this] { guarded([this] { ConnectBtnClick(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton2Click(); }); });
  connect(SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton3Click(); }); });
  connect(SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn5Click(); }); });
  setClientSize({350, 356});
}

TwebCaptorForm::~TwebCaptorForm() = default;

// Only watches the button: the event goes on to the base class in every case, so hovering and
// clicking work as usual.
bool TwebCaptorForm::eventFilter(QObject* o, QEvent* e) {
  if (o == ConnectBtn && e->type() == QEvent::MouseMove)
    guarded([this] { ConnectBtnMouseMove(); });
  return TForm::eventFilter(o, e);
}

// Made on first use: what the start read from the store; a reading that failed there left the
// rest undone.
void TwebCaptorForm::FormCreate() {
  // What the start kept belongs to the form held by webCaptorForm; another instance keeps its
  // constructor's values.
  if (!webCaptorForm.isMade() || webCaptorForm.get() != this)
    return;
  webCaptorForm.m_place.applyTo(*this);
  // Empty when the store had no such value; the box then stays checked as the constructor left it.
  if (webCaptorForm.m_refresh)
    AutoRefreshCheckBox->setChecked(*webCaptorForm.m_refresh);
  // After a failed reading m_firstRow stays -1, so the list is later made without a chosen row.
  if (webCaptorForm.m_readFailed)
    return;
  QueryType = 1;
  // If the list does not exist yet, noting the row is enough: makeQueryTypeListBox selects it.
  m_firstRow = 0;
  if (QueryTypeListBox.isMade()) {
    // Blocked so that the selection does not run QueryTypeListBoxClick; ShowQueryType is called
    // once below in either case.
    const bool blocked = QueryTypeListBox->blockSignals(true);
    QueryTypeListBox->setCurrentRow(m_firstRow);
    QueryTypeListBox->blockSignals(blocked);
  }
  ShowQueryType();
  StatusBar->setPanelText(0, QStringLiteral("Current DNS is :  ") + QString::fromStdString(DnsResolver->Host));
}

// get() is called for its effect of making the report. The list is made by the access on the next
// line, so both are in place when the window appears.
void TwebCaptorForm::FormShow() {
  CapturedMemo.get();
  QueryTypeListBox->setFocus();
}

QListWidget* TwebCaptorForm::makeQueryTypeListBox() {
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("QueryTypeListBox"));
  list->setToolTip(QStringLiteral("Select a query"));
  // The order matters: row + 1 is the position that QueryTypeOfPosition turns into a type number.
  // MX stands in row 14 and gives 15; an item inserted before it would make it ask for another
  // type.
  list->addItems({QStringLiteral("A"), QStringLiteral("NS"), QStringLiteral("MD"), QStringLiteral("MF"),
                  QStringLiteral("Name"), QStringLiteral("SOA"), QStringLiteral("MB"), QStringLiteral("MG"),
                  QStringLiteral("MR"), QStringLiteral("NULL"), QStringLiteral("WKS"), QStringLiteral("PTR"),
                  QStringLiteral("HINFO"), QStringLiteral("MINFO"), QStringLiteral("MX"), QStringLiteral("TXT"),
                  QStringLiteral("AXFR"), QStringLiteral("MAILB"), QStringLiteral("MAILA"), QStringLiteral("Star")});
  list->setFixedWidth(80);
  if (m_firstRow >= 0)
    list->setCurrentRow(m_firstRow); // before the handler is connected: no click
  connect(list, &QListWidget::currentRowChanged, this, [this] { guarded([this] { QueryTypeListBoxClick(); }); });
  takePlace(m_listPlace, list);
  return list;
}

QTextEdit* TwebCaptorForm::makeCapturedMemo() {
  auto* memo = new QTextEdit(this);
  memo->setObjectName(QStringLiteral("CapturedMemo"));
  memo->setReadOnly(true);
  memo->setAcceptRichText(false);
  // Each report line stays on one row however long its names are; the horizontal bar reaches the
  // rest.
  memo->setLineWrapMode(QTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setToolTip(QStringLiteral("The report"));
  QFont memoFont(QStringLiteral("MS Sans Serif"));
  memoFont.setPointSize(8);
  memo->setFont(memoFont);
  // SpeedButton1Click takes the font name and size of the saved file from the document's default
  // font, so it is set here as well as on the widget.
  memo->document()->setDefaultFont(memoFont);
  memo->setMinimumSize(250, 270);
  takePlace(m_memoPlace, memo);
  return memo;
}

void TwebCaptorForm::FormDestroy() { WritePlace(FramePos(), AutoRefreshCheckBox->Checked()); }

// Static, so that TwebCaptorOnUse::reset can store a place without a form.
void TwebCaptorForm::WritePlace(const QPoint& corner, bool autoRefresh) {
  TRegistry reg;
  reg.OpenKey(keys::Setup, true);
  reg.WriteInteger(QStringLiteral("CaptLeft"), corner.x());
  reg.WriteInteger(QStringLiteral("CaptTop"), corner.y());
  reg.WriteBool(QStringLiteral("CaptRef"), autoRefresh);
}

// Changes only the text being edited, not the history list. The repaint shows it at once instead
// of at the next pass of the event loop.
void TwebCaptorForm::takeStartedAddress(const QString& address) {
  if (IPCaptCheckBox->Checked())
    CaptBox->setEditText(address);
  CaptBox->repaint();
}

// m_made is set first, so it holds even if making the server window throws. It keeps reset() from
// writing the kept place when a form existed, as FormDestroy stores that form's own.
void TwebCaptorOnUse::afterMade() const {
  m_made = true;
  setDNSForm.get();
}

// m_read is set before the guarded part, so a reading that breaks off still counts and reset()
// writes back what it got.
void TwebCaptorOnUse::ReadStore() {
  forgetKept();
  m_read = true;
  guarded([this] {
    // Raised first and lowered only at the end, so an exception anywhere between leaves it true. A
    // missing key is no failure: the block is skipped and the flag is lowered.
    m_readFailed = true;
    TRegistry reg;
    if (reg.OpenKey(keys::Setup, false)) {
      m_place.read(reg, QStringLiteral("CaptLeft"), QStringLiteral("CaptTop"));
      if (reg.ValueExists(QStringLiteral("CaptRef")))
        m_refresh = reg.ReadBool(QStringLiteral("CaptRef"));
    }
    m_readFailed = false;
  });
}

// The address is captured by value because the call may run long after the caller's string is
// gone.
void TwebCaptorOnUse::NavigationStarted(const QString& address) {
  whenMade([address](TwebCaptorForm* form) { form->takeStartedAddress(address); });
}

void TwebCaptorOnUse::reset() {
  // The corner and box of a form made at start and never moved: the stored ones or its own.
  if (m_read && !m_made)
    guarded([this] {
      // Each coordinate falls back on its own: with 300 kept for the left and nothing for the top,
      // the corner written is 300, 133.
      TwebCaptorForm::WritePlace({m_place.left.value_or(kDefaultCorner.x()), m_place.top.value_or(kDefaultCorner.y())},
                                 m_refresh.value_or(true));
    });
  TFormOnUse::reset();
}

// ReadStore calls this first, so values of an earlier reading do not mix with the new ones.
void TwebCaptorOnUse::forgetKept() {
  m_read = false;
  m_made = false;
  m_readFailed = false;
  m_place.reset();
  m_refresh.reset();
}

// Must follow every change of QueryType, since the panel and the hint are not updated otherwise.
void TwebCaptorForm::ShowQueryType() {
  StatusBar->setPanelText(1, QStringLiteral("Selected query is : ") + QString::fromStdString(DNSTypeName(QueryType)));
  CaptBox->setToolTip(dnsreport::NameHint(QueryType));
}

// Row -1 means that nothing is selected, and the last type is kept. Rows count from 0 and
// positions from 1, so row 16 becomes position 17 and type 252.
void TwebCaptorForm::QueryTypeListBoxClick() {
  const int row = QueryTypeListBox->currentRow();
  if (row < 0)
    return;
  QueryType = dnsreport::QueryTypeOfPosition(row + 1);
  ShowQueryType();
}

// Uses its own cursor at the document's end, so the insertion does not depend on where the user
// has put the memo's cursor. The closing break is what ReportLines relies on.
void TwebCaptorForm::AddReportLine(const QString& line) {
  QTextCursor c(CapturedMemo->document());
  c.movePosition(QTextCursor::End);
  // Inserted as plain text: names from a reply are never read as markup.
  c.insertText(line + u'\n');
}

void TwebCaptorForm::ClearReport() { CapturedMemo->clear(); }

// "a", an empty line and "b" are stored with three breaks and split into four pieces; dropping the
// last gives the three lines back. An empty memo gives an empty list.
QStringList TwebCaptorForm::ReportLines() const {
  QStringList lines = CapturedMemo->toPlainText().split(u'\n');
  lines.removeLast(); // every line ends with a break: the text after the last one is empty
  return lines;
}

void TwebCaptorForm::ShowReport() {
  ClearReport();
  dnsreport::WriteReport(*DnsResolver, [this](const QString& line) { AddReportLine(line); });
}

void TwebCaptorForm::ConnectBtnClick() {
  // A click that arrives during the wait would otherwise clear and refill the question of the
  // query still running.
  if (Busy)
    return;
  Busy = true;
  {
    // Lowers Busy on every way out of the block, exceptions included; a flag left set would make
    // the button dead for good.
    struct Release {
      bool& busy;
      ~Release() { busy = false; }
    } release{Busy};

    if (AutoRefreshCheckBox->Checked())
      ClearReport();
    else
      AddReportLine(QString());
    // Read from the other window's controls at each lookup, so a server typed there counts even
    // before its OK is pressed. The slider holds seconds: 10 becomes 10000.
    DnsResolver->Host = setDNSForm->DNSEdit->currentText().toStdString();
    DnsResolver->ReceiveTimeout = setDNSForm->TimeOutEdit->value() * 1000;
    DnsResolver->ClearResults();
    StatusBar->setPanelText(0, QStringLiteral("DNS is :  ") + QString::fromStdString(DnsResolver->Host));
    // Marks the message as a query (QR off) of the standard kind (opcode 0) and asks the server to
    // resolve recursively (RD on).
    DnsResolver->Header.SetQR(false);
    DnsResolver->Header.SetOpCode(0);
    DnsResolver->Header.SetRD(true);
    // The header's count is set by hand and must match the single question added below.
    DnsResolver->Header.QdCount = 1;
    DnsResolver->Questions.Clear();
    TQuestionItem& question = DnsResolver->Questions.Add();
    QString name = CaptBox->currentText();
    if (name.isEmpty()) {
      ShowMessage(QStringLiteral("Please, enter in a domain name in order to send a query about. The default "
                                 "domain name will be: ") +
                  DefaultLookupDomain);
      name = DefaultLookupDomain;
    }
    question.QName = name.toStdString();
    question.QType = static_cast<uint16_t>(QueryType & 0xFFFF);
    // Class 1 is IN, the Internet class.
    question.QClass = 1;
    // Errors from the lookup and from writing the report end in the same message. The method then
    // goes on, so a name whose lookup failed enters the history too.
    try {
      DnsResolver->Resolve();
      ShowReport();
    } catch (...) {
      ShowMessage(QStringLiteral("WebCaptor failed to get the requested information while connectiing to "
                                 "DNServer. Check out the domain name and try again !"));
    }
  }
  // Names that differ only in case count as one entry, and the spelling listed first stays.
  const QString done = CaptBox->currentText();
  for (int i = 0; i < CaptBox->count(); ++i)
    if (CaptBox->itemText(i).compare(done, Qt::CaseInsensitive) == 0)
      return;
  // Adding to an empty box can change its text and raise signals, so they are blocked and the text
  // is set again afterwards.
  const bool blocked = CaptBox->blockSignals(true);
  CaptBox->addItem(done);
  CaptBox->setEditText(done);
  CaptBox->blockSignals(blocked);
}

// Qt shows a tool tip that looks like markup as rich text, so the typed name goes through
// PlainHint.
void TwebCaptorForm::ConnectBtnMouseMove() {
  const QString name = CaptBox->currentText();
  ConnectBtn->setToolTip(name.isEmpty() ? QStringLiteral("Enter a Domain name or IP address in the left field")
                                        : PlainHint(QStringLiteral("Resolve \"") + name + u'"'));
}

void TwebCaptorForm::SpeedButton1Click() {
  if (CapturedMemo->toPlainText().isEmpty())
    return;
  setShortDateFormat(QStringLiteral("mmmm dd yyyy"));
  // One reading of the clock serves both parts of the file name, so date and time cannot fall on
  // different sides of midnight. The time uses hyphens because Windows does not allow colons in
  // file names.
  const TDateTime now = Now();
  const QString fileName = reportFolder(QStringLiteral("Captures")) + DateToStr(now) + u' ' +
                           toQDateTime(now).toString(QStringLiteral("HH-mm-ss")) + QStringLiteral(".txt");
  const QByteArray rtf = dnsreport::CaptureRtf(ReportLines(), CapturedMemo->document()->defaultFont().family(),
                                               CapturedMemo->document()->defaultFont().pointSize());
  if (writeReportFile(fileName, rtf) != ReportWrite::Written)
    throw std::runtime_error(("Cannot create file " + fileName).toStdString());
}

void TwebCaptorForm::SpeedButton2Click() { ClearReport(); }

void TwebCaptorForm::SpeedButton3Click() { CaptBox->setItems({}); }

void TwebCaptorForm::SpeedButton4Click() { Close(); }

void TwebCaptorForm::BitBtn5Click() {
  // x + width is the first column right of the frame: at x 196 and width 360 the other window
  // starts at 556. QRect::right() would be one less.
  const QRect outer = FrameGeometry();
  setDNSForm->setFramePos({outer.x() + outer.width(), outer.y()});
  // During a lookup the window's own loop would run inside the wait's pump and hold the query
  // past its time-out: it is then shown modally without one, and the wait goes on.
  if (Busy)
    setDNSForm->ShowModalWithoutLoop();
  else
    setDNSForm->ShowModal();
}
