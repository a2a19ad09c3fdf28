/*
 * Paints a 16 x 16 icon, whole or as its letter alone; both go through one text routine, so font,
 * size and centring agree.
 */
#include "LetterDrawing.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace iconletters {

namespace {
// Replaces the painter's pen and font, so the box has to be drawn first.
void drawLetter(QPainter& p, char letter) {
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(letter)));
}
} // namespace

QImage drawnWithFont(const QColor& colour, char letter) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(colour.darker(140));
  // The 1 px outline straddles this path: 0.5 - 0.5 = 0 to 15.5 + 0.5 = 16, exactly the pixmap.
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  drawLetter(p, letter);
  p.end();
  return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage letterWithFont(char letter) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawLetter(p, letter);
  return image;
}

} // namespace iconletters
