// The about box: its layout, the Help menu command that shows it and its OK button.
#include "support/AppFixture.h"
#include "platform/Shell.h"
#include "shell/URLLabel.h"

#include <QTest>
#include <QTimer>

using namespace platform;
using testsupport::AppFixture;

// Tests the about box through the live InfoForm: one test reads its fixed look, the other runs the
// Help command twice and works the box from inside. SetUp makes the forms first and then replaces
// the shell's open call with a recorder that reports success, so a click on a link label starts no
// real program. TearDown removes the hooks before the base fixture cleans up, because the recorder
// holds a pointer to this fixture.
class AboutBox : public AppFixture {
protected:
  void SetUp() override {
    createForms();
    ShellHooks hooks;
    hooks.open = [this](const QString& t) {
      opened.push_back(t);
      return true;
    };
    setShellHooks(hooks);
  }
  void TearDown() override {
    setShellHooks({});
    AppFixture::TearDown();
  }
  std::vector<QString> opened;
};

TEST_F(AboutBox, LooksAsDescribed) {
  EXPECT_EQ(InfoForm->Caption(), "Info...");
  EXPECT_EQ(InfoForm->size(), QSize(385, 219));
  // With equal minimum and maximum sizes the box cannot be resized.
  EXPECT_EQ(InfoForm->minimumSize(), InfoForm->maximumSize()) << "fixed border";
  const Qt::WindowFlags f = InfoForm->windowFlags();
  EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(f.testFlag(Qt::WindowMinMaxButtonsHint));
  EXPECT_EQ(InfoForm->PageControl1->count(), 1);
  EXPECT_EQ(InfoForm->PageControl1->tabText(0), "About");
  EXPECT_EQ(InfoForm->PageControl1->style(), TPageControl::Style::FlatButtons);
  EXPECT_EQ(InfoForm->Label1->text(), "Tarvolini");
  EXPECT_EQ(InfoForm->Label4->text(), "Version 1.0");
  EXPECT_TRUE(InfoForm->Label7->text().endsWith("Please visit website for info and update:"));
  EXPECT_EQ(InfoForm->BitBtn3->text(), "OK");
  EXPECT_EQ(InfoForm->BitBtn3->geometry(), QRect(161, 192, 64, 25));
  EXPECT_EQ(InfoForm->URLLabel1->URLType, TURLType::utHTTP);
  EXPECT_EQ(InfoForm->URLLabel2->URLType, TURLType::utMailTo);
  EXPECT_FALSE(InfoForm->URLLabel2->Caption().startsWith("mailto:", Qt::CaseInsensitive));
  EXPECT_EQ(InfoForm->URLLabel1->pos(), QPoint(159, 72));
  EXPECT_EQ(InfoForm->URLLabel2->pos(), QPoint(206, 92));
}

TEST_F(AboutBox, HelpAboutShowsItModallyAndOkClosesItForTheNextTime) {
  // The second round shows that the box works again after OK has hidden it. The opened list is not
  // cleared in between, so both rounds add to it.
  for (int round = 0; round < 2; ++round) {
    bool wasModal = false;
    int page = -1;
    QFont boxFont, titleFont, tabFont;
    // Execute returns only once the box is closed, so the inspection and the clicks are queued
    // beforehand and run inside the box's own event loop.
    QTimer::singleShot(50, [&] {
      wasModal = InfoForm->isShowingModal() && InfoForm->isVisible();
      page = InfoForm->PageControl1->ActivePageIndex();
      boxFont = InfoForm->BitBtn3->font();
      titleFont = InfoForm->Label1->font();
      tabFont = InfoForm->PageControl1->tabBar()->font();
      // The labels open their addresses while the box is up.
      QTest::mouseClick(InfoForm->URLLabel2, Qt::LeftButton);
      QTest::mouseClick(InfoForm->BitBtn3, Qt::LeftButton);
    });
    ASSERT_TRUE(Execute(MainForm->HelpAbout1));
    EXPECT_TRUE(wasModal) << round;
    EXPECT_EQ(page, 0);
    // The box shows its own font, also where it has to be measured (the tabs).
    for (const QFont& font : {boxFont, titleFont, tabFont})
      EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(tabFont.pixelSize(), 11);
    EXPECT_TRUE(boxFont.bold());
    EXPECT_EQ(titleFont.pixelSize(), 16);
    EXPECT_TRUE(titleFont.bold());
    EXPECT_EQ(InfoForm->ModalResult(), 1);
    EXPECT_FALSE(InfoForm->isVisible()) << "hidden, not freed";
  }
  // The label shows the bare address and the click puts "mailto:" in front, once for each of the
  // two rounds.
  EXPECT_EQ(opened, (std::vector<QString>{"mailto:" + InfoForm->URLLabel2->Caption(),
                                          "mailto:" + InfoForm->URLLabel2->Caption()}));
  EXPECT_TRUE(messages.shown.empty());
}
