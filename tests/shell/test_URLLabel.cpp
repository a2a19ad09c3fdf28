// The hyperlink label: the address a click opens, the colours under the pointer, the cursor.
#include "platform/Shell.h"
#include "shell/URLLabel.h"

#include <QApplication>
#include <QBitmap>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using platform::ShellHooks;

TEST(URLLabelAddress, PrefixIsAddedOnlyWhenTheCaptionLacksItAnywhere) {
  struct Case {
    const char* caption;
    TURLType type;
    const char* address;
  };
  const Case cases[] = {
      {"www.kembrak.example", TURLType::utHTTP, "http://www.kembrak.example"},
      {"HTTP://WWW.KEMBRAK.EXAMPLE", TURLType::utHTTP, "HTTP://WWW.KEMBRAK.EXAMPLE"},
      {"see http://kembrak.example", TURLType::utHTTP, "see http://kembrak.example"},
      {"files.kembrak.example", TURLType::utFTP, "ftp://files.kembrak.example"},
      {"Ftp://files.kembrak.example", TURLType::utFTP, "Ftp://files.kembrak.example"},
      {"someone@kembrak.example", TURLType::utMailTo, "mailto:someone@kembrak.example"},
      {"MAILTO:someone@kembrak.example", TURLType::utMailTo, "MAILTO:someone@kembrak.example"},
      // Another scheme is no prefix of this type.
      {"http://kembrak.example", TURLType::utFTP, "ftp://http://kembrak.example"},
      {"", TURLType::utHTTP, "http://"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(urlLabelAddress(QString::fromLatin1(c.caption), c.type), QString::fromLatin1(c.address)) << c.caption;
}

class URLLabelTest : public ::testing::Test {
protected:
  void SetUp() override {
    ShellHooks hooks;
    // Stands in for the system's opener, so a click starts no program and its address is only
    // recorded in opened.
    hooks.open = [this](const QString& t) {
      opened.push_back(t);
      return false; // the result is not examined
    };
    platform::setShellHooks(hooks);
  }
  // The hook captures this fixture, so it has to be removed before the fixture is destroyed; a
  // later call would otherwise use a dead object.
  void TearDown() override { platform::setShellHooks({}); }
  std::vector<QString> opened;
};

TEST_F(URLLabelTest, DefaultsAndOwnUnderlinedFont) {
  QWidget parent;
  // Bold and 30 points differ from the usual application font, so an inherited font would be
  // noticed in the checks below.
  QFont big(QStringLiteral("Serif"));
  big.setBold(true);
  big.setPointSize(30);
  parent.setFont(big);
  TURLLabel label(&parent);
  EXPECT_EQ(label.URLType, TURLType::utHTTP);
  EXPECT_FALSE(label.Caption().isEmpty());
  EXPECT_TRUE(label.font().underline());
  EXPECT_FALSE(label.font().bold()) << "the parent's font does not reach it";
  EXPECT_EQ(label.font().pointSizeF(), QApplication::font().pointSizeF());
  // As plain text, a caption that looks like markup is shown letter by letter.
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  label.setCaption(QStringLiteral("a much longer caption than before"));
  EXPECT_GE(label.width(), label.sizeHint().width()) << "auto size";
}

TEST_F(URLLabelTest, ClickOpensTheAddressAndLeavesTheCaption) {
  TURLLabel label;
  label.URLType = TURLType::utMailTo;
  label.setCaption(QStringLiteral("someone@kembrak.example"));
  label.show();
  QTest::mouseClick(&label, Qt::LeftButton);
  ASSERT_EQ(opened, std::vector<QString>{"mailto:someone@kembrak.example"});
  EXPECT_EQ(label.Caption(), "someone@kembrak.example");
  // The right button and a release outside the label are no click.
  QTest::mouseClick(&label, Qt::RightButton);
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, 1));
  // Pressed inside but released 20 pixels beyond the right edge, which must not count as a click.
  // The count therefore stays at the 1 from the first click.
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(label.width() + 20, 1));
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(URLLabelTest, BlueWhileThePointerIsOverItBlackAfter) {
  TURLLabel label;
  QPalette p = label.palette();
  // Red is neither of the two expected colours. Black after the pointer leaves thus shows that a
  // fixed colour is set and the earlier one is not restored.
  p.setColor(QPalette::WindowText, Qt::red);
  label.setPalette(p);
  // Two rounds of enter and leave, to show that the change also works a second time.
  const QColor expected[] = {QColor(0, 0, 255), QColor(0, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    if (i % 2 == 0) {
      // The events are sent straight to the label, so the result does not depend on where the real
      // pointer is.
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QCoreApplication::sendEvent(&label, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(&label, &leave);
    }
    EXPECT_EQ(label.palette().color(QPalette::WindowText), expected[i]) << i;
  }
}

TEST_F(URLLabelTest, CursorIsTheRegisteredHandWithItsHotSpotAtTheFingertip) {
  TURLLabel label;
  const QCursor c = label.cursor();
  // A bitmap shape shows that the label uses its own drawn cursor and none of the system's
  // standard shapes.
  EXPECT_EQ(c.shape(), Qt::BitmapCursor);
  EXPECT_EQ(c.hotSpot(), QPoint(5, 0));
  ASSERT_EQ(c.bitmap().size(), QSize(32, 32));
  EXPECT_EQ(screenCursor(crURLCursor).hotSpot(), QPoint(5, 0));
  // The fingertip pixel is drawn and opaque; the corner far from the hand is transparent.
  const QImage shape = c.bitmap().toImage();
  const QImage mask = c.mask().toImage();
  // The mask decides which pixels are visible. Different entries at the fingertip and at the far
  // corner mean that one is drawn and the other is not, without relying on which index stands for
  // which.
  EXPECT_NE(mask.pixelIndex(5, 0), mask.pixelIndex(31, 31));
  EXPECT_EQ(shape.pixelIndex(5, 0), shape.pixelIndex(4, 0));
}
