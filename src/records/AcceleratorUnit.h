#pragma once
// The address accelerators editor.
#include "platform/Forms.h"

class TAcceleratorForm : public platform::TForm {
  Q_OBJECT
public:
  TAcceleratorForm();
};

extern TAcceleratorForm* AcceleratorForm;
