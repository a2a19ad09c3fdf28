#include "shell/InfoUnit.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace platform;

TInfoForm* InfoForm = nullptr;

TInfoForm::TInfoForm() : TForm(nullptr, Qt::Dialog) {
  setObjectName(QStringLiteral("InfoForm"));
  setCaption(QStringLiteral("About Tarvolini"));
  resize(360, 260);
  auto* l = new QVBoxLayout(this);
  PageControl1 = new TPageControl(this);
  auto* page = new QLabel(QStringLiteral("Tarvolini 1.0"));
  page->setAlignment(Qt::AlignCenter);
  PageControl1->addTab(page, QStringLiteral("Tarvolini"));
  l->addWidget(PageControl1);
}
