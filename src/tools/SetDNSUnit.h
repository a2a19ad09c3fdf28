#pragma once
// The DNS server setting window: the server and the time-out the lookup window queries with.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QToolButton>
#include <optional>

class TsetDNSForm : public platform::TForm {
  Q_OBJECT
public:
  TsetDNSForm();

  QPushButton* OKBtn = nullptr;
  QFrame* Bevel1 = nullptr;
  QPushButton* defaultDNSBtn = nullptr;
  QLabel* Label1 = nullptr;
  platform::TComboBox* DNSEdit = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLabel* Label2 = nullptr;
  QSlider* TimeOutEdit = nullptr;

  // The server used when none is stored or the field is left empty. Tests point it at the
  // loopback address so no query leaves the machine.
  static QString DefaultServer;

  void OKBtnClick();
  void defaultDNSBtnClick();
  void TimeOutEditChange();
  void SpeedButton1Click();

protected:
  void FormCreate() override;

private:
  // Puts a server into the list at its sorted place; the field's text stays.
  void AddSorted(const QString& server);
  // OK's work; the lookup window's caption names `localIP` when there is one.
  void ApplyServer(const std::optional<QString>& localIP);
};

// Made with the lookup window, right after it. The stored servers are still read at start, and
// what the start's OK would have written into the lookup window is taken when made.
class TsetDNSOnUse : public platform::TFormOnUse<TsetDNSForm> {
public:
  // At start, after the lookup window's: an error ends the reading and is shown; what was read
  // before it is kept.
  void ReadStore();

private:
  friend class TsetDNSForm;
  // Makes the lookup window first, as the start did (it makes this one after it).
  void beforeMade() const override;
  void forgetKept() override;
  QStringList m_servers; // as read
  bool m_readFailed = false;
  std::optional<QString> m_localIP; // on line at start
};

extern TsetDNSOnUse setDNSForm;
