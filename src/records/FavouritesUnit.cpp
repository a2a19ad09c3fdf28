#include "records/FavouritesUnit.h"

#include <QVBoxLayout>

using namespace platform;

TFavouritesForm* FavouritesForm = nullptr;

TFavouritesForm::TFavouritesForm() : TForm(nullptr, Qt::Dialog) {
  setObjectName(QStringLiteral("FavouritesForm"));
  setCaption(QStringLiteral("Favorites organizer"));
  resize(520, 340);
  auto* l = new QVBoxLayout(this);
  FavouritesListView = new TListView(this);
  FavouritesListView->setObjectName(QStringLiteral("FavouritesListView"));
  FavouritesListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("URL"), QStringLiteral("Last visit"),
                                       QStringLiteral("Visits")});
  FavouritesListView->setGridLines(true);
  // The box starts unticked while the list shows its grid; the first activation aligns them.
  FavGrid = new TCheckBox(QStringLiteral("Show grid"), this);
  FavGrid->setChecked(false);
  FavGrid->OnClick = [this] { FavGridClick(); };
  l->addWidget(FavouritesListView, 1);
  l->addWidget(FavGrid);
}

void TFavouritesForm::FavGridClick() { FavouritesListView->setGridLines(FavGrid->Checked()); }
