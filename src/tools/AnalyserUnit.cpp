#include "tools/AnalyserUnit.h"

#include <QVBoxLayout>

using namespace platform;

TAnalyserForm* AnalyserForm = nullptr;

TAnalyserForm::TAnalyserForm() : TForm(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("AnalyserForm"));
  setCaption(QStringLiteral("URL Analyzer"));
  resize(420, 300);
  auto* l = new QVBoxLayout(this);
  URLsComboBox = new TComboBox(this);
  URLsComboBox->setObjectName(QStringLiteral("URLsComboBox"));
  URLsComboBox->setEditable(true);
  URLsComboBox->setAutoComplete(true);
  URLsComboBox->setToolTip(QStringLiteral("Enter in the URL to parse"));
  l->addWidget(URLsComboBox);
  l->addStretch();
}
