#pragma once
// The search engines editor.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

class QTreeWidgetItem;

class TEnginesForm : public platform::TForm {
  Q_OBJECT
public:
  TEnginesForm();

  platform::TListView* ListView1 = nullptr;
  QLineEdit* DescriptEdit = nullptr;
  QLineEdit* URLEdit = nullptr;
  QPushButton* BitBtn2 = nullptr; // Save
  QPushButton* BitBtn4 = nullptr; // add
  QPushButton* BitBtn5 = nullptr; // remove
  QList<QIcon> EngineImageList;

  // Runs for each row whose selection changes, the row losing it first.
  void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
  void BitBtn4Click();
  void BitBtn2Click();
  void BitBtn5Click();
  void BitBtn5MouseMove();
  void BitBtn2MouseMove();

protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend void LoadEngines();
  bool m_loading = false;
};

// Rebuilds the editor's list from the store.
void LoadEngines();

// Made when first opened.
extern platform::TFormOnUse<TEnginesForm> EnginesForm;
