/*
 * Checks the browser control's helper functions without a browser: address parsing, error pages,
 * progress numbers, file names and type descriptions. Most tests run a table of inputs against
 * fixed results, while the MIME tests take QMimeDatabase as the reference that mimeDescription has
 * to match. They do so first in this process, under several default locales, and then in a child
 * process. The child is needed to give the lookup prepared MIME folders and locale variables: the
 * folders are written, update-mime-database indexes them, and the probe program returns both
 * answers as JSON for comparison.
 */
#include "platform/WebBrowserLogic.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace platform::webbrowser;

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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

// "HTTPS" is in capitals because schemes compare without regard to case. An empty scheme does not
// count as network.
TEST(WebBrowserAddress, OnlyNetworkSchemesAreBlockedOffLine) {
  for (const char* s : {"http", "HTTPS", "ws", "wss", "ftp"})
    EXPECT_TRUE(isNetworkScheme(QString::fromLatin1(s))) << s;
  for (const char* s : {"file", "data", "about", "blob", "qrc", ""})
    EXPECT_FALSE(isNetworkScheme(QString::fromLatin1(s))) << s;
}

// Being off line overrides the syntax and certificate titles, as the two rows for -300 and -201
// show, but not -3, which gives an empty title either way.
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
  // Holds a tag, both kinds of quote and a backslash at the end, the characters that could break
  // out of HTML text or of a script string.
  const QString address = QStringLiteral("http://127.0.0.1/<script>alert(1)</script>\"'\\");
  const QString html = errorPageHtml(QStringLiteral("Cannot find server"), address, false);
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Cannot find server</title>")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
  const QString script = errorPageScript(QStringLiteral("Cannot find server"), address, false);
  EXPECT_FALSE(script.contains(QStringLiteral("<script>"))); // escaped as HTML before it goes into the script
}

// The pair must give back the percentage by integer division, progress * 100 / progressMax, for
// every percentage below 100.
TEST(WebBrowserProgress, PairGivesTheEnginePercentage) {
  // The largest value is the 32-bit maximum divided by 100: at 1 percent it needs a maximum of
  // 2,147,483,600, which just fits an int.
  const qint64 byteCases[] = {0, 1, 5, 37, 99, 100, 101, 1000, 4096, 65535, 1 << 20, 4194729, 20'000'000, 21'474'836};
  for (qint64 bytes : byteCases) {
    for (int percent = 0; percent < 100; ++percent) {
      const ProgressPair p = progressPair(bytes, percent);
      ASSERT_GT(p.progressMax, 0) << bytes << " " << percent;
      // Widened to 64 bits because progress * 100 can exceed an int.
      EXPECT_EQ(qint64(p.progress) * 100 / p.progressMax, percent) << bytes << " bytes at " << percent;
      EXPECT_NE(p.progress, p.progressMax) << bytes << " " << percent; // that pair reads as finished
      // The progress may be more than the bytes: with 0 bytes at 50 percent, a progress of 0 would
      // read as 0 percent.
      EXPECT_GE(p.progress, bytes) << percent;
    }
  }
}

TEST(WebBrowserProgress, PairNeverDropsBelowTheLastOne) {
  const ProgressPair a = progressPair(5000, 40);
  const ProgressPair b = progressPair(1200, 60, a.progress); // a smaller estimate comes later
  // The smaller 1200 is lifted to the 5000 already reported, and the maximum follows it: at 60
  // percent it has to lie between 8197 and 8333.
  EXPECT_EQ(b.progress, 5000);
  EXPECT_EQ(qint64(b.progress) * 100 / b.progressMax, 60);
}

TEST(WebBrowserProgress, ExactCasesAndTheLimitOf32Bits) {
  EXPECT_EQ(progressPair(0, 0).progress, 0);
  // Even with nothing loaded the maximum is not 0, so whoever divides by it can do so.
  EXPECT_EQ(progressPair(0, 0).progressMax, 100);
  // 1000 * 100 / 50 is 2000. In the next line, 1000 * 100 / 99 is 1010.1, cut to 1010.
  EXPECT_EQ(progressPair(1000, 50).progressMax, 2000);
  EXPECT_EQ(progressPair(1000, 100).progressMax, 1010); // 100 is held at 99 until the end
  // Bytes beyond what 32 bits carry at that percentage: the bytes stay, the maximum is capped.
  const ProgressPair big = progressPair(3'000'000'000LL, 1);
  // 3,000,000,000 bytes at 1 percent would need a maximum of 300,000,000,000. Both numbers are
  // capped instead and the percentage is given up, but the progress stays one below the maximum so
  // that the pair does not read as finished.
  EXPECT_EQ(big.progress, std::numeric_limits<int>::max() - 1);
  EXPECT_EQ(big.progressMax, std::numeric_limits<int>::max());
}

// Each of the nine characters that are not allowed in Windows file names turns into an underscore,
// dots at the start are dropped, and a title with nothing but blanks falls back to "page".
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
  // Without this, a machine lacking the database would compare empty with empty and prove nothing.
  ASSERT_FALSE(html.isEmpty());
  EXPECT_EQ(mimeDescription(QStringLiteral("text/html")), html);
  EXPECT_EQ(mimeDescription(QStringLiteral("TEXT/HTML; charset=utf-8")), html);
  // An unknown type is described by its own name, and an empty one stays empty.
  EXPECT_EQ(mimeDescription(QStringLiteral("application/x-tarvolo-unknown")), QStringLiteral("application/x-tarvolo-unknown"));
  EXPECT_EQ(mimeDescription(QString()), QString());
}

namespace {

// What QMimeDatabase says for a type as a page names it.
QString databaseDescription(const QMimeDatabase& db, const QString& typed) {
  // Cuts the parameters and folds the case: "TEXT/HTML; charset=utf-8" is looked up as
  // "text/html".
  const QString name = typed.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  const QMimeType type = db.mimeTypeForName(name);
  return type.isValid() ? type.comment() : name;
}

// A default-constructed QLocale is a copy of the current default, so the guard must exist before
// the first setDefault(). The destructor also runs when an ASSERT leaves the test early, which
// keeps the locale from leaking into later tests.
struct LocaleGuard {
  QLocale saved;
  ~LocaleGuard() { QLocale::setDefault(saved); }
};

} // namespace

// Every type and alias of this machine's database, under locales with and without their own
// translations, reads exactly as QMimeDatabase has it.
TEST(WebBrowserType, EveryKnownTypeAndAliasReadsAsTheMimeDatabaseHasIt) {
  const QMimeDatabase db;
  QStringList names;
  for (const QMimeType& t : db.allMimeTypes())
    names << t.name();
  ASSERT_FALSE(names.isEmpty());
  qsizetype aliases = 0;
  // allMimeTypes() lists the types under their main names, so the aliases are taken from the
  // shared-mime-info files, where each line holds the alias, a blank and the target.
  for (const QString& path : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/aliases"))) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      if (!line.isEmpty())
        names << line.section(QLatin1Char(' '), 0, 0), ++aliases;
    }
  }
  // Makes sure that aliases are really covered and the loop below does not pass on the main names
  // alone.
  ASSERT_GT(aliases, 0);
  LocaleGuard guard;
  for (const char* locale : {"en_US", "de_DE", "de_CH", "fr_FR", "pt_BR", "C", "zh_TW", "sw_KE"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    // Differences are collected per locale and the first 20 shown, since one mistake could
    // otherwise fail for hundreds of names.
    QStringList wrong;
    for (const QString& name : std::as_const(names)) {
      const QString expected = databaseDescription(db, name), got = mimeDescription(name);
      if (got != expected)
        wrong << name + QStringLiteral(": ") + got + QStringLiteral(" instead of ") + expected;
    }
    EXPECT_TRUE(wrong.isEmpty()) << locale << "\n" << wrong.mid(0, 20).join(QLatin1Char('\n')).toStdString();
  }
  // The loop ended with sw_KE, while the German answers were asked for earlier. An answer
  // remembered without regard to the locale would now come back in the wrong language.
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(mimeDescription(QStringLiteral("text/html")), db.mimeTypeForName(QStringLiteral("text/html")).comment())
      << "a second look, from the remembered answers, is in the same language";
}

namespace {

// A package file for update-mime-database.
void writePackage(const QString& mimeDir, const QByteArray& types) {
  // ASSERT macros return from the function without a value, so a helper using them has to return
  // void.
  ASSERT_TRUE(QDir().mkpath(mimeDir + "/packages"));
  QFile file(mimeDir + "/packages/tarvolo-test.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
             types + "</mime-info>\n");
  // Flushes the text to disk before another process reads it.
  file.close();
  QProcess update;
  // Splits the package into one XML file per type and writes the index files, among them
  // mime/aliases.
  update.start(QStringLiteral("update-mime-database"), {mimeDir});
  ASSERT_TRUE(update.waitForFinished(60000)) << "update-mime-database (shared-mime-info) is needed";
  ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
}

void writeFile(const QString& path, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  // Append, because mime/aliases already exists by then and its generated entries have to stay.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
  file.write(text);
}

// One name asked under one locale: "ours" and "qt" are the two descriptions the child process
// reports, which the tests expect to be equal.
struct ProbeAnswer {
  QString locale, name, ours, qt;
};

// The answers of a fresh process with these MIME directories and locale variables.
std::vector<ProbeAnswer> probe(const QString& dataHome, const QString& dataDirs, const QStringList& locales,
                               const QStringList& names, const QMap<QString, QString>& localeVariables = {}) {
  // The rest of the environment is inherited, but the machine's own locale variables are removed
  // so that they cannot change the answers. keys() returns a separate list, so removing entries
  // during the loop is allowed.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : env.keys())
    if (key.startsWith(QLatin1String("LC_")) || key == QLatin1String("LANG") || key == QLatin1String("LANGUAGE"))
      env.remove(key);
  for (auto it = localeVariables.cbegin(); it != localeVariables.cend(); ++it)
    env.insert(it.key(), it.value());
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
  QStringList args;
  // Without a list of locales the option is left out, and the child runs with the locale its
  // environment gives it.
  if (!locales.isEmpty())
    args << QStringLiteral("--locales") << locales.join(QLatin1Char(','));
  // Program arguments end at a NUL character, and one of the names contains one, so names are
  // percent-encoded. Slash, semicolon, equals sign and blank stay readable.
  for (const QString& name : names)
    args << QString::fromLatin1(name.toUtf8().toPercentEncoding("/;= "));
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(MIME_PROBE), args);
  std::vector<ProbeAnswer> answers;
  if (!child.waitForFinished(60000) || child.exitCode() != 0) {
    ADD_FAILURE() << "the probe failed: " << child.readAllStandardError().toStdString();
    return answers;
  }
  for (const QJsonValue& v : QJsonDocument::fromJson(child.readAllStandardOutput()).array()) {
    const QJsonObject o = v.toObject();
    answers.push_back({o["locale"].toString(), o["name"].toString(), o["ours"].toString(), o["qt"].toString()});
  }
  // One answer is due per locale and name, counting an empty locale list as one: 10 locales and 28
  // names make 280.
  EXPECT_EQ(answers.size(), size_t(std::max<qsizetype>(1, locales.size()) * names.size()));
  return answers;
}

QString answerFor(const std::vector<ProbeAnswer>& answers, const QString& locale, const QString& name) {
  for (const ProbeAnswer& a : answers)
    if (a.locale == locale && a.name == name)
      return a.ours;
  // Differs from an empty string, which is a proper answer for an empty name, so a missing pair
  // shows up in the failure text.
  return QStringLiteral("(no answer)");
}

} // namespace

// The user's own MIME folder overrides the system's, the first of XDG_DATA_DIRS the later
// ones, in QMimeDatabase's order; comments are picked by language as it picks them; and a
// name from a server never reads a file outside the MIME folders.
TEST(WebBrowserType, PrivateMimeFoldersComeFirstAndNamesNeverLeaveThem) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString home = tmp.filePath("home"), first = tmp.filePath("first");
  // The language keys cover awkward cases: a key given twice, underscore and dash forms, a script,
  // a modifier, "C" and "default", and comments that are present but empty.
  writePackage(home + "/mime", R"(
  <mime-type type="text/html"><comment>Private HTML page</comment><comment xml:lang="de">Eigene Seite</comment></mime-type>
  <mime-type type="text/x-tv-both"><comment>From the user's folder</comment></mime-type>
  <mime-type type="text/x-tv-bare"></mime-type>
  <mime-type type="text/x-tv-langs">
    <comment xml:lang="en_US">US English</comment>
    <comment>Untranslated &amp; <![CDATA[<raw>]]> &#x263A;</comment>
    <comment xml:lang="en">English</comment>
    <comment xml:lang="de">Deutsch 1</comment>
    <comment xml:lang="de">Deutsch 2</comment>
    <comment xml:lang="de_CH">Schweizerdeutsch</comment>
    <comment xml:lang="pt">Portugues</comment>
    <comment xml:lang="zh_TW">Taiwan underscore</comment>
    <comment xml:lang="zh-Hant-TW">Taiwan script</comment>
    <comment xml:lang="sr@latin">Serbian latin</comment>
    <comment xml:lang="C">C key</comment>
  </mime-type>
  <mime-type type="text/x-tv-default"><comment>Untranslated</comment><comment xml:lang="default">Default key</comment>
    <comment xml:lang="zh-TW">Taiwan dash</comment><comment xml:lang="fr_Latn">French script</comment></mime-type>
  <mime-type type="text/x-tv-empty"><comment></comment><comment xml:lang="de"></comment><comment xml:lang="fr">Francais</comment></mime-type>
  <mime-type type="text/x-tv-target"><comment>Target in the user's folder</comment><alias type="text/x-tv-alias"/></mime-type>
  <mime-type type="text/x-TV-Mixed"><comment>Mixed case</comment><alias type="text/x-tv-to-mixed"/></mime-type>
)");
  // Repeats types of the user's folder on purpose: one with another comment, one that has no
  // comment there, the same alias with another target, and an alias named like a type that exists
  // there.
  writePackage(first + "/mime", R"(
  <mime-type type="text/x-tv-both"><comment>From the first system folder</comment></mime-type>
  <mime-type type="text/x-tv-bare"><comment>Not read: the user's folder has the type</comment></mime-type>
  <mime-type type="text/x-tv-only-first"><comment>Only in the first system folder</comment></mime-type>
  <mime-type type="text/x-tv-other"><comment>Other target</comment><alias type="text/x-tv-alias"/></mime-type>
  <mime-type type="text/x-tv-third"><comment>Third</comment><alias type="text/x-tv-target"/></mime-type>
)");
  // Files a name would reach if it were taken as a path, each naming that type.
  const std::pair<QString, QString> reached[] = {
      {"../secret", home + "/secret.xml"},
      {"text/../../secret2", home + "/secret2.xml"},
      {"../../etc/passwd", tmp.filePath("etc/passwd.xml")},
      {"a/b/c", home + "/mime/a/b/c.xml"},
      {"/secret", home + "/mime/secret.xml"},
      {"text/", home + "/mime/text/.xml"},
      {"text/.hidden", home + "/mime/text/.hidden.xml"},
  };
  // Each file declares the very name that would lead to it, so a lookup that opens it would answer
  // "Secret". For example, "../secret" taken from home/mime leads to home/secret.xml.
  for (const auto& [type, path] : reached)
    writeFile(path, "<?xml version=\"1.0\"?><mime-type type=\"" + type.toUtf8() + "\"><comment>Secret</comment></mime-type>");
  // Tries the detour through an alias whose target is a path. It has to come after writePackage(),
  // which generates this file.
  writeFile(home + "/mime/aliases", "text/x-tv-evil ../secret\n");

  // None of these may be resolved, so the expected answer is the name itself, unchanged: not cut
  // at the NUL character and not shortened from its 5000 letters.
  const QStringList hostile{"../secret", "text/../../secret2", "../../etc/passwd", "a/b/c", "/secret", "text/",
                            "text/.hidden", "text/x-tv-evil", QStringLiteral("text/html") + QChar(0) + "x",
                            "text/" + QString(5000, QLatin1Char('a'))};
  QStringList names{"text/html", "TEXT/HTML; charset=utf-8", "text/x-tv-both", "text/x-tv-bare", "text/x-tv-langs",
                    "text/x-tv-default", "text/x-tv-empty", "text/x-tv-alias", "text/x-tv-target", "text/x-tv-only-first",
                    "text/x-tv-to-mixed", "text/x-tv-mixed", "text/x-tv-unknown", "text/plain", "application/x-pdf",
                    "", "  ; x", "text/html\n"};
  names += hostile;
  const QStringList locales{"C", "en_US", "en_GB", "de_DE", "de_CH", "fr_FR", "pt_BR", "zh_TW", "sr_RS", "sw_KE"};
  // The real system folder comes last, so ordinary types such as text/plain are still found.
  const QString dirs = first + ":/usr/share";
  const auto answers = probe(home, dirs, locales, names);
  // The main check, over all locales and names. The fixed texts below are needed as well, because
  // the two sides would also agree if neither had read the prepared folders.
  for (const ProbeAnswer& a : answers)
    EXPECT_EQ(a.ours, a.qt) << a.locale.toStdString() << " " << a.name.left(60).toStdString();

  // The folders really were read, in their order.
  EXPECT_EQ(answerFor(answers, "en_US", "text/html"), "Private HTML page");
  // There is no de_CH comment for this type, so the plain "de" one is used.
  EXPECT_EQ(answerFor(answers, "de_CH", "text/html"), "Eigene Seite");
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-both"), "From the user's folder");
  // The user's folder has the type without a comment. That entry still hides the one in the first
  // system folder, so the name is all that is left.
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-bare"), "text/x-tv-bare");
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-only-first"), "Only in the first system folder");
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-alias"), "Target in the user's folder");
  // The name is a type in the user's folder but also an alias in the first system folder, and the
  // alias wins. The line above shows that aliases are followed one step only: text/x-tv-alias
  // stops at text/x-tv-target and does not go on to "Third".
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-target"), "Third");
  EXPECT_EQ(answerFor(answers, "C", "text/x-tv-to-mixed"), "Mixed case");
  EXPECT_EQ(answerFor(answers, "en_GB", "text/x-tv-langs"), "English");
  // There is no French comment here, so the untranslated one is used, with its entity, CDATA
  // section and character reference decoded.
  EXPECT_EQ(answerFor(answers, "fr_FR", "text/x-tv-langs"), QString::fromUtf8("Untranslated & <raw> \u263A"));
  EXPECT_EQ(answerFor(answers, "C", "text/plain"), QMimeDatabase().mimeTypeForName("text/plain").comment());
  for (const QString& name : hostile)
    EXPECT_EQ(answerFor(answers, "C", name), name);

  // The locale as the environment gives it, with a list of languages.
  const QMap<QString, QString> environments[] = {
      {{"LANG", "de_CH.UTF-8"}, {"LANGUAGE", "fr_CA:pt_BR:de"}},
      {{"LANG", "zh_TW.UTF-8"}},
      {{"LC_ALL", "C"}},
      {{"LANG", "sw_KE.UTF-8"}, {"LANGUAGE", "sw"}},
  };
  // No locale list is passed, so the child takes its language from these variables. LANGUAGE holds
  // several languages in order of preference, and the answers are compared only with Qt's.
  for (const auto& variables : environments)
    for (const ProbeAnswer& a : probe(home, dirs, {}, names, variables))
      EXPECT_EQ(a.ours, a.qt) << variables.first().toStdString() << " " << a.name.left(60).toStdString();
}
