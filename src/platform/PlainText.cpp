/*
 * Prepares strings for display by normalising line ends, shortening them and neutralising what Qt
 * would interpret. Each public function starts from ShownText, directly or through WrappableText,
 * and then adds the escaping its own target needs. Escaping follows the cut, so a cut cannot split
 * an escape sequence. No state is kept between calls.
 */
#include "platform/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace platform {

namespace {
constexpr QChar kEllipsis(0x2026);
constexpr QChar kBreakPoint(0x200B); // zero width space: a line may break here

// A cut never falls between the two halves of a surrogate pair.
qsizetype headEnd(const QString& s, qsizetype at) {
  return at > 0 && at < s.size() && s.at(at).isLowSurrogate() ? at - 1 : at;
}

bool hasLongRun(const QString& s) {
  int run = 0;
  for (QChar c : s) {
    run = (c.isSpace() || c == kBreakPoint) ? 0 : run + 1;
    if (run > kUnbrokenChars)
      return true;
  }
  return false;
}
} // namespace

QString ShownText(const QString& text, int maxChars) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  if (maxChars > 1 && s.size() > maxChars) {
    // The ellipsis takes one place: for a limit of 100, 99 remain, giving a head of 49 and a tail
    // of 50.
    const qsizetype head = headEnd(s, (maxChars - 1) / 2);
    const qsizetype tailStart = headEnd(s, s.size() - (maxChars - 1 - head));
    s = s.left(head) + kEllipsis + s.mid(tailStart);
  }
  return s;
}

QString WrappableText(const QString& text, int maxChars) {
  const QString s = ShownText(text, maxChars);
  if (!hasLongRun(s))
    return s;
  QString out;
  out.reserve(s.size() + s.size() / kUnbrokenChars + 1);
  int run = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    // The break goes in before the 31st character of a run, but not before a low surrogate, which
    // would split a pair.
    if (run >= kUnbrokenChars && !c.isSpace() && c != kBreakPoint && !c.isLowSurrogate()) {
      out += kBreakPoint;
      run = 0;
    }
    out += c;
    run = (c.isSpace() || c == kBreakPoint) ? 0 : run + 1;
  }
  return out;
}

QString PlainHint(const QString& text) {
  const QString shown = ShownText(text, kHintChars);
  if (!Qt::mightBeRichText(shown) && !hasLongRun(shown))
    return shown;
  // Qt wraps a rich tip at its own narrow width: short lines are kept whole.
  bool shortLines = true;
  for (const QStringView line : QStringView(shown).split(u'\n'))
    shortLines = shortLines && line.size() <= kHintLineChars;
  // Break points are added before escaping, so none can land inside an entity such as &amp;.
  return (shortLines ? QStringLiteral("<p style='white-space:pre'>") : QStringLiteral("<p style='white-space:pre-wrap'>")) +
         WrappableText(shown, kHintChars).toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {
QString oneLine(QString s) {
  for (QChar& c : s)
    if (c == u'\n' || c == u'\t')
      c = u' ';
  return s;
}
} // namespace

QString CaptionText(const QString& text) {
  // Qt shows a doubled "[*]" as a literal one.
  return oneLine(ShownText(text, kBoxChars)).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString MenuText(const QString& text) {
  // Doubling comes after the cut, so the result can be longer than kMenuChars while the visible
  // text is not.
  return oneLine(ShownText(text, kMenuChars)).replace(u'&', QStringLiteral("&&"));
}

void SetPlainText(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(WrappableText(text, kBoxChars));
}

} // namespace platform
