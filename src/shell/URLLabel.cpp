/*
 * Turns captions into addresses, draws a hand cursor from a character picture, and runs a label
 * that has the shell open its address. The constructor puts the cursor in a process-wide table and
 * then reads it back by number. Qt's mouse events pass through QLabel's own handlers first, then
 * lead to a colour change or to Click(), which takes its address from urlLabelAddress.
 */
#include "shell/URLLabel.h"
#include "platform/Application.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QBitmap>
#include <QHash>
#include <QImage>
#include <QMouseEvent>

QString urlTypePrefix(TURLType type) {
  switch (type) {
  case TURLType::utFTP: return QStringLiteral("ftp://");
  case TURLType::utMailTo: return QStringLiteral("mailto:");
  case TURLType::utHTTP: break;
  }
  return QStringLiteral("http://");
}

QString urlLabelAddress(const QString& caption, TURLType type) {
  const QString prefix = urlTypePrefix(type);
  if (caption.toLower().contains(prefix))
    return caption;
  return prefix + caption;
}

namespace {
QHash<int, QCursor>& cursors() {
  static QHash<int, QCursor> map;
  return map;
}

// 'X' black, '.' white, blank transparent; the rest of the 32 x 32 image is transparent.
const char* const kHand[] = {
    "    XXX",
    "   X...X",
    "   X...X",
    "   X...X",
    "   X...X",
    "   X...XXXX",
    "   X...X...XXXX",
    "   X...X...X...XXX",
    "XXXX...X...X...X..X",
    "X..X..............X",
    "X..X..............X",
    "X.................X",
    " X................X",
    " X................X",
    "  X..............X",
    "  X..............X",
    "   X............X",
    "   X............X",
    "    XXXXXXXXXXXX",
};
} // namespace

void setScreenCursor(int index, const QCursor& cursor) { cursors().insert(index, cursor); }

// A number that was never registered gives the plain arrow.
QCursor screenCursor(int index) { return cursors().value(index, QCursor(Qt::ArrowCursor)); }

QCursor makeURLCursor() {
  QImage shape(32, 32, QImage::Format_Mono);
  QImage mask(32, 32, QImage::Format_Mono);
  shape.fill(0);
  mask.fill(0);
  int row = 0;
  for (const char* line : kHand) {
    for (int col = 0; line[col] != '\0'; ++col) {
      if (line[col] == ' ')
        continue;
      // A set mask bit makes the pixel opaque and the shape bit then picks black or white; blanks
      // leave both at 0, which is transparent. The first row sets columns 4 to 6, so the hot spot
      // at column 5 is the middle of the fingertip.
      mask.setPixel(col, row, 1);
      shape.setPixel(col, row, line[col] == 'X' ? 1 : 0);
    }
    ++row;
  }
  return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), 5, 0);
}

TURLLabel::TURLLabel(QWidget* owner) : QLabel(owner) {
  setTextFormat(Qt::PlainText);
  setCaption(QStringLiteral("www.kembrak.example"));
  // Its own font in full, so nothing of the parent's font reaches it.
  QFont f = QApplication::font();
  f.setUnderline(true);
  f.setResolveMask(QFont::AllPropertiesResolved);
  setFont(f);
  // Each label registers the cursor again, replacing what was there.
  setScreenCursor(crURLCursor, makeURLCursor());
  // Has to follow the registration, or a first label would get the arrow.
  setCursor(screenCursor(crURLCursor));
}

void TURLLabel::setCaption(const QString& caption) {
  setText(caption);
  if (m_autoSize)
    adjustSize();
}

void TURLLabel::setAutoSize(bool on) {
  m_autoSize = on;
  if (on)
    adjustSize();
}

void TURLLabel::Click() { platform::ShellOpen(urlLabelAddress(Caption(), URLType)); }

void TURLLabel::CMMouseEnter() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(p);
}

void TURLLabel::CMMouseLeave() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0, 0, 0));
  setPalette(p);
}

void TURLLabel::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  if (e->button() == Qt::LeftButton)
    m_pressed = true;
}

// A click is the left button released over the label after it was pressed on it.
void TURLLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton)
    return;
  const bool wasPressed = m_pressed;
  // Cleared on a left release outside the label too, so an abandoned press cannot make a later
  // release count as a click.
  m_pressed = false;
  if (wasPressed && rect().contains(e->position().toPoint()))
    platform::guarded([this] { Click(); });
}

void TURLLabel::enterEvent(QEnterEvent* e) {
  QLabel::enterEvent(e);
  CMMouseEnter();
}

void TURLLabel::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  CMMouseLeave();
}
