#include "tools/SetDNSUnit.h"

TsetDNSForm* setDNSForm = nullptr;

TsetDNSForm::TsetDNSForm() : TForm(nullptr, Qt::Dialog) {
  setObjectName(QStringLiteral("setDNSForm"));
  setCaption(QStringLiteral("DNS server"));
  resize(300, 160);
}
