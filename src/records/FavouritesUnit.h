#pragma once
// The favourites organizer.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TFavouritesForm : public platform::TForm {
  Q_OBJECT
public:
  TFavouritesForm();
  platform::TListView* FavouritesListView = nullptr;
  platform::TCheckBox* FavGrid = nullptr;
  void FavGridClick();
};

extern TFavouritesForm* FavouritesForm;
