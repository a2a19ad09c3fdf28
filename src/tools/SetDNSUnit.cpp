/*
 * Keeps the DNS server and time-out for the lookup window and hands them to its resolver.
 * ReadStore collects the stored servers at start; once the form is made, FormCreate lists them in
 * order, picks the last and passes it to ApplyServer, the same path the OK button takes. DNSEdit
 * and TimeOutEdit are themselves the current setting, since each lookup reads them directly. The
 * two windows depend on each other, so the lookup window is made first.
 */
#include "tools/SetDNSUnit.h"

#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/TextCompare.h"
#include "shell/MAIN.h"
#include "tools/ResolverUnit.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

using namespace platform;

TsetDNSOnUse setDNSForm;

QString TsetDNSForm::DefaultServer = QStringLiteral("1.1.1.1");

TsetDNSForm::TsetDNSForm()
    : TForm(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("setDNSForm"));
  setCaption(QStringLiteral("D.N.Server setting"));
  setFramePos({440, 121});

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setMinimumSize(174, 136); // the design's client area less the margins
  outer->addWidget(Bevel1);

  auto* l = new QVBoxLayout(Bevel1);
  l->setContentsMargins(8, 6, 8, 6);
  l->setSpacing(4);

  Label2 = new QLabel(QStringLiteral("IP Address :"), Bevel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  l->addWidget(Label2);

  auto* fieldRow = new QHBoxLayout;
  DNSEdit = new TComboBox(Bevel1);
  DNSEdit->setObjectName(QStringLiteral("DNSEdit"));
  DNSEdit->setEditable(true);
  DNSEdit->setAutoComplete(true);
  DNSEdit->setMinimumContentsLength(15);
  // Stays the server when the store lists none.
  DNSEdit->setEditText(DefaultServer);
  SpeedButton1 = new QToolButton(Bevel1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setIcon(styleIcon(QStyle::SP_TrashIcon));
  SpeedButton1->setAutoRaise(true);
  fieldRow->addWidget(DNSEdit, 1);
  fieldRow->addWidget(SpeedButton1);
  l->addLayout(fieldRow);

  Label1 = new QLabel(Bevel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  l->addWidget(Label1);

  TimeOutEdit = new QSlider(Qt::Horizontal, Bevel1);
  TimeOutEdit->setObjectName(QStringLiteral("TimeOutEdit"));
  // Seconds; the range keeps every time-out taken from the slider between 2000 and 35000
  // milliseconds.
  TimeOutEdit->setRange(2, 35);
  TimeOutEdit->setSingleStep(1);
  TimeOutEdit->setPageStep(1);
  TimeOutEdit->setTickInterval(1);
  TimeOutEdit->setTickPosition(QSlider::TicksBelow);
  TimeOutEdit->setValue(10);
  l->addWidget(TimeOutEdit);

  auto* buttons = new QHBoxLayout;
  defaultDNSBtn = new QPushButton(QStringLiteral("Default"), Bevel1);
  defaultDNSBtn->setObjectName(QStringLiteral("defaultDNSBtn"));
  defaultDNSBtn->setIcon(styleIcon(QStyle::SP_BrowserReload));
  setTextColour(defaultDNSBtn, Qt::red);
  defaultDNSBtn->setAutoDefault(false);
  OKBtn = new QPushButton(styleIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), Bevel1);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  buttons->addWidget(defaultDNSBtn);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  l->addStretch();
  l->addLayout(buttons);

  // Called by hand because the slider's signal is connected only below; the label would otherwise
  // stay empty until the slider moves.
  TimeOutEditChange();

  connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKBtnClick(); }); });
  connect(defaultDNSBtn, &QPushButton::clicked, this, [this] { guarded([this] { defaultDNSBtnClick(); }); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
  connect(TimeOutEdit, &QSlider::valueChanged, this, [this] { guarded([this] { TimeOutEditChange(); }); });
  setClientSize({182, 144});
}

namespace {
// Empty when offline or when the main window or its watcher does not exist; ApplyServer then
// leaves the caption as it is.
std::optional<QString> onlineLocalIP() {
  if (MainForm && MainForm->IPWatcher && MainForm->IPWatcher->IsOnline())
    return MainForm->IPWatcher->LocalIP();
  return std::nullopt;
}
} // namespace

// Made on first use: the servers the start read, then the start's OK as it was then.
void TsetDNSForm::FormCreate() {
  if (!setDNSForm.isMade() || setDNSForm.get() != this)
    return;
  // Servers read before a failure are still listed, but none of them is then selected or applied.
  for (const QString& server : setDNSForm.m_servers)
    AddSorted(server);
  if (setDNSForm.m_readFailed)
    return;
  // The last entry is the highest in CompareListText's order, not the one used last.
  if (DNSEdit->count() > 0)
    DNSEdit->setCurrentIndex(DNSEdit->count() - 1);
  ApplyServer(setDNSForm.m_localIP);
}

// ApplyServer passes the server on only to a lookup window that is already made, so that window
// has to come first.
void TsetDNSOnUse::beforeMade() const { webCaptorForm.get(); }

void TsetDNSOnUse::ReadStore() {
  forgetKept();
  guarded([this] {
    // Stays true if anything below throws, which FormCreate checks before it applies a server.
    m_readFailed = true;
    TRegistry reg;
    if (reg.OpenKey(keys::WC, false)) {
      const QStringList names = reg.GetValueNames();
      // A value that is not text stops the loading with the store's error; what was read stays.
      for (const QString& name : names)
        m_servers << reg.ReadString(name);
    }
    m_readFailed = false;
    // Taken now, so that the caption set later by FormCreate shows the address as it was at start.
    m_localIP = onlineLocalIP();
  });
}

void TsetDNSOnUse::forgetKept() {
  m_servers.clear();
  m_readFailed = false;
  m_localIP.reset();
}

// Walks past entries that sort before or equal to the new one, so "b" goes to index 1 between "a"
// and "c", and an equal entry lands after the existing one.
void TsetDNSForm::AddSorted(const QString& server) {
  int at = 0;
  while (at < DNSEdit->count() && CompareListText(DNSEdit->itemText(at), server) <= 0)
    ++at;
  // The first entry of an empty list would otherwise become the field's text.
  const QString text = DNSEdit->currentText();
  const bool blocked = DNSEdit->blockSignals(true);
  DNSEdit->insertItem(at, server);
  DNSEdit->setEditText(text);
  DNSEdit->blockSignals(blocked);
}

// Asks for the local address anew, where FormCreate uses the one kept from the start.
void TsetDNSForm::OKBtnClick() { ApplyServer(onlineLocalIP()); }

void TsetDNSForm::ApplyServer(const std::optional<QString>& localIP) {
  // An empty field takes the default server and also its time-out of 30 seconds, so both are read
  // only after this.
  if (DNSEdit->currentText().isEmpty())
    defaultDNSBtnClick();
  const QString server = DNSEdit->currentText();
  // Tested with isMade() because a plain access would make the lookup window.
  if (webCaptorForm.isMade()) {
    TIdDNSResolver* resolver = webCaptorForm->DnsResolver;
    resolver->Host = server.toStdString();
    resolver->ReceiveTimeout = TimeOutEdit->value() * 1000;
    resolver->ClearResults();
    if (localIP)
      webCaptorForm->setCaption(QStringLiteral("Duz Uzezur (Local IP is : ") + *localIP + QStringLiteral(")"));
    webCaptorForm->StatusBar->setPanelText(0, QStringLiteral("DNS = ") +
                                                  QString::fromStdString(resolver->Host));
  }
  // Compared without regard to case, so choosing a listed server again adds no second entry.
  bool listed = false;
  for (int i = 0; i < DNSEdit->count() && !listed; ++i)
    listed = DNSEdit->itemText(i).compare(server, Qt::CaseInsensitive) == 0;
  if (!listed)
    AddSorted(server);
  // FormCreate also comes through here while no modal showing is under way, and then there is
  // nothing to end.
  if (isShowingModal())
    setModalResult(mrOk);
}

// Moving the slider raises its signal, which renews the label through TimeOutEditChange; the
// form's first value is 10, not 30.
void TsetDNSForm::defaultDNSBtnClick() {
  DNSEdit->setEditText(DefaultServer);
  TimeOutEdit->setValue(30);
}

void TsetDNSForm::TimeOutEditChange() {
  Label1->setText(QStringLiteral("Time out : ") + QString::number(TimeOutEdit->value() * 1000) +
                  QStringLiteral(" msec"));
}

void TsetDNSForm::SpeedButton1Click() { DNSEdit->setItems({}); }
