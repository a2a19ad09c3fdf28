#include "platform/WebBrowserLogic.h"

#include <QMimeDatabase>
#include <gtest/gtest.h>
#include <limits>

using namespace platform::webbrowser;

TEST(WebBrowserAddress, TypedAddressesBecomeRequestsOrSyntaxErrors) {
  struct Case {
    const char* typed;
    const char* url; // nullptr: cannot be parsed
  } cases[] = {
      {"www.example.org", "http://www.example.org"},
      {"127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
      {"  http://127.0.0.1/x  ", "http://127.0.0.1/x"},
      {"HTTP://127.0.0.1/x", "http://127.0.0.1/x"},
      {"/tmp/some page.html", "file:///tmp/some page.html"},
      {"file:///tmp/a.html", "file:///tmp/a.html"},
      {"about:blank", "about:blank"},
      {"http://127.0.0.1:99999/", nullptr},  // port out of range
      {"http://exa mple.org/", nullptr},      // blank in the host
      {"http://[127.0.0.1/", nullptr},        // open bracket
      {"http://", nullptr},
      {"http:///path", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"a b c", nullptr},
  };
  for (const auto& c : cases) {
    const ParsedAddress p = parseAddress(QString::fromUtf8(c.typed));
    SCOPED_TRACE(c.typed);
    if (!c.url) {
      EXPECT_FALSE(p.valid) << p.url.toString().toStdString();
    } else {
      ASSERT_TRUE(p.valid);
      EXPECT_EQ(p.url, QUrl(QString::fromUtf8(c.url)));
    }
  }
}

TEST(WebBrowserAddress, OnlyNetworkSchemesAreBlockedOffLine) {
  for (const char* s : {"http", "HTTPS", "ws", "wss", "ftp"})
    EXPECT_TRUE(isNetworkScheme(QString::fromLatin1(s))) << s;
  for (const char* s : {"file", "data", "about", "blob", "qrc", ""})
    EXPECT_FALSE(isNetworkScheme(QString::fromLatin1(s))) << s;
}

TEST(WebBrowserErrorPage, TitleByNetworkError) {
  struct Case {
    int code;
    bool offline;
    const char* title;
  } cases[] = {
      {-102, false, "Cannot find server"}, // refused
      {-105, false, "Cannot find server"}, // no such host
      {-106, false, "Cannot find server"}, // no connection
      {-118, false, "Cannot find server"}, // timed out
      {-20, false, "Cannot find server"},  // blocked by the off-line filter
      {-805, false, "Cannot find server"}, // resolver error
      {-300, false, "Invalid syntax error"},
      {-300, true, "Cannot find server"},  // off line nothing is fetched at all
      {-201, true, "Cannot find server"},
      {-3, false, ""},                     // stopped, or became a download
      {-3, true, ""},
      {-201, false, "Certificate error"},  // a refused certificate
      {-202, false, "Certificate error"},
      {-312, false, "Cannot find server"}, // a port the engine refuses to try (9, 25, ...)
      {-310, false, ""},                    // too many redirects
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorPageTitle(c.code, c.offline), QString::fromLatin1(c.title)) << c.code << " offline " << c.offline;
}

TEST(WebBrowserErrorPage, AddressIsEscaped) {
  const QString address = QStringLiteral("http://127.0.0.1/<script>alert(1)</script>\"'\\");
  const QString html = errorPageHtml(QStringLiteral("Cannot find server"), address, false);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Cannot find server</title>")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
  const QString script = errorPageScript(QStringLiteral("Cannot find server"), address, false);
  EXPECT_FALSE(script.contains(QStringLiteral("<script>"))); // escaped as HTML before it goes into the script
}

TEST(WebBrowserProgress, PairGivesTheEnginePercentage) {
  const qint64 byteCases[] = {0, 1, 5, 37, 99, 100, 101, 1000, 4096, 65535, 1 << 20, 4194729, 20'000'000, 21'474'836};
  for (qint64 bytes : byteCases) {
    for (int percent = 0; percent < 100; ++percent) {
      const ProgressPair p = progressPair(bytes, percent);
      ASSERT_GT(p.progressMax, 0) << bytes << " " << percent;
      EXPECT_EQ(qint64(p.progress) * 100 / p.progressMax, percent) << bytes << " bytes at " << percent;
      EXPECT_NE(p.progress, p.progressMax) << bytes << " " << percent; // that pair reads as finished
      EXPECT_GE(p.progress, bytes) << percent;
    }
  }
}

TEST(WebBrowserProgress, PairNeverDropsBelowTheLastOne) {
  const ProgressPair a = progressPair(5000, 40);
  const ProgressPair b = progressPair(1200, 60, a.progress); // a smaller estimate comes later
  EXPECT_EQ(b.progress, 5000);
  EXPECT_EQ(qint64(b.progress) * 100 / b.progressMax, 60);
}

TEST(WebBrowserProgress, ExactCasesAndTheLimitOf32Bits) {
  EXPECT_EQ(progressPair(0, 0).progress, 0);
  EXPECT_EQ(progressPair(0, 0).progressMax, 100);
  EXPECT_EQ(progressPair(1000, 50).progressMax, 2000);
  EXPECT_EQ(progressPair(1000, 100).progressMax, 1010); // 100 is held at 99 until the end
  // Bytes beyond what 32 bits carry at that percentage: the bytes stay, the maximum is capped.
  const ProgressPair big = progressPair(3'000'000'000LL, 1);
  EXPECT_EQ(big.progress, std::numeric_limits<int>::max() - 1);
  EXPECT_EQ(big.progressMax, std::numeric_limits<int>::max());
}

TEST(WebBrowserSave, SuggestedFileNames) {
  struct Case {
    const char* title;
    const char* name;
  } cases[] = {
      {"Page One", "Page One.htm"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.htm"},
      {"", "page.htm"},
      {"   ", "page.htm"},
      {"..hidden", "hidden.htm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(suggestedFileName(QString::fromUtf8(c.title), QStringLiteral(".htm")), QString::fromUtf8(c.name)) << c.title;
}

TEST(WebBrowserType, DescriptionComesFromTheMimeDatabase) {
  const QString html = QMimeDatabase().mimeTypeForName(QStringLiteral("text/html")).comment();
  ASSERT_FALSE(html.isEmpty());
  EXPECT_EQ(mimeDescription(QStringLiteral("text/html")), html);
  EXPECT_EQ(mimeDescription(QStringLiteral("TEXT/HTML; charset=utf-8")), html);
  EXPECT_EQ(mimeDescription(QStringLiteral("application/x-tarvolo-unknown")), QStringLiteral("application/x-tarvolo-unknown"));
  EXPECT_EQ(mimeDescription(QString()), QString());
}
