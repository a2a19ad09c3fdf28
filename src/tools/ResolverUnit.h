#pragma once
// The DNS lookup window.
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QLabel>

class TwebCaptorForm : public platform::TForm {
  Q_OBJECT
public:
  TwebCaptorForm();
  platform::TCheckBox* IPCaptCheckBox = nullptr;
  platform::TComboBox* CaptBox = nullptr;
};

extern TwebCaptorForm* webCaptorForm;
