#pragma once
// The about box.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TInfoForm : public platform::TForm {
  Q_OBJECT
public:
  TInfoForm();
  platform::TPageControl* PageControl1 = nullptr;
};

extern TInfoForm* InfoForm;
