#pragma once
// The DNS server setting window.
#include "platform/Forms.h"

class TsetDNSForm : public platform::TForm {
  Q_OBJECT
public:
  TsetDNSForm();
};

extern TsetDNSForm* setDNSForm;
