#pragma once
// The DNS lookup window: one query at a time to the server of the setting window, the answer
// shown as a report of labelled lines that can be saved as a capture file.
#include "dns/IdDNSResolver.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QByteArray>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

// The report and capture logic, apart from the window so it can be tested on its own.
namespace dnsreport {

// The question type of the query type list's item at `position` (1 to 20).
int QueryTypeOfPosition(int position);
// The name field's hint for a query type.
QString NameHint(int queryType);
// The report of the resolver's answer, authority and additional lists, one call per line.
void WriteReport(const TIdDNSResolver& resolver, const std::function<void(const QString&)>& addLine);
// The report as a Rich Text Format document, one paragraph per line in the given font. Text
// that would read as control words or groups (backslash, braces) and every character outside
// printable ASCII is escaped, so no report text can change the document's format.
QByteArray CaptureRtf(const QStringList& lines, const QString& fontName, int pointSize);

} // namespace dnsreport

class TwebCaptorForm : public platform::TForm {
  Q_OBJECT
public:
  TwebCaptorForm();
  ~TwebCaptorForm() override;

  platform::TMadeOnUse<QListWidget> QueryTypeListBox{[this] { return makeQueryTypeListBox(); }};
  TIdDNSResolver* DnsResolver = nullptr;
  platform::TMadeOnUse<QTextEdit> CapturedMemo{[this] { return makeCapturedMemo(); }};
  platform::TCheckBox* IPCaptCheckBox = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QLabel* Label4 = nullptr;
  QToolButton* ConnectBtn = nullptr;
  platform::TCheckBox* AutoRefreshCheckBox = nullptr;
  platform::TStatusBar* StatusBar = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  platform::TComboBox* CaptBox = nullptr;

  // The host name queried when the name field is empty.
  static const QString DefaultLookupDomain;

  void QueryTypeListBoxClick();
  void ConnectBtnClick();
  void ConnectBtnMouseMove();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void BitBtn5Click();

  // The report's lines (each written line, empty ones included).
  QStringList ReportLines() const;
  bool isBusy() const { return Busy; }
  // A navigation starting: its address becomes the name field's text while capture is on.
  void takeStartedAddress(const QString& address);
  int queryType() const { return QueryType; }

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormDestroy() override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void ShowQueryType();
  void ShowReport();
  void AddReportLine(const QString& line);
  void ClearReport();
  QListWidget* makeQueryTypeListBox();
  QTextEdit* makeCapturedMemo();
  static void WritePlace(const QPoint& corner, bool autoRefresh);
  friend class TwebCaptorOnUse;

  // Hold the list's and the report's rooms until they are made.
  QWidget* m_listPlace = nullptr;
  QWidget* m_memoPlace = nullptr;
  int m_firstRow = -1; // the row the list is given when made, until then its current row

  std::unique_ptr<TIdDNSResolver> m_resolver;
  bool Busy = false;
  int QueryType = 1;
};

// The lookup window is made when first used, and its server window with it, in the start's
// order. Its stored place is still read at start; the navigations before it is made are kept in
// order and it takes both when made. A run that never makes it writes back what it read.
class TwebCaptorOnUse : public platform::TFormOnUse<TwebCaptorForm> {
public:
  // At start, in the forms' order: an error ends the reading and is shown; what was read
  // before it is kept.
  void ReadStore();
  // Goes straight to the form once made.
  void NavigationStarted(const QString& address);
  // The end of the run: the place is written as the form's end would have, then the form and
  // what was kept for it go.
  void reset();

private:
  friend class TwebCaptorForm;
  // Makes the server window right after, as the start did.
  void afterMade() const override;
  void forgetKept() override;
  bool m_read = false;          // ReadStore ran this run
  mutable bool m_made = false;  // made this run
  bool m_readFailed = false;
  platform::TKeptPlace m_place;
  std::optional<bool> m_refresh;
};

extern TwebCaptorOnUse webCaptorForm;
