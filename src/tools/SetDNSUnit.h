#pragma once
// The DNS server setting window: the server and the time-out the lookup window queries with.
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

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
};

extern TsetDNSForm* setDNSForm;
