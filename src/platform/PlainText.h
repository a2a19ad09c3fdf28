#pragma once
// Text from outside the program (page titles, addresses, names, stored values, file names)
// as the windows show it: always literally, never read as markup, and never so long that a
// box, hint or label grows past the screen. Every such text is shown through here.
#include <QString>

class QLabel;

namespace platform {

// The longest outside text a hint, and a box or label, shows whole.
constexpr int kHintChars = 500;
constexpr int kBoxChars = 1000;
constexpr int kMenuChars = 100;
// A hint line up to this long is not wrapped.
constexpr int kHintLineChars = 80;
// Longest run without a place to break a line; longer runs get invisible break points.
constexpr int kUnbrokenChars = 30;

// The text with CR LF and lone CR as LF, cut in the middle (an ellipsis in place of the cut)
// when longer than `maxChars`, so its beginning and its end, a closing quote included, stay.
QString ShownText(const QString& text, int maxChars);
// ShownText with a zero-width break point inside every run longer than kUnbrokenChars, so
// wrapping can keep a 255-character name within a box's width.
QString WrappableText(const QString& text, int maxChars);
// A tool tip that shows `text` literally. Qt offers tips only as rich text once a text looks
// like markup (Qt::mightBeRichText): such a text, and one that needs wrapping, is given as an
// escaped paragraph that keeps its blanks and line breaks; any other stays the plain text.
QString PlainHint(const QString& text);
// A window caption: one line, with Qt's "[*]" placeholder kept as text.
QString CaptionText(const QString& text);
// A menu entry: one line, short, with '&' kept as text rather than read as a mnemonic.
QString MenuText(const QString& text);
// A label showing `text` as plain text, wrapped at the label's width.
void SetPlainText(QLabel* label, const QString& text);

} // namespace platform
