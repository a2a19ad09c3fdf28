#pragma once
// The connection meter.
#include "platform/Forms.h"

class TStatForm : public platform::TForm {
  Q_OBJECT
public:
  TStatForm();
};

extern TStatForm* StatForm;
