#include "meter/StatUnit.h"

TStatForm* StatForm = nullptr;

TStatForm::TStatForm() : TForm(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("StatForm"));
  setCaption(QStringLiteral("Apnea-meter"));
  resize(300, 200);
}
