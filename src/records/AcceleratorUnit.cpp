#include "records/AcceleratorUnit.h"

TAcceleratorForm* AcceleratorForm = nullptr;

TAcceleratorForm::TAcceleratorForm() : TForm(nullptr, Qt::Dialog) {
  setObjectName(QStringLiteral("AcceleratorForm"));
  setCaption(QStringLiteral("Accelerators"));
  resize(360, 240);
}
