// The URL splitter against libcurl's URL API and QUrl on the same 50 realistic addresses,
// every part read. Each peer parses each address afresh, as the URL analyser does:
//   ours  TIdURI constructed from the address, its six parts read;
//   curl  curl_url() + curl_url_set(URL) + 8 curl_url_get (scheme, user, password, host,
//         port, path, query, fragment) + curl_url_cleanup(); also with one handle reused;
//   QUrl  QUrl from the address (already a QString) and its 8 parts read.
// Rounds interleave the peers, so a drift of the machine touches them alike; the figures
// are min and median over the rounds of ns per address, and of our time as a share of each
// peer's within a round.
// Goal: ours at most 0.25x curl set + 8 gets (median ratio; a handle per address).
//
// Options: --rounds N (default 31), --passes N (passes over the 50 addresses per round and
// peer, default 200).
#include "BenchStats.h"
#include "tools/IdURI.h"

#include <QString>
#include <QUrl>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Addresses as users type and follow them: sites with paths, queries and fragments, a few
// ports, user names and files.
const char* const kAddresses[] = {
    "http://www.example.com/",
    "https://www.example.org/index.html",
    "http://en.wikipedia.org/wiki/Uniform_Resource_Locator#Syntax",
    "https://www.google.com/search?q=tarvolini+browser&hl=en&start=10",
    "http://localhost:8080/app/login.jsp?next=/app/home",
    "https://github.com/user/project/blob/main/src/main.cpp#L120",
    "ftp://ftp.example.net/pub/linux/kernel/v6.x/linux-6.1.tar.xz",
    "http://user:secret@intranet.local:8000/reports/2024/q3.pdf",
    "https://news.example.co.uk/world/europe/article-12345678.html?ref=rss",
    "http://192.168.1.1/admin/status.cgi",
    "https://shop.example.com/catalog/product.php?id=4711&color=blue&size=m",
    "http://www.example.com/docs/manual/chapter-3/section-2.htm#figure-7",
    "https://mail.example.org/mail/u/0/#inbox",
    "http://example.com:81/",
    "https://api.example.io/v2/users/1234/orders?limit=50&offset=100",
    "http://www.example.edu/~jsmith/papers/2019/thesis.ps.gz",
    "file:///home/user/Documents/notes/todo.html",
    "https://cdn.example.net/assets/js/app.bundle.min.js?v=3.14.159",
    "http://forum.example.com/viewtopic.php?f=12&t=34567&start=45#p891011",
    "https://maps.example.com/maps/place/Some+Street+12,+City/@52.5,13.4,17z",
    "http://www.example.com/search?q=a%20b%20c&lang=de",
    "https://login.example.com/oauth2/authorize?client_id=abc&redirect_uri=https%3A%2F%2Fapp.example.com%2Fcb",
    "http://127.0.0.1:3000/api/health",
    "https://docs.example.dev/en/stable/reference/api.html#module-example",
    "http://download.example.org/releases/1.2.3/setup-1.2.3-x86_64.exe",
    "https://www.example.com/a/b/c/d/e/f/g/h/i/j/k.html",
    "http://blog.example.net/2023/11/05/how-to-split-an-address/",
    "https://video.example.com/watch?v=dQw4w9WgXcQ&t=42s",
    "http://www.example.jp/%E6%97%A5%E6%9C%AC/index.html",
    "https://secure.example.bank/online/login?session=9f8e7d6c5b4a",
    "ftp://anonymous:guest@ftp.example.com:21/incoming/readme.txt",
    "http://example.org/cgi-bin/script.pl?name=value&other=%2Fpath%2F",
    "https://www.example.com:8443/portal/dashboard#overview",
    "http://wiki.example.com/index.php?title=Main_Page&action=edit&section=2",
    "https://images.example.com/photos/2022/07/beach-sunset-1920x1080.jpg",
    "http://www.example.com/page.html#",
    "https://example.com/?",
    "http://tracker.example.org/announce?info_hash=%12%34%56&peer_id=ABC&port=6881",
    "https://www.example.gov/forms/tax/2023/form-1040-instructions.pdf",
    "http://www.example.info/a.b.c/d-e_f/g~h/index.shtml",
    "https://m.example.com/mobile/news?id=998877&src=app#comments",
    "http://intranet/wiki/Team/Meetings/2024-05-06",
    "https://store.example.com/cart/checkout/step/2?coupon=SAVE10",
    "http://example.com/path/with/trailing/slash/",
    "https://www.example.com/en-us/support/kb/article/000123456",
    "http://www.example.org/feeds/rss.xml",
    "https://accounts.example.com/signup?email=a%40b.example&plan=pro#form",
    "http://10.0.0.5:9090/metrics",
    "https://www.example.museum/collections/paintings/item?id=17#details",
    "http://www.example.com/very/long/path/to/some/resource/that/is/nested/deeply/resource.aspx?x=1&y=2",
};
constexpr int kCount = int(sizeof kAddresses / sizeof *kAddresses);
static_assert(kCount == 50);

volatile std::size_t g_sink = 0;

using Clock = std::chrono::steady_clock;

double nsPerAddress(Clock::time_point a, Clock::time_point b, int passes) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / (double(passes) * kCount);
}

double ours(const std::vector<std::string>& in, int passes) {
  std::size_t sink = 0;
  const auto t0 = Clock::now();
  for (int p = 0; p < passes; ++p)
    for (const std::string& a : in) {
      const TIdURI uri(a);
      for (const std::string* part : {&uri.Protocol, &uri.Host, &uri.Port, &uri.Path, &uri.Document, &uri.Bookmark})
        sink += part->size() + (part->empty() ? 0 : std::size_t(part->front()));
    }
  const auto t1 = Clock::now();
  g_sink = g_sink + sink;
  return nsPerAddress(t0, t1, passes);
}

const CURLUPart kCurlParts[] = {CURLUPART_SCHEME, CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_HOST,
                                CURLUPART_PORT,   CURLUPART_PATH, CURLUPART_QUERY,    CURLUPART_FRAGMENT};

std::size_t curlParts(CURLU* h, const char* address, bool& ok) {
  std::size_t sink = 0;
  if (curl_url_set(h, CURLUPART_URL, address, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    ok = false;
    return 0;
  }
  for (CURLUPart part : kCurlParts) {
    char* text = nullptr;
    if (curl_url_get(h, part, &text, 0) == CURLUE_OK && text) {
      sink += std::strlen(text) + std::size_t(text[0]);
      curl_free(text);
    }
  }
  return sink;
}

double curlFresh(const std::vector<std::string>& in, int passes, bool& ok) {
  std::size_t sink = 0;
  const auto t0 = Clock::now();
  for (int p = 0; p < passes; ++p)
    for (const std::string& a : in) {
      CURLU* h = curl_url();
      sink += curlParts(h, a.c_str(), ok);
      curl_url_cleanup(h);
    }
  const auto t1 = Clock::now();
  g_sink = g_sink + sink;
  return nsPerAddress(t0, t1, passes);
}

double curlReused(const std::vector<std::string>& in, int passes, bool& ok) {
  std::size_t sink = 0;
  CURLU* h = curl_url();
  const auto t0 = Clock::now();
  for (int p = 0; p < passes; ++p)
    for (const std::string& a : in)
      sink += curlParts(h, a.c_str(), ok);
  const auto t1 = Clock::now();
  curl_url_cleanup(h);
  g_sink = g_sink + sink;
  return nsPerAddress(t0, t1, passes);
}

double qurl(const std::vector<QString>& in, int passes) {
  std::size_t sink = 0;
  const auto t0 = Clock::now();
  for (int p = 0; p < passes; ++p)
    for (const QString& a : in) {
      const QUrl u(a);
      for (const QString& part : {u.scheme(), u.userName(), u.password(), u.host(), u.path(), u.query(), u.fragment()})
        sink += std::size_t(part.size()) + (part.isEmpty() ? 0 : std::size_t(part.front().unicode()));
      sink += std::size_t(u.port() + 1);
    }
  const auto t1 = Clock::now();
  g_sink = g_sink + sink;
  return nsPerAddress(t0, t1, passes);
}

} // namespace

int main(int argc, char** argv) {
  int rounds = 31;
  int passes = 200;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--passes") && i + 1 < argc) {
      passes = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--passes N]\n", argv[0]);
      return 2;
    }
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::vector<std::string> bytes(std::begin(kAddresses), std::end(kAddresses));
  std::vector<QString> texts;
  for (const std::string& a : bytes)
    texts.push_back(QString::fromLocal8Bit(a));

  bool curlOk = true;
  // One uncounted round warms caches and the allocator for every peer.
  ours(bytes, passes);
  curlFresh(bytes, passes, curlOk);
  curlReused(bytes, passes, curlOk);
  qurl(texts, passes);

  std::vector<double> tOurs, tCurl, tCurlReused, tQurl, rCurl, rCurlReused, rQurl;
  for (int r = 0; r < rounds; ++r) {
    // The order turns each round, so no peer always runs after the same one.
    double o = 0, c = 0, cr = 0, q = 0;
    for (int k = 0; k < 4; ++k) {
      switch ((r + k) % 4) {
      case 0: o = ours(bytes, passes); break;
      case 1: c = curlFresh(bytes, passes, curlOk); break;
      case 2: cr = curlReused(bytes, passes, curlOk); break;
      default: q = qurl(texts, passes); break;
      }
    }
    tOurs.push_back(o);
    tCurl.push_back(c);
    tCurlReused.push_back(cr);
    tQurl.push_back(q);
    rCurl.push_back(o / c);
    rCurlReused.push_back(o / cr);
    rQurl.push_back(o / q);
  }
  curl_global_cleanup();
  if (!curlOk)
    std::printf("  note: libcurl refused some of the addresses; its figures include the refusals\n");

  std::printf("URL split of %d addresses, every part read: ns per address over %d rounds of %d passes\n", kCount,
              rounds, passes);
  std::printf("  %-34s %8s %8s   %-12s\n", "", "min", "median", "ours / peer (min, median)");
  std::printf("  %-34s %8.1f %8.1f\n", "ours (TIdURI, 6 parts)", bench::minimum(tOurs), bench::median(tOurs));
  auto row = [](const char* name, const std::vector<double>& t, const std::vector<double>& ratio) {
    std::printf("  %-34s %8.1f %8.1f   %.3fx  %.3fx\n", name, bench::minimum(t), bench::median(t), bench::minimum(ratio), bench::median(ratio));
  };
  row("curl_url set + 8 gets (new handle)", tCurl, rCurl);
  row("curl_url set + 8 gets (one handle)", tCurlReused, rCurlReused);
  row("QUrl + 8 parts", tQurl, rQurl);
  const double goal = 0.25;
  const bool met = bench::median(rCurl) <= goal;
  std::printf("  goal: ours at most %.2fx curl_url set + 8 gets (median, new handle): %.3fx, %s\n", goal,
              bench::median(rCurl), met ? "met" : "MISSED");
  return 0;
}
