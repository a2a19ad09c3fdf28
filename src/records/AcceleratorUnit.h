#pragma once
// The address accelerators editor.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

class QTreeWidgetItem;

class TAcceleratorForm : public platform::TForm {
  Q_OBJECT
public:
  TAcceleratorForm();

  platform::TListView* ListView1 = nullptr;
  QLineEdit* Prefix = nullptr;
  QLineEdit* Suffix = nullptr;
  QPushButton* BitBtn2 = nullptr; // Store
  QPushButton* BitBtn3 = nullptr; // Default
  QPushButton* BitBtn1 = nullptr; // Exit
  QList<QIcon> AcceleratorImageList;

  // Runs for each row whose selection changes, the row losing it first.
  void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn1Click();

protected:
  void FormShow() override;
};

// Made when first opened.
extern platform::TFormOnUse<TAcceleratorForm> AcceleratorForm;
