#pragma once
// The search engines editor.
#include "platform/Forms.h"

class TEnginesForm : public platform::TForm {
  Q_OBJECT
public:
  TEnginesForm();
};

extern TEnginesForm* EnginesForm;
