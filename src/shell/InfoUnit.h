#pragma once
// The about box: the program's name and version, its web site and a contact address.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

class TURLLabel;

class TInfoForm : public platform::TForm {
  Q_OBJECT
public:
  TInfoForm();

  platform::TPageControl* PageControl1 = nullptr;
  QWidget* AboutTabSheet = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label4 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label7 = nullptr;
  TURLLabel* URLLabel1 = nullptr;
  TURLLabel* URLLabel2 = nullptr;
  QPushButton* BitBtn3 = nullptr;

  void BitBtn3Click();
  // Centred on the screen whenever it is shown.
  void Show() override;
};

// Made when first opened.
extern platform::TFormOnUse<TInfoForm> InfoForm;
