// The organizer's list logic: rating texts, the column comparisons, the sort and the export.
#include "records/FavouritesUnit.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <stdexcept>

using namespace favourites;

namespace {
// Ratings use the user's decimal separator; the tables are written with a full stop.
struct CLocale : ::testing::Environment {
  // SetUp runs once, before the first test, so a test that changes the default locale must put the
  // C locale back itself.
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const env = ::testing::AddGlobalTestEnvironment(new CLocale);
} // namespace

TEST(FavouritesRating, TextRoundsToOneDecimalWithoutLeadingZero) {
  // Rounding comes before the zeros are dropped: 99.96 becomes 100.0 and shows as 100, while 0.04
  // becomes 0.0 and leaves no digit at all. 12.25 pins a half as rounding up.
  const struct {
    double rating;
    const char* text;
  } cases[] = {
      {50, "50 %"},          {100.0 / 3, "33.3 %"}, {0.5, ".5 %"},          {99.96, "100 %"},
      {0.04, " %"},          {0, " %"},             {75, "75 %"},           {2000.0 / 2001 * 100, "100 %"},
      {1.0 / 2001 * 100, " %"}, {0.05, ".1 %"},     {12.25, "12.3 %"},      {100, "100 %"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RatingText(c.rating), QString::fromLatin1(c.text)) << c.rating;
}

TEST(FavouritesRating, ReadingACellWithoutNumberRaisesTheConversionError) {
  EXPECT_DOUBLE_EQ(ReadRating("33.3 %"), 33.3);
  EXPECT_DOUBLE_EQ(ReadRating(".5 %"), 0.5);
  EXPECT_DOUBLE_EQ(ReadRating("100 %"), 100);
  // None of these cells holds a digit, and all three must give the same message with nothing
  // between the quotes.
  for (const char* cell : {" %", "", "%"}) {
    try {
      ReadRating(QString::fromLatin1(cell));
      ADD_FAILURE() << "no error for '" << cell << "'";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
    }
  }
}

TEST(FavouritesCompare, ByColumn) {
  auto row = [](int column, const QString& text) {
    QStringList cells{"s", "u", "d", "0", "0 %"};
    cells[column] = text;
    return cells;
  };
  // Dates compare as text, so April 2030 precedes December 1999. The two large visit counts differ
  // by more than an int can hold. Ratings less than one apart count as equal: 33.3 against 33.9
  // gives 0, 27.1 against 25.5 gives 1.
  const struct {
    int column;
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {ColSite, "alpha", "Beta", -1},
      {ColUrl, "http://ABC", "http://abd", -1},
      {ColUrl, "http://abc", "HTTP://ABC", 0},
      {ColUrl, "abc", "abcd", -1},
      {ColLast, "April 01 2030", "December 31 1999", -1},
      {ColVisits, "9", "10", -1},
      {ColVisits, "2147483647", "-2147483647", 1},
      {ColRating, "33.3 %", "33.9 %", 0},
      {ColRating, "25 %", "75 %", -1},
      {ColRating, "27.1 %", "25.5 %", 1},
  };
  for (const auto& c : cases) {
    const int r = CompareRows(c.column, row(c.column, c.a), row(c.column, c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.column << " " << c.a << " " << c.b;
  }
  EXPECT_THROW(CompareRows(ColRating, row(ColRating, " %"), row(ColRating, "50 %")), std::runtime_error);
}

TEST(FavouritesSort, FinishesAndKeepsEveryRowWhateverTheComparisonsAnswer) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 3, 17, 64, 101}) {
    // Random answers of -1, 0 or 1 can contradict each other, which std::sort does not allow. The
    // cast comes before the subtraction because 0 - 1 would wrap in unsigned arithmetic.
    const std::vector<int> order = SortOrder(n, [&](int, int) { return int(rng() % 3) - 1; });
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(sorted[size_t(i)], i) << n;
  }
  // The ratings comparison is not transitive; ascending pairs are still in order.
  const std::vector<double> ratings{27.1, 25.5, 26.2, 90, 1};
  // The cast cuts the fraction: 27.1 equals 26.2 and 26.2 equals 25.5, yet 27.1 exceeds 25.5. Only
  // the ends are checked, as 1 and 90 lie far from the rest.
  const std::vector<int> order = SortOrder(int(ratings.size()), [&](int a, int b) {
    return int(ratings[size_t(a)] - ratings[size_t(b)]);
  });
  EXPECT_EQ(order.front(), 4);
  EXPECT_EQ(order.back(), 3);
}

TEST(FavouritesSort, StableForEqualRows) {
  const std::vector<int> keys{2, 1, 2, 1, 2};
  const std::vector<int> order = SortOrder(5, [&](int a, int b) { return keys[size_t(a)] - keys[size_t(b)]; });
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4}));
}

TEST(FavouritesExport, FourLinesPerRowEachEndingInCrLf) {
  const std::vector<QStringList> rows{{"Site A", "http://127.0.0.1/a", "03 07 2026", "3", "75 %"},
                                      {"Site B", "", "12 30 1899", "1", "25 %"}};
  const QStringList lines = ExportLines(rows);
  // The site name is left out, and an empty address still takes its line, so every row keeps its
  // four lines.
  EXPECT_EQ(lines, (QStringList{"http://127.0.0.1/a", "03 07 2026", "3", "75 %", "", "12 30 1899", "1", "25 %"}));
  EXPECT_EQ(ExportBytes(lines), QByteArray("http://127.0.0.1/a\r\n03 07 2026\r\n3\r\n75 %\r\n\r\n12 30 1899\r\n1\r\n25 %\r\n"));
}

TEST(FavouritesRating, UsesTheUserDecimalSeparator) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(RatingText(100.0 / 3), "33,3 %");
  EXPECT_EQ(RatingText(0.5), ",5 %");
  EXPECT_DOUBLE_EQ(ReadRating("33,3 %"), 33.3);
  const int r = CompareRows(ColRating, {"", "", "", "", "26,9 %"}, {"", "", "", "", "26,2 %"});
  EXPECT_EQ(r, 0);
  // The default locale is shared by the whole process, so later tests depend on this reset.
  QLocale::setDefault(QLocale::c());
}
