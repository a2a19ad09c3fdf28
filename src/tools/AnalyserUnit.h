#pragma once
// The URL analyser.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TAnalyserForm : public platform::TForm {
  Q_OBJECT
public:
  TAnalyserForm();
  platform::TComboBox* URLsComboBox = nullptr;
};

extern TAnalyserForm* AnalyserForm;
