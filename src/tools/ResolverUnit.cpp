#include "tools/ResolverUnit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace platform;

TwebCaptorForm* webCaptorForm = nullptr;

TwebCaptorForm::TwebCaptorForm() : TForm(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("webCaptorForm"));
  setCaption(QStringLiteral("Duz Uzezur"));
  resize(480, 360);
  auto* l = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  CaptBox = new TComboBox(this);
  CaptBox->setObjectName(QStringLiteral("CaptBox"));
  CaptBox->setEditable(true);
  CaptBox->setAutoComplete(false);
  IPCaptCheckBox = new TCheckBox(QStringLiteral("Enabled"), this);
  IPCaptCheckBox->setChecked(true);
  IPCaptCheckBox->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  row->addWidget(CaptBox, 1);
  row->addWidget(IPCaptCheckBox);
  l->addLayout(row);
  l->addStretch();
}
