#include "tools/IdURI.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

struct SplitRow {
  const char* address;
  const char* protocol;
  const char* host;
  const char* port;
  const char* path;
  const char* document;
  const char* bookmark;
};

const SplitRow kSplitRows[] = {
    {"a://h:81/b/c/d.htm?x=1#top", "a", "h", "81", "/b/c/", "d.htm?x=1", "top"},
    {"a://h", "a", "h", "", "/", "", ""},
    {"a://h:81", "a", "h", "81", "/", "", ""},
    {"a://h/", "a", "h", "", "/", "", ""},
    {"a://h//d", "a", "h", "", "/", "d", ""},
    {"file:///C:/d/e.htm", "file", "", "", "/C:/d/", "e.htm", ""},
    {"C:\\d\\e.htm", "", "", "", "/C:/d/", "e.htm", ""},
    {"h/b/c.htm", "", "", "", "/h/b/", "c.htm", ""},
    {"c.htm", "", "", "", "/", "c.htm", ""},
    {"a://h/b/c.cgi?u=/x/y", "a", "h", "", "/b/c.cgi?u=/x/", "y", ""},
    {"h/r?u=a://k/m", "h/r?u=a", "k", "", "/", "m", ""},
    {"a://h/b#c/d", "a", "h", "", "/b#c/", "d", ""},
    {"x#y#z", "", "", "", "/", "x", "y#z"},
    // Backslashes after the protocol count as "://".
    {"http:\\\\h\\b\\c.htm", "http", "h", "", "/b/", "c.htm", ""},
    {"://h/d", "", "h", "", "/", "d", ""},
    // A user name and password: the first ":" ends the host.
    {"ftp://u:pw@h:21/f", "ftp", "u", "pw@h:21", "/", "f", ""},
    // Nothing is lower-cased, unescaped or given a default.
    {"HTTP://Host/./A/../%41b.htm", "HTTP", "Host", "", "/./A/../", "%41b.htm", ""},
    {"/", "", "", "", "/", "", ""},
};

// A failing row names its address.
void PrintTo(const SplitRow& r, std::ostream* os) { *os << '"' << r.address << '"'; }

// The row's number and its address in the characters a test name may hold.
std::string SplitRowName(const ::testing::TestParamInfo<SplitRow>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.address; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class SplitTable : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitTable, ObjectPartsAndClassSplitAgree) {
  const SplitRow& r = GetParam();
  TIdURI uri(r.address);
  EXPECT_EQ(uri.Protocol, r.protocol);
  EXPECT_EQ(uri.Host, r.host);
  EXPECT_EQ(uri.Port, r.port);
  EXPECT_EQ(uri.Path, r.path);
  EXPECT_EQ(uri.Document, r.document);
  EXPECT_EQ(uri.Bookmark, r.bookmark);
  std::string expectedAddress = r.address;
  for (auto& c : expectedAddress)
    if (c == '\\')
      c = '/';
  EXPECT_EQ(uri.Address, expectedAddress);

  // The class-level split overwrites whatever its outputs held.
  std::string p = "old", h = "old", pa = "old", d = "old", po = "old", b = "old";
  TIdURI::SplitAddress(r.address, p, h, pa, d, po, b);
  EXPECT_EQ(p, r.protocol);
  EXPECT_EQ(h, r.host);
  EXPECT_EQ(pa, r.path);
  EXPECT_EQ(d, r.document);
  EXPECT_EQ(po, r.port);
  EXPECT_EQ(b, r.bookmark);
}

INSTANTIATE_TEST_SUITE_P(Addresses, SplitTable, ::testing::ValuesIn(kSplitRows), SplitRowName);

TEST(IdURI, EmptyAddressRunsNoSplitButSplittingEmptyTextGivesRootPath) {
  TIdURI uri("");
  for (const std::string* f : {&uri.Document, &uri.Protocol, &uri.Address, &uri.Port, &uri.Path,
                               &uri.Host, &uri.Bookmark})
    EXPECT_TRUE(f->empty());

  std::string p = "x", h = "x", pa = "x", d = "x", po = "x", b = "x";
  TIdURI::SplitAddress("", p, h, pa, d, po, b);
  EXPECT_EQ(pa, "/");
  EXPECT_EQ(p + h + d + po + b, "");
}

TEST(IdURI, SetAddressAgainReplacesEveryPart) {
  TIdURI uri("a://h:81/b/c.htm#top");
  uri.SetAddress("c.htm");
  EXPECT_EQ(uri.Protocol, "");
  EXPECT_EQ(uri.Host, "");
  EXPECT_EQ(uri.Port, "");
  EXPECT_EQ(uri.Path, "/");
  EXPECT_EQ(uri.Document, "c.htm");
  EXPECT_EQ(uri.Bookmark, "");
  EXPECT_EQ(uri.Address, "c.htm");
}

TEST(IdURI, SplitWorksOnACopyOfTheAddress) {
  const std::string address = "C:\\d\\e.htm";
  std::string copy = address, p, h, pa, d, po, b;
  TIdURI::SplitAddress(copy, p, h, pa, d, po, b);
  EXPECT_EQ(copy, address);
}

struct UnixRow {
  std::string in;
  std::string out;
};

TEST(IdURI, ToUnixPathTurnsOnlyBackslashes) {
  const UnixRow rows[] = {
      {"", ""},
      {"C:\\d\\e.htm", "C:/d/e.htm"},
      {"a\\\\b\\.\\..\\C?q=\\x#\\y", "a//b/./../C?q=/x#/y"},
      {"no backslash", "no backslash"},
      // UTF-8 text: its multibyte characters hold no "\" and stay whole.
      {"\xc3\xa9\\\xe2\x82\xac\\", "\xc3\xa9/\xe2\x82\xac/"},
  };
  for (const auto& r : rows) {
    std::string t = r.in;
    TIdURI::ToUnixPath(t, TIdURI::LeadBytes{});
    EXPECT_EQ(t, r.out) << r.in;
  }
}

TEST(IdURI, DoubleByteCodePageKeepsTrailBackslash) {
  // Shift-JIS lead bytes; 0x95 0x5C is one character whose second byte is "\".
  TIdURI::LeadBytes sjis{};
  for (int b = 0x81; b <= 0x9F; ++b)
    sjis[std::size_t(b)] = true;
  for (int b = 0xE0; b <= 0xFC; ++b)
    sjis[std::size_t(b)] = true;
  const UnixRow rows[] = {
      {"a\\\x95\\b\\", "a/\x95\\b/"},
      {"\x95\\\\", "\x95\\/"},
      // A lead byte at the very end has no trail byte to skip.
      {"\\\x95", "/\x95"},
      // Single-byte katakana (0xA1..0xDF) are not lead bytes.
      {"\xb1\\", "\xb1/"},
  };
  for (const auto& r : rows) {
    std::string t = r.in;
    TIdURI::ToUnixPath(t, sjis);
    EXPECT_EQ(t, r.out);
  }
}

TEST(IdURI, ProgramTextsAreUtf8WithoutLeadBytes) {
  // A "\" after a broken UTF-8 sequence still converts.
  std::string t = "\xc3\\";
  TIdURI::ToUnixPath(t);
  EXPECT_EQ(t, "\xc3/");
}

} // namespace
