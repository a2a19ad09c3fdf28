// The lookup window's report lines and capture document, over resolver lists filled by hand.
#include "tools/ResolverUnit.h"

#include <gtest/gtest.h>

namespace {

// WriteReport hands over its lines one at a time through a callback, so the report can be checked
// without a window or a network.
QStringList reportOf(const TIdDNSResolver& r) {
  QStringList lines;
  dnsreport::WriteReport(r, [&](const QString& l) { lines << l; });
  return lines;
}

// The returned reference lets a caller fill RData in the same statement. The tests use it before
// they add another record to the same list.
TIdDNSResourceItem& add(TIdDNSResourceList& list, const char* name, uint16_t type, uint16_t cls = 1) {
  TIdDNSResourceItem& item = list.Add();
  item.RRName = name;
  item.RRType = type;
  item.RRClass = cls;
  return item;
}

TEST(ResolverReport, OneARecordGivesEightLines) {
  TIdDNSResolver r;
  add(r.Answers, "host.test", 1).RData.HostAddress = "10.1.2.3";
  // Eight lines are the heading and its empty line, three record lines, the empty line after the
  // record, and the two spacers that remain even when the other sections are empty.
  EXPECT_EQ(reportOf(r), (QStringList{"Answer List", "", "Resource name is :  host.test",
                                      "Type is :  A  Class is :  IN", "IP Address is :  10.1.2.3", "", "",
                                      ""}));
}

TEST(ResolverReport, SectionsAndTheirSpacing) {
  struct Case {
    const char* what;
    int answers, authority, additional;
    QStringList headings; // the non-record lines, in order, "" for empty lines
  };
  // Each record contributes its 3 lines and one empty line; only headings and spacers shown.
  const Case cases[] = {
      {"nothing", 0, 0, 0, {"", ""}},
      {"authority only", 0, 1, 0, {"", "Authority List", "", "R", ""}},
      {"additional only", 0, 0, 1, {"", "", "Additional Response List", "", "R"}},
      {"all three", 1, 1, 1,
       {"Answer List", "", "R", "", "Authority List", "", "R", "", "Additional Response List", "", "R"}},
  };
  for (const Case& c : cases) {
    TIdDNSResolver r;
    for (int i = 0; i < c.answers; ++i)
      add(r.Answers, "a.test", 2).RData.DomainName = "ns.test";
    for (int i = 0; i < c.authority; ++i)
      add(r.Authority, "a.test", 2).RData.DomainName = "ns.test";
    for (int i = 0; i < c.additional; ++i)
      add(r.Additional, "ns.test", 1).RData.HostAddress = "10.0.0.1";
    // Fold each record's four lines into "R".
    QStringList folded;
    const QStringList lines = reportOf(r);
    // A record found at index 2 moves i to 5, its closing empty line, and the loop's own step goes
    // on to 6. This works because NS and A records take exactly three lines; an SOA record would
    // not fold this way.
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].startsWith("Resource name is :  ")) {
        folded << "R";
        i += 3;
        // Stops before a report cut short would be indexed past its end.
        ASSERT_LT(i, lines.size()) << c.what;
        EXPECT_EQ(lines[i], "") << c.what;
      } else {
        folded << lines[i];
      }
    }
    EXPECT_EQ(folded, c.headings) << c.what;
  }
}

TEST(ResolverReport, ThirdLineByRecordType) {
  struct Case {
    uint16_t type;
    std::function<void(TRdata&)> fill;
    QStringList dataLines;
    QString typeName;
  };
  // The SOA numbers test the unsigned range: 2147483648 is one more than a signed 32-bit value can
  // hold and would print as negative. A zero is still printed, as in "Retry : 0".
  const Case cases[] = {
      {12, [](TRdata& d) { d.DomainName = "ptr.test"; }, {"Domain name is :  ptr.test"}, "PTR"},
      {5, [](TRdata& d) { d.DomainName = "alias.test"; }, {"Domain name is :  alias.test"}, "NAME"},
      {15, [](TRdata& d) { d.MxPreference = 65535; d.MxExchange = "mx.test"; },
       {"MX Priority :  65535  MX Server :  mx.test"}, "MX"},
      // Unparsed and decoded-but-unshown types end the line after its label.
      {16, [](TRdata&) {}, {"Domain name is :  "}, "TXT"},
      {13, [](TRdata& d) { d.HinfoCpu = "cpu"; d.HinfoOs = "os"; }, {"Domain name is :  "}, "HINFO"},
      {6,
       [](TRdata& d) {
         d.SoaMName = "ns1.test";
         d.SoaRName = "admin.test";
         d.SoaSerial = 4294967295u;
         d.SoaRefresh = 3600;
         d.SoaRetry = 0;
         d.SoaExpire = 2147483648u;
         d.SoaMinimum = 7;
       },
       {"Primary Data Src :  ns1.test", "Responsible Mailbox :  admin.test",
        "Serial : 4294967295  Refresh : 3600  Retry : 0", "Expire :  2147483648  Minimum : 7"},
       "SOA"},
  };
  for (const Case& c : cases) {
    TIdDNSResolver r;
    // Class 3 must appear as CH, which shows that the class text follows the record and is not
    // fixed to IN.
    TIdDNSResourceItem& item = add(r.Answers, "x.test", c.type, 3);
    c.fill(item.RData);
    const QStringList lines = reportOf(r);
    QStringList expected{"Answer List", "", "Resource name is :  x.test", "Type is :  " + c.typeName + "  Class is :  CH"};
    expected << c.dataLines << "" << "" << "";
    EXPECT_EQ(lines, expected) << c.type;
  }
}

TEST(ResolverReport, QueryTypeListPositions) {
  // Positions count from 1 and equal the type code up to 16. The last four jump to the codes 252
  // to 255, so position 17 is 252.
  const std::pair<int, int> cases[] = {{1, 1}, {12, 12}, {16, 16}, {17, 252}, {18, 253}, {19, 254}, {20, 255}};
  for (auto [position, type] : cases)
    EXPECT_EQ(dnsreport::QueryTypeOfPosition(position), type) << position;
  EXPECT_EQ(dnsreport::NameHint(12), "Enter IP Address");
  EXPECT_EQ(dnsreport::NameHint(1), "Enter Domain Name");
  EXPECT_EQ(dnsreport::NameHint(255), "Enter Domain Name");
}

// A reader for the subset of RTF the capture uses: it returns the paragraphs of the body and
// fails on anything it does not know, so a text that injects control words shows up.
struct RtfRead {
  // ok and error describe the first failure only. depthAtEnd is 0 when each opened brace was
  // closed.
  bool ok = true;
  QString error;
  QStringList paragraphs;
  int depthAtEnd = -1;
};

// Makes one pass over the bytes, keeping the brace depth and the text of the paragraph being
// built. It goes on after a failure, so the caller still gets the paragraphs read so far.
RtfRead readRtf(const QByteArray& rtf) {
  RtfRead out;
  int depth = 0;
  int skipDepth = -1; // inside the font table
  QString current;
  bool started = false;
  // Later failures often follow from the first, so only the first text is kept.
  auto fail = [&](const QString& why) {
    if (out.ok) {
      out.ok = false;
      out.error = why;
    }
  };
  for (int i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (static_cast<unsigned char>(c) >= 0x80)
      fail("byte outside ASCII");
    if (c == '{') {
      ++depth;
      continue;
    }
    if (c == '}') {
      // The test comes before the depth is lowered, because skipDepth holds the depth inside the
      // table's group. With the table at depth 2 and a font entry at 3, the entry's brace leaves
      // the skip on and the table's own brace ends it.
      if (depth == skipDepth)
        skipDepth = -1;
      --depth;
      // Once the outermost group is closed, only white space may follow.
      if (depth == 0 && i + 1 < rtf.size() && rtf.mid(i + 1).trimmed().size() > 0)
        fail("text after the document's group");
      if (depth < 0)
        fail("unbalanced braces");
      continue;
    }
    // Bare line breaks in RTF only lay out the source; paragraphs end at \par.
    if (c == '\r' || c == '\n')
      continue;
    if (c == '\\') {
      const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
      // Escaped braces and backslashes are text. Stepping over the second character here keeps an
      // escaped brace from being counted in depth.
      if (n == '\\' || n == '{' || n == '}') {
        if (skipDepth < 0)
          current += QChar(n);
        ++i;
        continue;
      }
      // A control word is letters, an optional number and one optional space that belongs to the
      // word. For "\fs16 Answer" the word is "fs", the parameter "16", the space is swallowed and
      // the next character read is "A".
      int j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
        ++j;
      const QByteArray word = rtf.mid(i + 1, j - i - 1);
      int k = j;
      if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
        ++k;
        while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
          ++k;
      }
      const QByteArray param = rtf.mid(j, k - j);
      if (k < rtf.size() && rtf[k] == ' ')
        ++k;
      i = k - 1;
      static const QList<QByteArray> header{"rtf", "ansi", "ansicpg", "deff", "uc", "f", "fswiss",
                                            "fcharset", "pard", "fs"};
      if (word == "fonttbl") {
        skipDepth = depth;
      } else if (word == "par") {
        out.paragraphs << current;
        current.clear();
      } else if (word == "u") {
        // The number is a signed 16-bit UTF-16 unit. U+1F600 takes two escapes, -10179 and -8704,
        // which become 0xD83D and 0xDE00 and form the pair again once both are appended.
        current += QChar(char16_t(static_cast<int16_t>(param.toInt())));
        // One fallback follows (\uc1), as a hex byte: "\'hh".
        if (i + 4 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '\'' &&
            std::isxdigit(static_cast<unsigned char>(rtf[i + 3])) && std::isxdigit(static_cast<unsigned char>(rtf[i + 4])))
          i += 4;
        else
          fail("\\u without its fallback byte");
      } else if (header.contains(word)) {
        if (word == "pard")
          started = true;
      } else {
        fail("unexpected control word \\" + QString::fromLatin1(word));
      }
      continue;
    }
    if (skipDepth >= 0)
      continue;
    if (!started)
      fail("text before the body");
    current += QChar::fromLatin1(c);
  }
  // Text left over here means that the last line was written without its closing \par.
  if (!current.isEmpty())
    fail("text after the last paragraph");
  out.depthAtEnd = depth;
  return out;
}

TEST(ResolverCapture, EveryLineComesBackAsItsOwnParagraph) {
  // The lines try to break out of the text: one holds a \par that would split it, one closes the
  // group and opens another. The rest cover a character outside the basic plane, a tab, a control
  // character, a lone backslash and an empty last line.
  const QStringList lines{
      "Answer List",
      "",
      "Resource name is :  a\\par b.test",
      "Domain name is :  }{\\rtf1 {\\b bold}",
      "Resource name is :  caf\u00e9.\u65e5\u672c.test \U0001F600",
      QString("tab\there") + QChar(0x01),
      "\\",
      "",
  };
  const QByteArray rtf = dnsreport::CaptureRtf(lines, "MS Sans Serif", 8);
  const RtfRead read = readRtf(rtf);
  EXPECT_TRUE(read.ok) << read.error.toStdString() << "\n" << rtf.toStdString();
  EXPECT_EQ(read.depthAtEnd, 0);
  EXPECT_EQ(read.paragraphs, lines);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  EXPECT_TRUE(rtf.contains("MS Sans Serif;"));
  // RTF gives font sizes in half points, so 8 points are written as 16.
  EXPECT_TRUE(rtf.contains("\\fs16 "));
}

TEST(ResolverCapture, EmptyLinesAreParagraphsToo) {
  const QByteArray rtf = dnsreport::CaptureRtf({"", ""}, "MS Sans Serif", 8);
  const RtfRead read = readRtf(rtf);
  EXPECT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.paragraphs, (QStringList{"", ""}));
}

} // namespace
