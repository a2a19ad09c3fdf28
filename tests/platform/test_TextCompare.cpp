// The list sorts' text comparison.
#include "platform/TextCompare.h"

#include <gtest/gtest.h>

using platform::CompareListText;

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(TextCompareTest, Table) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int order; // -1: a first, 0: equal, 1: b first
  };
  const Case cases[] = {
    {u"abc", u"ABC", 0},        // a to z without regard to case
    {u"Apple", u"apricot", -1},
    {u"abc", u"abd", -1},
    {u"ab", u"abc", -1},        // a prefix comes first
    {u"", u"a", -1},
    {u"", u"", 0},
    {u"b", u"Aaaa", 1},         // the first difference decides, not the length
    {u"a_b", u"ab", 1},         // letters compare as capitals: '_' (0x5F) after 'B' (0x42)
    {u"a[", u"aZ", 1},
    {u"a1", u"aA", -1},         // digits before letters
    {u"a b", u"a-b", -1},       // blank (0x20) before '-' (0x2D)
    {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 1}, // only a to z fold: 0xE9 after 0xC9
    {u"\u00e9", u"z", 1},       // 8-bit codes: 0xE9 after 'Z'
    {u"\u20ac", u"\u00a0", -1}, // the euro sign is 0x80 in the Western code page
    {u"\u0152", u"\u00a0", -1}, // so is the OE ligature (0x8C)
    {u"\u4e2d", u"\u00ff", 1},  // characters without an 8-bit code after all others
    {u"12 March", u"2 April", -1},
  };
  for (const Case& c : cases) {
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    EXPECT_EQ(sign(CompareListText(a, b)), c.order) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(sign(CompareListText(b, a)), -c.order) << b.toStdString() << " / " << a.toStdString();
  }
}

} // namespace
