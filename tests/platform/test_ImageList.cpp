// Icons made when first used answer exactly as the icons they stand for, before and after.
#include "platform/Controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyle>

using namespace platform;

namespace {

const QList<QSize> kSizes{{8, 8}, {12, 12}, {16, 16}, {22, 22}, {32, 32}, {16, 24}, {40, 10}, {0, 0}};
const QIcon::Mode kModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
const QIcon::State kStates[] = {QIcon::Off, QIcon::On};

// Sizes first (while the icon may still be unmade), then pictures, then sizes again.
void expectSameIcon(const QIcon& lazy, const QIcon& real) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const QSize& size : kSizes)
      for (QIcon::Mode mode : kModes)
        for (QIcon::State state : kStates)
          EXPECT_EQ(lazy.actualSize(size, mode, state), real.actualSize(size, mode, state))
              << "pass " << pass << " size " << size.width() << 'x' << size.height() << " mode " << mode;
    if (pass == 0) {
      for (const QSize& size : kSizes)
        for (QIcon::Mode mode : kModes)
          EXPECT_EQ(lazy.pixmap(size, mode).toImage(), real.pixmap(size, mode).toImage())
              << "size " << size.width() << 'x' << size.height() << " mode " << mode;
    }
  }
  EXPECT_EQ(lazy.availableSizes(), real.availableSizes());
  EXPECT_FALSE(lazy.isNull());
}

} // namespace

TEST(ImageList, DrawnIconsAnswerAsTheirPictures) {
  int drawn = 0;
  for (int i = 0; i < TImageList::count(); ++i) {
    const QIcon icon = TImageList::icon(i);
    if (!icon.name().isEmpty())
      continue; // the theme has this one
    ++drawn;
    SCOPED_TRACE(i);
    expectSameIcon(icon, QIcon(TImageList::drawnPicture(i)));
  }
  if (drawn == 0)
    GTEST_SKIP() << "the icon theme here has every icon";
}

TEST(ImageList, StyleIconsAnswerAsTheStyles) {
  for (QStyle::StandardPixmap which :
       {QStyle::SP_ArrowRight, QStyle::SP_BrowserReload, QStyle::SP_ComputerIcon, QStyle::SP_DialogOkButton,
        QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
        QStyle::SP_MessageBoxWarning}) {
    SCOPED_TRACE(int(which));
    expectSameIcon(styleIcon(which), QApplication::style()->standardIcon(which));
  }
}
