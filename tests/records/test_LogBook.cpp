// The settings dialog's Log book page: loading, Reset and the report file.
#include "support/AppFixture.h"
#include "support/FileFaults.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

using namespace platform;
using testsupport::AppFixture;

namespace {
inline TDateTime at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) { return testsupport::dateTime(y, m, d, hh, mm, ss); }

// The day's key is created even when both times are left out. A missing optional leaves the value
// absent, which is not the same as storing a time of zero.
void storeDay(const QString& name, std::optional<TDateTime> start, std::optional<TDateTime> end) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Log, name, true));
  if (start)
    reg.WriteTime("Start", *start);
  if (end)
    reg.WriteTime("End", *end);
}

QStringList column(int c) {
  QStringList texts;
  for (int i = 0; i < SettingsForm->LogListView->topLevelItemCount(); ++i)
    texts << SettingsForm->LogListView->topLevelItem(i)->text(c);
  return texts;
}

// A file that can't be opened reads as empty, so this result alone does not tell a missing report
// from an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LogBookTest : public AppFixture {
protected:
  // The clock is fixed before any page loads, because both the load and the report take the
  // current time from it. ProgramFolder points into a temporary folder and needs its closing
  // slash, as the reports' path is built onto it.
  void SetUp() override {
    createForms();
    testsupport::processFor(200); // the window system's own activation of the main window
    SettingsForm->ShowClockCheckBox->setChecked(false);
    setNow(QDateTime(QDate(2026, 5, 14), QTime(15, 20, 7)));
    ProgramFolder = programDir.path() + "/";
  }
  void TearDown() override {
    // The clock is set for the whole process. Without this reset, tests that run later would
    // inherit the fixed time.
    setClock({});
    AppFixture::TearDown();
  }
  void setNow(const QDateTime& now) {
    // The lambda keeps its own copy of the time, since it is called long after the parameter is
    // gone.
    setClock([now] { return now; });
  }
  QString reportDir() const { return programDir.path() + "/Log book reports/"; }
  std::vector<QString> informations() const {
    std::vector<QString> t;
    for (const auto& m : messages.shown)
      if (m.kind == MsgKind::Information)
        t.push_back(m.text);
    return t;
  }
  // Removes itself and its contents when the fixture is destroyed, so each test starts without
  // reports.
  QTemporaryDir programDir;
};
} // namespace

TEST_F(LogBookTest, LoadShowsEachDayWithTheLoadTimeForAMissingTime) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  storeDay("05 12 2026", std::nullopt, at(2026, 5, 12, 11, 0, 0));
  storeDay("05 11 2026", at(2026, 5, 11, 8, 0, 0), std::nullopt);
  SettingsForm->TabSheet2Show();
  // The clock stands at 15:20:07, so this text can be predicted. The filled-in time is not checked
  // against the other one: 05 12 gets a start of 15:20:07 although it ended at 11:00.
  const QString loaded = TimeToStr(at(2026, 5, 14, 15, 20, 7));
  EXPECT_EQ(column(0), (QStringList{"05 11 2026", "05 12 2026", "05 13 2026"}));
  EXPECT_EQ(column(1), (QStringList{TimeToStr(at(2026, 5, 11, 8, 0, 0)), loaded, TimeToStr(at(2026, 5, 13, 9, 0, 0))}));
  EXPECT_EQ(column(2), (QStringList{loaded, TimeToStr(at(2026, 5, 12, 11, 0, 0)), TimeToStr(at(2026, 5, 13, 17, 30, 0))}));
}

TEST_F(LogBookTest, PageComingIntoViewLoadsTheListAndTheOptionOffLeavesItEmpty) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  // The pass with the option off comes first, while the list has not been filled yet. The entry is
  // stored in both passes, so 0 rows can only come from the option.
  for (bool on : {false, true}) {
    SettingsForm->LogCheckBox->setChecked(on);
    SettingsForm->PageControl1->setActivePageIndex(2);
    int rows = -1;
    QTimer::singleShot(0, SettingsForm, [&] {
      rows = SettingsForm->LogListView->topLevelItemCount();
      SettingsForm->BitBtn3->click();
    });
    SettingsForm->ShowModal();
    EXPECT_EQ(rows, on ? 1 : 0);
  }
}

TEST_F(LogBookTest, AnUndecodableTimeShowsTheErrorAndKeepsTheRowsBeforeIt) {
  storeDay("05 11 2026", at(2026, 5, 11, 8, 0, 0), at(2026, 5, 11, 9, 0, 0));
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Log, "05 12 2026", true));
    // This day has no Start either, which is no error in itself. The number stored where a time is
    // expected is what stops the load, and the message names that value.
    reg.WriteInteger("End", 5);
  }
  storeDay("05 13 2026", at(2026, 5, 13, 8, 0, 0), at(2026, 5, 13, 9, 0, 0));
  SettingsForm->PageControl1->setActivePageIndex(2);
  QTimer::singleShot(0, SettingsForm, [] { SettingsForm->BitBtn3->click(); });
  SettingsForm->ShowModal();
  EXPECT_EQ(column(0), QStringList{"05 11 2026"});
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'End'");
}

TEST_F(LogBookTest, ResetAsksAndOnlyYesEmptiesStoreAndList) {
  // With the option off the list is empty while the store still holds the day. Reset must ask and
  // erase the stored entries in that state too.
  for (bool logOn : {true, false}) {
    storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
    SettingsForm->LogCheckBox->setChecked(logOn);
    SettingsForm->ConfirmationCheckBox->setChecked(false);
    SettingsForm->TabSheet2Show();
    const int rows = SettingsForm->LogListView->topLevelItemCount();
    // No comes first because it has to leave everything in place for Yes to erase. The row count
    // after No is 1 or 0, depending on the logging option.
    for (int answer : {int(mrNo), int(mrYes)}) {
      messages.shown.clear();
      messages.answer = answer;
      SettingsForm->BitBtn2->click();
      ASSERT_EQ(messages.shown.size(), 1u) << "a question and no message after it";
      EXPECT_EQ(messages.shown[0].kind, MsgKind::Question);
      EXPECT_EQ(messages.shown[0].caption, "start a brand new page ?");
      EXPECT_EQ(messages.shown[0].text,
                "You are about to erase all the entries in the Log book.  Are you sure you would like to do that ?");
      TRegistry reg;
      EXPECT_EQ(reg.KeyExists(keys::Log), answer == mrNo);
      EXPECT_EQ(SettingsForm->LogListView->topLevelItemCount(), answer == mrNo ? rows : 0);
    }
  }
}

TEST_F(LogBookTest, SaveWritesTheListAsShownUnderTheDayPattern) {
  storeDay("05 12 2026", at(2026, 5, 12, 9, 0, 0), at(2026, 5, 12, 17, 30, 0));
  storeDay("05 13 2026", at(2026, 5, 13, 8, 15, 0), at(2026, 5, 13, 8, 45, 0));
  SettingsForm->TabSheet2Show();
  // The list now differs from the store in one cell, and the stored entries are deleted before
  // saving. The report can match only if it is built from the rows on display.
  SettingsForm->LogListView->topLevelItem(1)->setText(2, "edited"); // what the list shows is reported
  {
    TRegistry reg;
    reg.DeleteKey(keys::Log);
  }
  // A pattern with the month's name would give the report another file name and another closing
  // line. Saving has to switch back to the day pattern first and leaves it in force afterwards.
  setShortDateFormat("mmmm dd yyyy");
  SettingsForm->BitBtn9->click();
  EXPECT_EQ(ShortDateFormat(), "mm dd yyyy");
  const QString name = reportDir() + "05 14 2026.txt";
  const QByteArray expected = ("The connexion report :\r\n"
                               "\r\n"
                               "05 12 2026    Start: " + TimeToStr(at(2026, 5, 12, 9, 0, 0)) +
                               "    End: " + TimeToStr(at(2026, 5, 12, 17, 30, 0)) + "\r\n"
                               "05 13 2026    Start: " + TimeToStr(at(2026, 5, 13, 8, 15, 0)) + "    End: edited\r\n"
                               "\r\n"
                               "This report was generated on 05 14 2026 " + TimeToStr(at(2026, 5, 14, 15, 20, 7)) +
                               "  Using Tarvolo 1.0\r\n").toUtf8();
  EXPECT_EQ(readFile(name), expected);
  EXPECT_TRUE(messages.shown.empty()) << "Confirm ticked: no message";
}

TEST_F(LogBookTest, SaveAtMidnightReplacesTheDaysReportAndNamesItWhenConfirmIsCleared) {
  storeDay("05 13 2026 é", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->TabSheet2Show();
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  SettingsForm->BitBtn9->click();
  // Same day, so the second save meets the first one's file and must replace it: one file remains,
  // but two messages. At exactly midnight the time is left out, and just the two spaces separate
  // the date from "Using".
  setNow(QDateTime(QDate(2026, 5, 14), QTime(0, 0, 0)));
  SettingsForm->BitBtn9->click();
  const QString name = reportDir() + "05 14 2026.txt";
  const QByteArray text = readFile(name);
  EXPECT_TRUE(text.endsWith("This report was generated on 05 14 2026  Using Tarvolo 1.0\r\n")) << text.toStdString();
  // The é of the stored name takes two bytes in UTF-8, C3 A9. A report in a one-byte encoding
  // would fail here.
  EXPECT_TRUE(text.contains("05 13 2026 \xc3\xa9    Start: ")) << "UTF-8 text";
  EXPECT_EQ(QDir(reportDir()).entryList(QDir::Files), QStringList{"05 14 2026.txt"});
  const QString message = "OK, this paper from the current Log book was saved into a file called: " + name;
  EXPECT_EQ(informations(), (std::vector<QString>{message, message}));
}

TEST_F(LogBookTest, SaveOfAnEmptyListDoesNothing) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->LogCheckBox->setChecked(false);
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  SettingsForm->TabSheet2Show();
  setShortDateFormat("mmmm dd yyyy");
  SettingsForm->BitBtn9->click();
  EXPECT_TRUE(messages.shown.empty());
  // The pattern set above is still in force, so saving an empty list ends before it touches the
  // date pattern, not merely before it writes the file.
  EXPECT_EQ(ShortDateFormat(), "mmmm dd yyyy");
  EXPECT_FALSE(QFileInfo::exists(reportDir() + "05 14 2026.txt"));
}

TEST_F(LogBookTest, AReportThatCannotBeCreatedShowsTheErrorAndNoConfirmation) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->TabSheet2Show();
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  for (bool fileForFolder : {false, true}) {
    messages.shown.clear();
    // Clears what the previous pass left. The folder standing in for the file lies inside the
    // report folder, and the next pass needs that place for its blocking file.
    QDir(reportDir()).removeRecursively();
    if (fileForFolder) { // a file where the folder would be made: no silent move elsewhere
      QFile blocker(programDir.path() + "/Log book reports");
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
      ASSERT_TRUE(QDir().mkpath(reportDir() + "05 14 2026.txt")); // a folder in the file's place
    }
    SettingsForm->BitBtn9->click();
    ASSERT_EQ(messages.errors().size(), 1u) << fileForFolder;
    // Both obstacles give the same message, naming the report itself even when it is the folder
    // that could not be made.
    EXPECT_EQ(messages.errors()[0], ErrorBoxText("Cannot create file " + reportDir() + "05 14 2026.txt"));
    EXPECT_TRUE(informations().empty());
    EXPECT_EQ(ShortDateFormat(), "mm dd yyyy");
    // Takes away the blocking file of the second pass. After the first pass this path is a folder,
    // which QFile::remove leaves alone.
    QFile::remove(programDir.path() + "/Log book reports");
  }
}

TEST_F(LogBookTest, AReportThatCannotBeWrittenWholeShowsTheErrorAndKeepsTheEarlierFile) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->TabSheet2Show();
  SettingsForm->ConfirmationCheckBox->setChecked(false);
  const QString name = reportDir() + "05 14 2026.txt";
  SettingsForm->BitBtn9->click();
  const QByteArray earlier = readFile(name);
  ASSERT_FALSE(earlier.isEmpty());
  // A second day makes the next report differ from the earlier one, so a file that was replaced or
  // partly overwritten would not compare equal.
  storeDay("05 14 2026", at(2026, 5, 14, 9, 0, 0), at(2026, 5, 14, 10, 0, 0));
  SettingsForm->TabSheet2Show();
  const QString error = ErrorBoxText("Cannot write file " + name);
  // The disk-full pass runs first because it needs the earlier report in place. The device pass
  // then deletes that report to put a link there.
  for (bool device : {false, true}) {
    messages.shown.clear();
    if (device) {
      ASSERT_TRUE(QFile::remove(name));
      ASSERT_TRUE(testsupport::makeFullDeviceLink(name));
      SettingsForm->BitBtn9->click();
      EXPECT_FALSE(QFileInfo(name).isFile()) << "the device is not replaced";
    } else {
      // The fault lasts as long as this object, that is to the end of the block, so the earlier
      // report is read back under normal conditions.
      testsupport::DiskFullAfter full(60); // the disk fills up in the report's second line
      SettingsForm->BitBtn9->click();
    }
    ASSERT_EQ(messages.errors(), std::vector<QString>{error}) << (device ? "full device" : "disk full");
    EXPECT_TRUE(informations().empty()) << "no confirmation";
    if (!device) {
      EXPECT_EQ(readFile(name), earlier) << "the earlier report stays whole";
    }
  }
}

TEST_F(LogBookTest, LineBreaksInAStoredNameStayOnTheirLineOfTheReport) {
  storeDay("05 13\r\n2026\n", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->TabSheet2Show();
  SettingsForm->BitBtn9->click();
  const QList<QByteArray> lines = readFile(reportDir() + "05 14 2026.txt").split('\n');
  // Splitting at LF gives one part more than there are lines, the empty one after the last LF. A
  // raw line break from the name would raise the number above six.
  ASSERT_EQ(lines.size(), 6) << "five lines, each ended by CR LF";
  // CR becomes %0D and LF becomes %0A, so "05 13\r\n2026\n" stays on the third line, after the
  // title and the blank one. The final CR belongs to the line's own ending, as the split took only
  // the LF.
  EXPECT_EQ(lines[2], "05 13%0D%0A2026%0A    Start: " + TimeToStr(at(2026, 5, 13, 9, 0, 0)).toUtf8() + "    End: " +
                          TimeToStr(at(2026, 5, 13, 17, 30, 0)).toUtf8() + '\r');
}

TEST_F(LogBookTest, ResetThatTheStoreRefusesShowsTheRefusalAndEmptiesTheListAllTheSame) {
  storeDay("05 13 2026", at(2026, 5, 13, 9, 0, 0), at(2026, 5, 13, 17, 30, 0));
  SettingsForm->TabSheet2Show();
  ASSERT_EQ(SettingsForm->LogListView->topLevelItemCount(), 1);
  // Without a condition on the name, the trigger refuses the deletion of any key, so Reset can't
  // remove even a part of the log.
  ASSERT_TRUE(store.exec("CREATE TRIGGER no_delete BEFORE DELETE ON keys BEGIN SELECT RAISE(ABORT, 'no'); END;"));
  messages.answer = mrYes;
  SettingsForm->BitBtn2->click();
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], ErrorBoxText("Failed to set data for '" + keys::Log + "'"));
  // List and store differ on purpose here: the view is emptied even though the entry below is
  // still stored.
  EXPECT_EQ(SettingsForm->LogListView->topLevelItemCount(), 0);
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists(keys::Log + "\\05 13 2026")) << "the refused deletion kept the entry";
}

TEST_F(LogBookTest, ShowGridFollowsTheBox) {
  // The box is cleared before it is ticked, so the grid lines are seen following it in both
  // directions.
  SettingsForm->LogGrid->setChecked(false);
  EXPECT_FALSE(SettingsForm->LogListView->GridLines());
  SettingsForm->LogGrid->setChecked(true);
  EXPECT_TRUE(SettingsForm->LogListView->GridLines());
}
