// Forms measure themselves when first shown, and a hidden page control lays out no page.
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {

void settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

// A form with one label in a layout.
struct LabelForm {
  TForm form;
  QLabel* label = new QLabel(QStringLiteral("Short"), &form);
  LabelForm() { (new QVBoxLayout(&form))->addWidget(label); }
};

TEST(ClientSize, AHiddenFormIsMeasuredWithWhatItHoldsWhenFirstShown) {
  LabelForm f;
  f.form.setClientSize({60, 30});
  // Changed after the size was asked for, before the form opens: the label is still whole.
  f.label->setText(QStringLiteral("A much longer text than the form was designed for"));
  QFont big = f.label->font();
  big.setPixelSize(24);
  f.label->setFont(big);
  f.form.show();
  settle();
  EXPECT_GE(f.label->width(), f.label->sizeHint().width());
  EXPECT_GE(f.label->height(), f.label->sizeHint().height());
  EXPECT_EQ(f.form.minimumSize(), f.form.maximumSize()); // fixed, as designed forms are
  EXPECT_EQ(f.form.size(), f.form.minimumSize());
  EXPECT_GT(f.form.width(), 60);
}

TEST(ClientSize, ADesignBiggerThanTheControlsIsKeptShownOrNot) {
  for (bool shownFirst : {false, true}) {
    SCOPED_TRACE(shownFirst);
    LabelForm f;
    if (shownFirst) {
      f.form.show();
      settle();
    }
    f.form.setClientSize({320, 200});
    if (!shownFirst) {
      f.form.show();
      settle();
    }
    // A shown form takes it at once; a hidden one when it opens.
    EXPECT_EQ(f.form.size(), QSize(320, 200));
    EXPECT_EQ(f.form.minimumSize(), QSize(320, 200));
    EXPECT_EQ(f.form.maximumSize(), QSize(320, 200));
    // Shown again later: measured once, not again.
    f.form.hide();
    f.label->setText(QStringLiteral("Another text, longer than the first one"));
    f.form.show();
    settle();
    EXPECT_EQ(f.form.size(), QSize(320, 200));
  }
}

TEST(PageControl, AHiddenControlLaysOutNoPageUntilItIsShown) {
  TForm form;
  auto* layout = new QVBoxLayout(&form);
  auto* pages = new TPageControl(&form);
  layout->addWidget(pages);
  QWidget* pageWidgets[2] = {new QWidget, new QWidget};
  QCheckBox* boxes[2] = {};
  for (int i = 0; i < 2; ++i) {
    auto* l = new QVBoxLayout(pageWidgets[i]);
    boxes[i] = new QCheckBox(QStringLiteral("Check box on page %1").arg(i + 1), pageWidgets[i]);
    l->addWidget(boxes[i]);
  }
  const QRect unplaced = boxes[0]->geometry();
  EXPECT_EQ(pages->addTab(pageWidgets[0], QStringLiteral("One")), 0);
  EXPECT_EQ(pages->addTab(pageWidgets[1], QIcon(), QStringLiteral("Two")), 1);
  settle();
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(boxes[0]->geometry(), unplaced);
  for (QWidget* p : pageWidgets)
    EXPECT_TRUE(p->layout()->isEnabled());

  form.show();
  settle();
  EXPECT_TRUE(boxes[0]->isVisible());
  EXPECT_NE(boxes[0]->geometry(), unplaced);
  EXPECT_GE(boxes[0]->width(), boxes[0]->sizeHint().width());
  // The other page is laid out when it is turned to.
  pages->setCurrentIndex(1);
  settle();
  EXPECT_TRUE(boxes[1]->isVisible());
  EXPECT_GE(boxes[1]->width(), boxes[1]->sizeHint().width());
  EXPECT_EQ(pages->tabText(1), "Two");
}

} // namespace
