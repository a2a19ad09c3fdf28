#include "records/EnginesUnit.h"

TEnginesForm* EnginesForm = nullptr;

TEnginesForm::TEnginesForm() : TForm(nullptr, Qt::Dialog) {
  setObjectName(QStringLiteral("EnginesForm"));
  setCaption(QStringLiteral("Search engines"));
  resize(400, 260);
}
