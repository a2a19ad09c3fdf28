// The registry store: typed values and their errors, names without regard to case, listing
// order, deletion of subtrees, and the file it keeps.
#include "platform/Registry.h"
#include "support/StoreFiles.h"
#include "support/TempStore.h"
#include "support/UnusableStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

using platform::ERegistryException;
using platform::RegistryStore;
using platform::TRegDataType;
using platform::TRegistry;

namespace {

// The leading backslash makes the path absolute, so opening it works from whichever key is open.
// CurrentPath gives the same path back without that backslash.
const QString kSetup = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Setup");

class RegistryTest : public ::testing::Test {
protected:
  // Members are built in this order and destroyed in reverse, so the temporary store is in place
  // before reg exists and outlives it.
  testsupport::TempStore store;
  TRegistry reg;
  // Tests start with Setup created and open, so a relative name such as "Gone" means a key below
  // Setup. ASSERT stops the test here if that fails.
  void SetUp() override { ASSERT_TRUE(reg.OpenKey(kSetup, true)); }
};

// The text of the exception `fn` raises, or "" when it raises none.
std::string errorOf(const std::function<void()>& fn) {
  // Other exception types are not caught, so they fail the test instead of passing as a registry
  // error.
  try {
    fn();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "";
}

QByteArray bytes(int n) { return QByteArray(n, '\x01'); }

// The result is masked to the permission bits and so is at most 0777; ~0u for a failed stat can
// therefore never equal an expected mode.
unsigned modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : ~0u;
}

TEST_F(RegistryTest, ValuesReadBackWithTheirTypes) {
  reg.WriteString("Text", QStringLiteral("h\u00e9llo \\ world"));
  reg.WriteInteger("Number", -123456);
  reg.WriteBool("On", true);
  reg.WriteBool("Off", false);
  reg.WriteDateTime("When", 45123.5678);
  // The length is passed because the data starts with a zero byte; taken as a C string it would be
  // empty.
  reg.WriteBinaryData("Blob", QByteArray("\x00\x01\xff", 3));
  // The empty name is a value name like the others: it is read back below and keeps its place in
  // the list of names.
  reg.WriteString("", QStringLiteral("default"));
  // A null QString is written as a text that exists and is empty, so ValueExists is true and the
  // type stays rdString.
  reg.WriteString("Empty", QString());
  reg.WriteBinaryData("NoBytes", QByteArray());

  // Once as written, once as read back from the file by a new connection.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 1) {
      // Closing drops the connection, so the second pass can only pass on what reached the file.
      // The key is opened without the create flag, which also proves that the key itself was kept.
      RegistryStore::close();
      ASSERT_TRUE(reg.OpenKey(kSetup, false));
    }
    EXPECT_EQ(reg.ReadString("Text"), QStringLiteral("h\u00e9llo \\ world"));
    EXPECT_EQ(reg.ReadInteger("Number"), -123456);
    EXPECT_TRUE(reg.ReadBool("On"));
    EXPECT_FALSE(reg.ReadBool("Off"));
    EXPECT_EQ(reg.ReadInteger("On"), 1); // on/off is stored as 0/1
    EXPECT_DOUBLE_EQ(reg.ReadDateTime("When"), 45123.5678);
    EXPECT_EQ(reg.ReadBinaryData("Blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reg.ReadString(""), QStringLiteral("default"));

    EXPECT_EQ(reg.GetDataType("Text"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("Number"), TRegDataType::rdInteger);
    // A date has no type of its own: it is stored as 8 binary bytes, which the size check below
    // confirms.
    EXPECT_EQ(reg.GetDataType("When"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_EQ(reg.GetDataSize("When"), 8);
    EXPECT_EQ(reg.GetDataSize("Number"), 4);
    // A missing value reports -1, which keeps it apart from a value that exists with no bytes.
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_TRUE(reg.ValueExists("Empty"));
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.GetDataType("Empty"), TRegDataType::rdString);
    EXPECT_TRUE(reg.ValueExists("NoBytes"));
    EXPECT_EQ(reg.ReadBinaryData("NoBytes"), QByteArray());
    EXPECT_EQ(reg.GetValueNames(),
              (QStringList{"Text", "Number", "On", "Off", "When", "Blob", "", "Empty", "NoBytes"}));
  }
}

TEST_F(RegistryTest, DateTimeIsEightLittleEndianBytesOfADouble) {
  reg.WriteDateTime("When", 1.5);
  // 1.5 = 0x3FF8000000000000
  EXPECT_EQ(reg.ReadBinaryData("When"), QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8));
  // The way back: 2.0 is 0x4000000000000000, so the 0x40 comes last in little-endian order. Bytes
  // written as plain binary must read as a date, since both share one stored form.
  reg.WriteBinaryData("Raw", QByteArray("\x00\x00\x00\x00\x00\x00\x00\x40", 8));
  EXPECT_DOUBLE_EQ(reg.ReadDateTime("Raw"), 2.0);
}

TEST_F(RegistryTest, AnyNonZeroIntegerReadsAsOn) {
  // The three numbers rule out narrower tests: 2 has its lowest bit clear, -1 is negative and
  // 0x7fffffff is the largest 32-bit value. A check for 1 or for above zero would fail on one of
  // them.
  for (int v : {2, -1, 0x7fffffff}) {
    reg.WriteInteger("Flag", v);
    EXPECT_TRUE(reg.ReadBool("Flag")) << v;
  }
}

TEST_F(RegistryTest, ReadsOfTheWrongKindRaiseThePlatformTexts) {
  reg.WriteString("Text", "abc");
  reg.WriteString("Long", QString(100, 'x'));
  reg.WriteInteger("Number", 5);
  // The sizes are picked around what the typed reads expect: an integer takes 4 bytes and a date
  // 8, so there is binary data that fits exactly, is too short or is too long.
  reg.WriteBinaryData("Four", bytes(4));
  reg.WriteBinaryData("Eight", bytes(8));
  reg.WriteBinaryData("Two", bytes(2));
  reg.WriteBinaryData("Twelve", bytes(12));

  // An empty error means that the read must not raise, because errorOf returns "" in that case.
  struct Case {
    const char* read;
    const char* value;
    const char* error;
  };
  // Two texts are told apart. Binary data too long for the target fails to be fetched: 8 bytes
  // into a 4-byte integer, or 12 into an 8-byte date. Data that fits but has the wrong type or
  // length is an invalid type: 4 binary bytes read as an integer, or 2 as a date. Text is refused
  // by its type whatever its length, as "Long" shows with 100 characters.
  const Case cases[] = {
    {"Integer", "Text", "Invalid data type for 'Text'"},
    {"Integer", "Long", "Invalid data type for 'Long'"},
    {"Integer", "Four", "Invalid data type for 'Four'"},
    {"Integer", "Eight", "Failed to get data for 'Eight'"},
    {"Integer", "Missing", "Failed to get data for 'Missing'"},
    {"Bool", "Text", "Invalid data type for 'Text'"},
    {"Bool", "Eight", "Failed to get data for 'Eight'"},
    {"Bool", "Missing", "Failed to get data for 'Missing'"},
    {"String", "Number", "Invalid data type for 'Number'"},
    {"String", "Eight", "Invalid data type for 'Eight'"},
    {"String", "Missing", ""}, // an absent text reads as empty
    {"DateTime", "Text", "Invalid data type for 'Text'"},
    {"DateTime", "Number", "Invalid data type for 'Number'"},
    {"DateTime", "Two", "Invalid data type for 'Two'"},
    {"DateTime", "Twelve", "Failed to get data for 'Twelve'"},
    {"DateTime", "Missing", "Failed to get data for 'Missing'"},
    {"DateTime", "Eight", ""},
    {"Binary", "Text", "Invalid data type for 'Text'"},
    {"Binary", "Number", "Invalid data type for 'Number'"},
    {"Binary", "Missing", "Failed to get data for 'Missing'"},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.value);
    const std::string read = c.read;
    // The values read are dropped, since the exception text alone is compared. The last branch
    // takes the "Binary" rows.
    std::string got = errorOf([&] {
      if (read == "Integer")
        reg.ReadInteger(name);
      else if (read == "Bool")
        reg.ReadBool(name);
      else if (read == "String")
        reg.ReadString(name);
      else if (read == "DateTime")
        reg.ReadDateTime(name);
      else
        reg.ReadBinaryData(name);
    });
    EXPECT_EQ(got, c.error) << "Read" << c.read << "(" << c.value << ")";
  }
}

TEST_F(RegistryTest, WritesWithoutAnOpenKeyRaise) {
  TRegistry fresh;
  EXPECT_EQ(errorOf([&] { fresh.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
  EXPECT_EQ(errorOf([&] { fresh.WriteInteger("N", 1); }), "Failed to set data for 'N'");
  EXPECT_EQ(errorOf([&] { fresh.WriteDateTime("D", 1); }), "Failed to set data for 'D'");
  // Closing the key puts reg in the same state as a registry object that never opened one, so its
  // writes must raise too.
  reg.CloseKey();
  EXPECT_EQ(errorOf([&] { reg.WriteBool("B", true); }), "Failed to set data for 'B'");
}

TEST_F(RegistryTest, WriteIntoAKeyDeletedMeanwhileRaises) {
  TRegistry other;
  // The second object stays open on the key while reg deletes it, so it is left holding a key that
  // no longer exists.
  ASSERT_TRUE(other.OpenKey(kSetup + "\\Gone", true));
  ASSERT_TRUE(reg.DeleteKey("Gone"));
  EXPECT_EQ(errorOf([&] { other.WriteString("url", "x"); }), "Failed to set data for 'url'");
  // Asking for a value in the deleted key answers false without raising, and the failed write has
  // not brought the key back.
  EXPECT_FALSE(other.ValueExists("url"));
  EXPECT_FALSE(reg.KeyExists("Gone"));
}

// Runs SQL on the store file through a connection of its own; the store lets go of the file
// first (it holds it while open) and opens it again on its next use.
void execOnFile(const QString& path, const char* sql) {
  RegistryStore::close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  char* err = nullptr;
  // SQLite leaves err null on success, so the message is guarded before it is streamed;
  // sqlite3_free accepts null as well.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

TEST_F(RegistryTest, RefusedWritesAndDeletesRaise) {
  reg.WriteString("Before", "x");
  ASSERT_TRUE(reg.OpenKey("Doomed", true));
  // Opening "Doomed" moved reg down into it, so the absolute path is needed to get back. Otherwise
  // the writes and deletes below would look for their names inside Doomed.
  ASSERT_TRUE(reg.OpenKey(kSetup, false));
  // RAISE(ABORT) makes the statement that fired the trigger fail with an SQL error and undoes its
  // changes. The triggers cover inserting and deleting in both tables and updating values, so a
  // write is refused whichever statement the store uses for it.
  execOnFile(store.path(),
             "CREATE TRIGGER no_insert BEFORE INSERT ON vals BEGIN SELECT RAISE(ABORT, 'no'); END;"
             "CREATE TRIGGER no_update BEFORE UPDATE ON vals BEGIN SELECT RAISE(ABORT, 'no'); END;"
             "CREATE TRIGGER no_delete BEFORE DELETE ON keys BEGIN SELECT RAISE(ABORT, 'no'); END;"
             "CREATE TRIGGER no_vdelete BEFORE DELETE ON vals BEGIN SELECT RAISE(ABORT, 'no'); END;"
             "CREATE TRIGGER no_key BEFORE INSERT ON keys BEGIN SELECT RAISE(ABORT, 'no'); END;");
  EXPECT_EQ(errorOf([&] { reg.WriteString("During", "y"); }), "Failed to set data for 'During'");
  EXPECT_EQ(errorOf([&] { reg.WriteInteger("Before", 1); }), "Failed to set data for 'Before'");
  // A refused deletion raises, unlike the deletion of an absent value, which just returns false.
  // The text is the one used for failed writes.
  EXPECT_EQ(errorOf([&] { reg.DeleteValue("Before"); }), "Failed to set data for 'Before'");
  EXPECT_EQ(errorOf([&] { reg.DeleteKey("Doomed"); }), "Failed to set data for 'Doomed'");
  EXPECT_FALSE(reg.OpenKey("New\\Key", true)); // creation refused: the open fails
  // A failed open leaves reg on Setup, so the relative names checked next are still looked up
  // there.
  EXPECT_EQ(reg.CurrentPath(), "Software\\Kembrak\\Tarvolo\\Setup");
  EXPECT_FALSE(reg.ValueExists("During"));
  EXPECT_EQ(reg.ReadString("Before"), "x");
  EXPECT_TRUE(reg.KeyExists("Doomed"));
  // The path had two new levels; not even the first may be left behind.
  EXPECT_FALSE(reg.KeyExists("New"));

  execOnFile(store.path(), "DROP TRIGGER no_insert; DROP TRIGGER no_update; DROP TRIGGER no_delete;"
                           "DROP TRIGGER no_vdelete; DROP TRIGGER no_key;");
  // The same reg goes on working once the triggers are gone, so the refusals left neither it nor
  // the store in a failed state.
  reg.WriteString("After", "z");
  EXPECT_EQ(reg.ReadString("After"), "z");
  EXPECT_TRUE(reg.DeleteKey("Doomed"));
}

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirFirstCase) {
  ASSERT_TRUE(reg.OpenKey("Favourites\\Ma Page", true));
  reg.WriteString("URL", "http://127.0.0.1/a");
  reg.WriteString("url", "http://127.0.0.1/b"); // same value, stored name kept
  EXPECT_EQ(reg.GetValueNames(), QStringList{"URL"});
  EXPECT_EQ(reg.ReadString("Url"), "http://127.0.0.1/b");
  EXPECT_TRUE(reg.ValueExists("uRL"));

  // Unicode case folding, not only a to z.
  reg.WriteInteger(QStringLiteral("\u00c9T\u00c9"), 1);
  // The capital É must match its small form. Folding limited to ASCII, as in SQLite's NOCASE,
  // would miss this and add a second value on the next write.
  EXPECT_TRUE(reg.ValueExists(QStringLiteral("\u00e9t\u00e9")));
  reg.WriteInteger(QStringLiteral("\u00e9t\u00e9"), 2);
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"URL", QStringLiteral("\u00c9T\u00c9")}));

  // Every part of the path is written in another case than the stored one, so the match has to
  // hold at each level.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\kembrak\\TARVOLO\\setup\\favourites\\MA PAGE", false));
  EXPECT_EQ(reg.ReadString("url"), "http://127.0.0.1/b");
  // The create flag is set on purpose: a name that differs only in case must open the existing
  // key. A second key would show up as an empty list of values, or as an extra name in
  // GetKeyNames.
  ASSERT_TRUE(reg.OpenKey("\\software\\kembrak\\tarvolo\\setup\\FAVOURITES", true));
  ASSERT_TRUE(reg.OpenKey("ma page", true)); // no second key
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"URL", QStringLiteral("\u00c9T\u00c9")}));
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\Favourites", false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"Ma Page"});
  ASSERT_TRUE(reg.OpenKey(kSetup, false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"Favourites"});
}

TEST_F(RegistryTest, SubkeysListInCaseInsensitiveNameOrderValuesInCreationOrder) {
  ASSERT_TRUE(reg.OpenKey("URL", true));
  // The names are created out of order and listed by their capitals. '_' (0x5F) comes after 'Z'
  // (0x5A) but before 'a' (0x61), so folding to small letters would wrongly put "_under" ahead of
  // "Alpha". Digits compare as text, so "10" precedes "9". The full parent path is passed each
  // time because an open moves reg into the new key.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "_under", "Zed", "10", "9"})
    ASSERT_TRUE(reg.OpenKeyLiteral(kSetup + "\\URL", name, true)) << name;
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\URL", false));
  // Capital letters order, as the registry compares: digits, letters, then '_'.
  EXPECT_EQ(reg.GetKeyNames(),
            (QStringList{"10", "9", "Alpha", "ALPHA2", "beta", "gamma", "Zed", "_under"}));

  for (const char* name : {"z", "a", "M", ""})
    reg.WriteString(name, "x");
  reg.WriteInteger("a", 7); // a rewrite, even of another type, keeps the place
  reg.WriteString("A", "again");
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"z", "a", "M", ""}));
  // Deleting gives up the place in the order: the value written next as "Z" goes to the end and
  // takes its new case, because no stored "z" is left to match.
  ASSERT_TRUE(reg.DeleteValue("z"));
  reg.WriteString("Z", "new");
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"a", "M", "", "Z"}));
  RegistryStore::close(); // the same orders from the file
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\URL", false));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"a", "M", "", "Z"}));
  EXPECT_EQ(reg.ReadString("a"), "again");
  EXPECT_EQ(reg.GetKeyNames(),
            (QStringList{"10", "9", "Alpha", "ALPHA2", "beta", "gamma", "Zed", "_under"}));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtreeOnly) {
  // One open creates the four levels, so deleting "Log" later has to reach well below its direct
  // subkeys.
  ASSERT_TRUE(reg.OpenKey("Log\\01 02 2024\\Deep\\Deeper", true));
  reg.WriteString("v", "1");
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\Log\\01 03 2024", true));
  reg.WriteString("Start", "x");
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\Logbook", true)); // a sibling sharing the prefix
  reg.WriteString("keep", "y");

  ASSERT_TRUE(reg.OpenKey(kSetup, false));
  // The name is given in another case than the stored one, so deletion follows the same matching
  // rule as opening.
  EXPECT_TRUE(reg.DeleteKey("LOG"));
  EXPECT_FALSE(reg.KeyExists("Log"));
  EXPECT_FALSE(reg.KeyExists(kSetup + "\\Log\\01 02 2024\\Deep"));
  EXPECT_TRUE(reg.KeyExists("Logbook"));
  // Deleting an absent key returns false; it raises only when the store refuses the deletion.
  EXPECT_FALSE(reg.DeleteKey("Log")); // absent now
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"Logbook"});

  // No orphans left behind in the file.
  RegistryStore::close();
  // The rows are counted through SQLite itself, since a row whose parent is gone could not be
  // reached by any path. The store had to be closed first, as it keeps other connections out while
  // open.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.path().toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM keys), (SELECT count(*) FROM vals)", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 6); // the root, Software, Kembrak, Tarvolo, Setup, Logbook
  // The one value left is "keep" in Logbook; "v" and "Start" went with their keys.
  EXPECT_EQ(sqlite3_column_int(s, 1), 1);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(RegistryTest, DeletedKeyCanBeCreatedAgainEmpty) {
  ASSERT_TRUE(reg.OpenKey("Meter", true));
  reg.WriteInteger("Duration", 10);
  // reg is still open on Meter when it deletes that key by its full path, so being open does not
  // protect a key.
  ASSERT_TRUE(reg.DeleteKey(kSetup + "\\Meter"));
  // The new key takes the case of this call, "meter", and must not inherit Duration from the
  // deleted one.
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\meter", true));
  EXPECT_TRUE(reg.GetValueNames().isEmpty());
  EXPECT_EQ(reg.CurrentPath(), "Software\\Kembrak\\Tarvolo\\Setup\\meter");
}

TEST_F(RegistryTest, FailedOpenStaysOnTheOpenKey) {
  reg.WriteString("here", "yes");
  EXPECT_FALSE(reg.OpenKey("\\Software\\Nowhere", false));
  EXPECT_FALSE(reg.OpenKey("Nowhere", false));
  // Here the parent is missing too; without the create flag neither it nor the literal name may be
  // made.
  EXPECT_FALSE(reg.OpenKeyLiteral(kSetup + "\\Missing", "x", false));
  EXPECT_TRUE(reg.HasCurrentKey());
  EXPECT_EQ(reg.CurrentPath(), "Software\\Kembrak\\Tarvolo\\Setup");
  // The read proves that the object still works on Setup, beyond merely reporting its path.
  EXPECT_EQ(reg.ReadString("here"), "yes");
  EXPECT_FALSE(reg.KeyExists("\\Software\\Nowhere")); // nothing was created
}

TEST_F(RegistryTest, RelativeAndAbsolutePaths) {
  ASSERT_TRUE(reg.OpenKey("Accelerators\\Ctrl + Return", true));
  reg.WriteString("Prefix", "http://127.0.0.1/");
  ASSERT_TRUE(reg.OpenKey(kSetup, false));
  // Both forms must find the key: a relative path counts from the open key, Setup, and one with a
  // leading backslash from the root.
  EXPECT_TRUE(reg.KeyExists("Accelerators\\Ctrl + Return"));
  EXPECT_TRUE(reg.KeyExists(kSetup + "\\Accelerators"));
  TRegistry fresh; // a path without a backslash and no open key starts at the root
  ASSERT_TRUE(fresh.OpenKey("Software\\Kembrak\\Tarvolo\\Setup\\Accelerators\\Ctrl + Return", false));
  EXPECT_EQ(fresh.ReadString("Prefix"), "http://127.0.0.1/");
}

TEST_F(RegistryTest, LiteralNamesKeepBackslashes) {
  // Page titles can hold backslashes, which OpenKey would take as separators. This one would split
  // into "C:", "dir" and the rest.
  const QString title = QStringLiteral("C:\\dir\\page \u2014 title");
  // The parent is still read as a path, while the second argument becomes a single key name as it
  // stands.
  ASSERT_TRUE(reg.OpenKeyLiteral(kSetup + "\\URL", title, true));
  reg.WriteString("URL", "http://127.0.0.1/");
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\URL", false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{title});
  EXPECT_FALSE(reg.KeyExists("C:")); // not split into a path
  TRegistry again;
  // Literal names ignore case as well, so the title in capitals finds the same key.
  ASSERT_TRUE(again.OpenKeyLiteral(kSetup + "\\url", title.toUpper(), false));
  EXPECT_EQ(again.ReadString("url"), "http://127.0.0.1/");
  // Deletion needs the literal form too, or the title would be looked up as three nested keys.
  EXPECT_TRUE(reg.DeleteKeyLiteral(kSetup + "\\URL", title));
  EXPECT_TRUE(reg.GetKeyNames().isEmpty());
}

TEST_F(RegistryTest, DeleteValue) {
  reg.WriteString("a", "1");
  EXPECT_TRUE(reg.DeleteValue("A"));
  EXPECT_FALSE(reg.ValueExists("a"));
  // Deleting an absent value reports false without raising, so true means that something was
  // removed.
  EXPECT_FALSE(reg.DeleteValue("a"));
}

TEST_F(RegistryTest, WritesPersistAndTheFileIsReadAgainOnReopen) {
  reg.WriteString("Kept", "yes");
  // reg is left open on Engines, so that its behaviour can be checked after the key has vanished
  // from the file.
  ASSERT_TRUE(reg.OpenKey(kSetup + "\\Engines", true));
  reg.WriteString("Old", "x");
  // Another program changes the file while the store is closed: the store reads it anew.
  execOnFile(store.path(), "PRAGMA foreign_keys=ON; DELETE FROM keys WHERE name='Engines';");
  TRegistry after;
  ASSERT_TRUE(after.OpenKey(kSetup, false));
  EXPECT_EQ(after.ReadString("Kept"), "yes");
  EXPECT_FALSE(after.KeyExists("Engines"));
  // reg still holds the old key and has not been reopened; it must answer false and must not find
  // the value in anything kept from before the close.
  EXPECT_FALSE(reg.ValueExists("Old")); // its key is gone
  ASSERT_TRUE(after.OpenKey("Engines", true));
  after.WriteString("New", "y");
  // The key made again lists just the new value, so "Old" has not come back with the name.
  EXPECT_EQ(after.GetValueNames(), QStringList{"New"});
}

TEST_F(RegistryTest, TheOpenStoreKeepsOtherWritersOut) {
  // Writing first makes sure that the store has the file open, and so holds it, when the second
  // connection tries.
  reg.WriteString("Mine", "x");
  sqlite3* db = nullptr;
  // Opening succeeds even on a held file, since SQLite does not touch the contents until the first
  // statement. The refusal therefore shows up in the exec below.
  ASSERT_EQ(sqlite3_open(store.path().toUtf8().constData(), &db), SQLITE_OK);
  const int rc = sqlite3_exec(db, "DELETE FROM vals", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_NE(rc, SQLITE_OK);
  EXPECT_EQ(reg.ReadString("Mine"), "x");
  // The value is read again after a close, so it comes from the file and not from what the store
  // had in memory.
  RegistryStore::close();
  TRegistry again;
  ASSERT_TRUE(again.OpenKey(kSetup, false));
  EXPECT_EQ(again.ReadString("Mine"), "x");
}

TEST(RegistryStoreTest, DefaultFileIsUnderTheUserConfigFolder) {
  QTemporaryDir dir;
  // qgetenv gives a null array when the variable is unset and an empty one when it is set to
  // nothing. The end of the test relies on this to put back the exact state, unsetting the
  // variable in the first case.
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  // The connection of an earlier test is dropped before the path changes, so the default path
  // applies to a fresh open.
  RegistryStore::close();
  // An unset path makes the store work out its default file, here from the variable just changed.
  RegistryStore::setFilePath(QString());
  const QString expected = dir.path() + "/Kembrak/Tarvolo/registry.db";
  EXPECT_EQ(RegistryStore::filePath(), expected);
  {
    // Neither of the two folders nor the file exists yet; this first open with the create flag has
    // to make them.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kembrak\\Tarvolo\\Setup", true));
    reg.WriteInteger("Left", 3);
  }
  RegistryStore::close();
  EXPECT_TRUE(QFileInfo::exists(expected)); // folders made on the way, the user's alone
  for (const QString& made : {dir.filePath("Kembrak"), dir.filePath("Kembrak/Tarvolo")})
    EXPECT_EQ(modeOf(made), 0700u) << made.toStdString();
  EXPECT_EQ(modeOf(expected), 0600u);
  if (old.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", old);
}

// Each file that is not a sound store of the program (or cannot be written): the store says
// why, reads what it can, never writes to the file, and keeps the run's changes in memory.
TEST(RegistryStoreTest, AFileThatCannotBeUsedIsLeftAloneAndTheRunLivesInMemory) {
  using platform::StoreState;
  // A row names how the file is made, what blocks it, and what the store must then report. state
  // and read are separate because one state can go either way: FolderNotWritable has the values
  // read from a sound file, but nothing to read when the file is absent.
  struct Case {
    const char* name;
    std::function<void(const QString& file)> make; // may leave the file away
    bool unwritableFile, unwritableFolder, locked;
    StoreState state;
    bool read; // the file's values are read
    const char* reason;
  };
  // The three flags stand for a file that cannot be written, a folder that cannot be written and a
  // lock held by another program. A damaged store is not read even in part, whereas a sound one
  // that is merely unwritable still supplies its values.
  const Case cases[] = {
      {"random bytes", [](const QString& f) { testsupport::writeRandomBytes(f); }, false, false, false,
       StoreState::NotAStore, false, "is not a store of Tarvolini"},
      {"another program's database", testsupport::writeForeignDatabase, false, false, false, StoreState::NotAStore,
       false, "is not a store of Tarvolini"},
      {"other columns", testsupport::writeForeignColumns, false, false, false, StoreState::NotAStore, false,
       "is not a store of Tarvolini"},
      {"a damaged page",
       [](const QString& f) {
         testsupport::writeSoundStore(f);
         testsupport::damagePage(f);
       },
       false, false, false, StoreState::Damaged, false, "is damaged"},
      {"a read-only file", testsupport::writeSoundStore, true, false, false, StoreState::ReadOnly, true,
       "is read-only"},
      {"a folder that cannot be written", testsupport::writeSoundStore, false, true, false,
       StoreState::FolderNotWritable, true, "is in a folder that cannot be written"},
      {"no file, a folder that cannot be written", [](const QString&) {}, false, true, false,
       StoreState::FolderNotWritable, false, "cannot be made: its folder cannot be written"},
      {"locked by another program", testsupport::writeSoundStore, false, false, true, StoreState::Locked, false,
       "is locked by another program"},
      {"a folder", [](const QString& f) { QDir().mkdir(f); }, false, false, false, StoreState::Unreadable, false,
       "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::UnusableStore store(c.make, c.unwritableFile, c.unwritableFolder, c.locked);
    ASSERT_TRUE(store.ok());
    const QString& file = store.file();
    // The hash and the folder listing are taken before the store opens, as the baseline for the
    // two checks at the end of the loop.
    const QByteArray before = store.hashBefore();
    const QStringList names = testsupport::namesIn(store.folder());

    // The open comes first, because contentsRead and problemText are then asked about its outcome.
    EXPECT_EQ(RegistryStore::open(), c.state);
    EXPECT_EQ(RegistryStore::contentsRead(), c.read);
    const QString text = RegistryStore::problemText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(file))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    {
      TRegistry reg;
      // Creating the key must succeed in all these states, even with no readable file, since
      // changes go to memory.
      ASSERT_TRUE(reg.OpenKey(kSetup, true));
      // Reading false is real evidence here: ReadBool raises for a missing value, so Clock must
      // have come from the file. Where the file was not read, the value must be absent.
      if (c.read)
        EXPECT_FALSE(reg.ReadBool("Clock")); // the user's settings apply
      else
        EXPECT_FALSE(reg.ValueExists("Clock"));
      // The run goes on with its changes in memory: a record written is read back.
      platform::RegistryTransaction record;
      ASSERT_TRUE(reg.OpenKeyLiteral(kSetup + "\\URL", "New page", true));
      reg.WriteString("URL", "http://127.0.0.1/new");
      record.Commit();
      // The record is read back after the commit, so transactions work on the memory store as they
      // do on a file.
      EXPECT_EQ(reg.ReadString("URL"), "http://127.0.0.1/new");
    }
    // The store is closed before the comparison, so a write made while closing would be caught
    // too. The folder listing also shows side files, such as a journal, that leave the main file
    // unchanged.
    RegistryStore::close();
    EXPECT_EQ(testsupport::hashOf(file), before) << "the file was written";
    EXPECT_EQ(testsupport::namesIn(store.folder()), names);
  }
}

// A first start cut short left an empty file, or none was there: a new store is made, the
// user's alone, and is used, also in a folder whose name SQLite's addresses would misread.
TEST(RegistryStoreTest, AnEmptyOrMissingFileBecomesANewPrivateStore) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    QTemporaryDir top;
    // '%20', '?' and '#' have a meaning of their own in a URI, so a path passed on unescaped would
    // point to another file. QTemporaryDir replaces the XXXXXX with random characters.
    QTemporaryDir dir(top.filePath(QStringLiteral("odd %20 ?#\u00e9-XXXXXX")));
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("registry.db");
    // Opening for writing creates a file of zero bytes, and the temporary QFile closes it at the
    // end of the statement. In the other round the path stays absent.
    if (empty)
      QFile(file).open(QIODevice::WriteOnly);
    RegistryStore::close();
    RegistryStore::setFilePath(file);
    // Both starts count as healthy and give no problem text, unlike a file with foreign contents.
    EXPECT_EQ(RegistryStore::open(), platform::StoreState::Healthy);
    EXPECT_TRUE(RegistryStore::problemText().isEmpty());
    {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(kSetup, true));
      reg.WriteInteger("Left", 3);
    }
    RegistryStore::close();
    EXPECT_EQ(modeOf(file), 0600u);
    // The listing follows the close, so a journal or a half-made file still lying there would fail
    // the test.
    EXPECT_EQ(testsupport::namesIn(dir.path()), QStringList{"registry.db"}) << "no temporary file is left";
    // A new object opens the key without creating it, so the 3 read below must have been kept in
    // the file.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSetup, false));
    EXPECT_EQ(reg.ReadInteger("Left"), 3);
    // The file is released before the temporary folders are removed at the end of the round.
    RegistryStore::close();
  }
}

} // namespace
