// Icons made when first used answer exactly as the icons they stand for, before and after.
// The drawn icons are the pictures the bold application font gives, and load no font face.
#include "platform/Controls.h"
#include "platform/ImageListIcons.h"
#include "LetterDrawing.h"

#include <gtest/gtest.h>
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStyle>

using namespace platform;

namespace {

// Non-square sizes and the empty 0 by 0 size stand beside the usual ones, since scaling and
// rounding can differ there from the plain 16 by 16 case.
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
    // Pictures are asked for in the first pass only, so they fall between the two rounds of size
    // questions. The second round then shows whether having drawn something changes the sizes an
    // icon reports.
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
    // QIcon::name() gives a name for an icon taken from the theme. Such an icon has the theme's
    // picture, so comparing it with drawnPicture(i) would mean nothing.
    if (!icon.name().isEmpty())
      continue; // the theme has this one
    ++drawn;
    SCOPED_TRACE(i);
    // The reference is an ordinary QIcon holding the finished pixmap from the start, so its
    // answers are Qt's own for that picture.
    expectSameIcon(icon, QIcon(TImageList::drawnPicture(i)));
  }
  // With no drawn icon nothing was compared, so the test reports a skip instead of a pass.
  if (drawn == 0)
    GTEST_SKIP() << "the icon theme here has every icon";
}

TEST(ImageList, StyleIconsAnswerAsTheStyles) {
  for (QStyle::StandardPixmap which :
       {QStyle::SP_ArrowRight, QStyle::SP_BrowserReload, QStyle::SP_ComputerIcon, QStyle::SP_DialogOkButton,
        QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
        QStyle::SP_MessageBoxWarning}) {
    SCOPED_TRACE(int(which));
    // Both icons are made anew for each kind, so the first one has not been asked anything before
    // the size checks begin.
    expectSameIcon(styleIcon(which), QApplication::style()->standardIcon(which));
  }
}

TEST(ImageList, DrawnPicturesAreThoseTheBoldFontDraws) {
  // The loop uses one index for both the list and the table. This has to stop the test on a
  // mismatch, or kImageListIcons[i] could read past the table's end.
  ASSERT_EQ(TImageList::count(), int(std::size(kImageListIcons)));
  for (int i = 0; i < TImageList::count(); ++i) {
    SCOPED_TRACE(i);
    // Bytes can be compared only in one common format. This one has four bytes a pixel, which the
    // position worked out below relies on.
    const QImage drawn = TImageList::drawnPicture(i).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage font = iconletters::drawnWithFont(kImageListIcons[i].colour, kImageListIcons[i].letter);
    ASSERT_EQ(drawn.size(), QSize(16, 16));
    ASSERT_EQ(font.size(), QSize(16, 16));
    // The buffers are compared whole, so the line lengths must agree before an offset means the
    // same pixel in both.
    ASSERT_EQ(drawn.bytesPerLine(), font.bytesPerLine());
    const QByteArray a(reinterpret_cast<const char*>(drawn.constBits()), drawn.sizeInBytes());
    const QByteArray b(reinterpret_cast<const char*>(font.constBits()), font.sizeInBytes());
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
      ++at;
    EXPECT_TRUE(a == b) << "first difference at pixel " << (at % drawn.bytesPerLine()) / 4 << ','
                        << at / drawn.bytesPerLine();
  }
}

namespace {

// On Linux this lists the files mapped into the process at the moment of the call. It is empty
// when the list cannot be read, so a caller looking for the absence of a file must first check
// that it got something.
QByteArray mappedFiles() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// The file fontconfig holds for the face Qt picked for `font`.
QString fontFile(const QFontInfo& info) {
  QString file;
  FcPattern* pattern = FcPatternCreate();
  // Family and style together narrow the search to one face, so the bold file is not mistaken for
  // the regular one. The first match is taken, and the result stays empty if there is none.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(info.family().toUtf8().constData()));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(info.styleName().toUtf8().constData()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    FcChar8* path = nullptr;
    // The path points into memory the font set owns, so it is copied into the QString before the
    // set is destroyed.
    if (set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FILE, 0, &path) == FcResultMatch)
      file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

// Set only in the child's environment. It tells the child to do the drawing; without it the child
// would start another child in its turn.
const char kMapsChild[] = "TARVOLO_ICON_MAPS_CHILD";

} // namespace

// Run in a fresh process of its own: a bold font drawn earlier in this one stays mapped.
TEST(ImageList, DrawingTheIconsMapsNoBoldFont) {
  if (!qEnvironmentVariableIsSet(kMapsChild)) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMapsChild), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same program is started with a filter for this test alone, so no other test can load a
    // bold font first.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()), QLatin1String(info->name()))});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing can also end with exit code 0, so the output must say that one
    // test really passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    return;
  }

  // Every icon as a window paints it, and every drawn picture, whether the theme has the icon.
  QPixmap canvas(16 * TImageList::count(), 32);
  canvas.fill(Qt::white);
  {
    // The block ends the painter before the canvas goes on unused. Each icon has its own 16 pixel
    // column, with the icon in the upper row and its drawn picture in the lower.
    QPainter p(&canvas);
    for (int i = 0; i < TImageList::count(); ++i) {
      TImageList::icon(i).paint(&p, QRect(16 * i, 0, 16, 16), Qt::AlignCenter, QIcon::Normal);
      TImageList::icon(i).paint(&p, QRect(16 * i, 0, 16, 16), Qt::AlignCenter, QIcon::Disabled);
      p.drawPixmap(16 * i, 16, TImageList::drawnPicture(i));
    }
  }
  // This must be read before any bold text is drawn below, since that maps the very file being
  // looked for. An empty list would make the later check pass for no reason.
  const QByteArray afterIcons = mappedFiles();
  ASSERT_FALSE(afterIcons.isEmpty());

  QFont bold = QApplication::font();
  bold.setPixelSize(11);
  bold.setBold(true);
  const QFontInfo info(bold);
  ASSERT_TRUE(info.bold());
  const QString file = fontFile(info);
  ASSERT_FALSE(file.isEmpty()) << info.family().toStdString() << ' ' << info.styleName().toStdString();
  ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_FALSE(afterIcons.contains(file.toUtf8())) << file.toStdString();

  // The file is the one bold text maps, so the check above can see it.
  QImage text(64, 16, QImage::Format_ARGB32_Premultiplied);
  text.fill(Qt::transparent);
  QPainter p(&text);
  p.setFont(bold);
  // Drawing real text makes Qt load the face. If its file did not show up afterwards, its absence
  // after the icons would prove nothing.
  p.drawText(text.rect(), Qt::AlignCenter, QStringLiteral("Tarvolini"));
  p.end();
  EXPECT_TRUE(mappedFiles().contains(file.toUtf8())) << file.toStdString();
}
