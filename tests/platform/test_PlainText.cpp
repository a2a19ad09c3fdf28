// Outside text as the windows show it: hints, message boxes, labels, captions and menu
// entries show every hostile text literally and within the screen.
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "support/PlainTextChecks.h"

#include <QDialog>
#include <QKeySequence>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::hostileTexts;
using testsupport::expectWholeOrBothEnds;
using testsupport::lineBreaksAsLF;
using testsupport::shownByQt;

namespace {
// Line breaks go through lineBreaksAsLF first, so '\n' and tab are what is left to turn into
// spaces; the swap is one character for one, which leaves the length compared with the limits
// unchanged.
QString oneLine(QString s) { return testsupport::lineBreaksAsLF(s).replace(u'\n', u' ').replace(u'\t', u' '); }
} // namespace

TEST(PlainText, HintsShowEveryHostileTextLiterallyWithBothEndsAndNoPicture) {
  for (const auto& h : hostileTexts()) {
    SCOPED_TRACE(h.name);
    // The hostile text sits between a fixed opening and a closing quote, so a hint that was
    // shortened can still be checked at its very end.
    const QString composed = QStringLiteral("Parse the URL: \"") + h.text + u'"';
    const testsupport::ShownByQt shown = shownByQt(PlainHint(composed));
    EXPECT_FALSE(shown.image);
    expectWholeOrBothEnds(shown.text, lineBreaksAsLF(composed), kHintChars);
    EXPECT_TRUE(shown.text.endsWith(u'"')) << "the closing quote stays";
  }
  EXPECT_EQ(PlainHint(QStringLiteral("Re-visit \"two\" !")), "Re-visit \"two\" !") << "a plain hint stays plain";
}

TEST(PlainText, BoxesShowEveryHostileTextAsPlainTextWithinTheScreen) {
  // With no responder set, the question comes up as a real box; the assertion on seen->shown
  // depends on that.
  setMessageResponder({});
  for (const auto& h : hostileTexts()) {
    SCOPED_TRACE(h.name);
    const QString text = QStringLiteral("This site \"") + h.text + QStringLiteral("\" is already there ! Overwrite ?");
    // This has to be set up before AskYesNo, which returns only once the box is answered. The
    // answer given is No, hence the false expected from AskYesNo.
    auto seen = testsupport::inspectNextBox(QMessageBox::No);
    EXPECT_FALSE(AskYesNo(QStringLiteral("Overwrite ?"), text));
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->format, Qt::PlainText);
    expectWholeOrBothEnds(seen->text, lineBreaksAsLF(text), kBoxChars);
    // The question itself follows the hostile text, so its tail must survive even when the middle
    // is cut.
    EXPECT_TRUE(seen->text.endsWith(QStringLiteral("\" is already there ! Overwrite ?")));
    EXPECT_LE(seen->size.width(), seen->screen.width());
    EXPECT_LE(seen->size.height(), seen->screen.height());
    EXPECT_TRUE(seen->buttonsInside);
  }
}

TEST(PlainText, LabelsCaptionsAndMenuEntriesShowEveryHostileTextLiterally) {
  for (const auto& h : hostileTexts()) {
    SCOPED_TRACE(h.name);
    QDialog dialog;
    auto* label = new QLabel(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(label);
    SetPlainText(label, h.text);
    dialog.setWindowTitle(CaptionText(h.text));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Zero-width spaces are taken out of the copy that text() returns, so break points in the
    // label do not count as differences.
    expectWholeOrBothEnds(label->text().remove(QChar(0x200B)), lineBreaksAsLF(h.text), kBoxChars);
    EXPECT_LE(dialog.frameGeometry().width(), testsupport::screenArea(&dialog).width());
    // The title bar gets the caption after Qt's "[*]" placeholder rule.
    ASSERT_NE(dialog.windowHandle(), nullptr);
    expectWholeOrBothEnds(dialog.windowHandle()->title(), oneLine(h.text), kBoxChars);

    const QString entry = MenuText(h.text);
    EXPECT_TRUE(QKeySequence::mnemonic(entry).isEmpty()) << "no '&' is read as a mnemonic";
    // Qt shows "&&" in a menu as one "&", so an entry "a&&b" is folded back to "a&b" before the
    // comparison.
    expectWholeOrBothEnds(QString(entry).replace(QStringLiteral("&&"), QStringLiteral("&")), oneLine(h.text), kMenuChars);
  }
}
