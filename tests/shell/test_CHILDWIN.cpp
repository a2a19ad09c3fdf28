// Browser windows: the address box and its accelerators, Go, the control's events in the
// status bar, the history record, and the main window's browser commands.
#include "support/AppFixture.h"
#include "support/LocalHttpServer.h"
#include "platform/web/WebPageInput.h"
#include "platform/DateTime.h"
#include "platform/MediaPlayer.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/WebBrowser.h"
#include "shell/CHILDWIN.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrinter>
#include <QSignalSpy>
#include <QTimer>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebEnginePage>

using namespace platform;
using testsupport::AppFixture;
using testsupport::waitFor;
using testsupport::writeKey;

namespace {

// The sound backend is handed over as a plain function pointer, which cannot capture anything, so
// the names it receives go into this global. A test that uses it has to clear it first.
std::vector<QString> g_played;
void recordPlay(const QString& file, double) { g_played.push_back(file); }

// A closed port on loopback: connecting fails at once.
QString closedPortUrl(const QString& path = "/") {
  return QStringLiteral("http://127.0.0.1:9") + path;
}
} // namespace

class BrowserWindow : public AppFixture {
protected:
  // Creating the forms must not have reported an error. Otherwise later checks that count error
  // messages would start from the wrong number.
  void SetUp() override {
    createForms();
    ASSERT_EQ(messages.errors().size(), 0u);
  }
  // Relies on a new window becoming the active one, so the active child is the window just made.
  TMDIChild* newWindow() {
    MainForm->NewBrowserWindow();
    return MainForm->ActiveMDIChild();
  }
  // Loads a page in the window by typing it and waits until the load is recorded.
  bool load(TMDIChild* c, const QString& url, const QString& title) {
    c->URLBox->setEditText(url);
    c->WebGoClick();
    // The caption alone is not enough, since it can change before the load has ended. The title
    // must differ from the caption the window already shows, or the wait could be satisfied by the
    // previous page.
    return waitFor([&] { return c->Caption() == title && !c->WebBrowser1->Busy(); }, 20000);
  }
};

// ---- address box and accelerators ----

TEST_F(BrowserWindow, AcceleratorsPutTheStoredPiecesAroundTheText) {
  writeKey(keys::Accelerators + "\\Ctrl + Return", [](TRegistry& r) {
    r.WriteString("Prefix", "http://127.0.0.1:9/c?q=");
    r.WriteString("Suffix", "&c");
  });
  writeKey(keys::Accelerators + "\\Shift + Return", [](TRegistry& r) {
    r.WriteString("Prefix", "http://127.0.0.1:9/s?q=");
    r.WriteString("Suffix", "&s");
  });
  // The key itself gets a prefix but no suffix. The missing suffix counts as empty, so "abc"
  // becomes "...plain?q=abc" with nothing after it.
  writeKey(keys::Accelerators, [](TRegistry& r) { r.WriteString("Prefix", "http://127.0.0.1:9/plain?q="); });
  struct Case {
    Qt::KeyboardModifiers mods;
    const char* typed;
    const char* expected;
  };
  // With several modifiers held, Ctrl wins over Shift, and Shift wins over Alt. The keypress only
  // picks which stored pair is used; the text between the two pieces is taken as it is.
  const Case cases[] = {
      {Qt::ControlModifier, "abc", "http://127.0.0.1:9/c?q=abc&c"},
      {Qt::ShiftModifier, "abc", "http://127.0.0.1:9/s?q=abc&s"},
      {Qt::ControlModifier | Qt::ShiftModifier, "abc", "http://127.0.0.1:9/c?q=abc&c"},
      {Qt::ShiftModifier | Qt::AltModifier, "abc", "http://127.0.0.1:9/s?q=abc&s"},
      // No "Alt + Return" subkey: the values on the Accelerators key itself apply.
      {Qt::AltModifier, "abc", "http://127.0.0.1:9/plain?q=abc"},
      {Qt::NoModifier, "abc", "http://127.0.0.1:9/plain?q=abc"},
      // An empty box gets the prefix directly followed by the suffix.
      {Qt::ControlModifier, "", "http://127.0.0.1:9/c?q=&c"},
      // No check whether the text already carries them.
      {Qt::ControlModifier, "http://127.0.0.1:9/c?q=x&c", "http://127.0.0.1:9/c?q=http://127.0.0.1:9/c?q=x&c&c"},
  };
  TMDIChild* c = newWindow();
  for (const Case& k : cases) {
    c->URLBox->setEditText(QString::fromLatin1(k.typed));
    // The handler is called directly with key code 13, Return. The wrapped text is written back
    // into the box before the navigation starts, so it can be compared at once.
    c->URLBoxKeyUp(13, k.mods);
    EXPECT_EQ(c->URLBox->currentText(), QString::fromLatin1(k.expected)) << k.typed;
  }
  c->URLBox->setEditText("same");
  c->URLBoxKeyUp(65, Qt::ControlModifier); // not Return
  EXPECT_EQ(c->URLBox->currentText(), "same");
}

TEST_F(BrowserWindow, WithoutTheAcceleratorsKeyTheTextGoesUnchanged) {
  TMDIChild* c = newWindow();
  c->URLBox->setEditText(closedPortUrl("/x"));
  // No accelerator key exists in this test, so even Ctrl+Return adds neither prefix nor suffix.
  c->URLBoxKeyUp(13, Qt::ControlModifier);
  EXPECT_EQ(c->URLBox->currentText(), closedPortUrl("/x"));
}

TEST_F(BrowserWindow, AWrongTypedPrefixStopsBeforeTheNavigation) {
  // The value is stored as an integer, so reading it as a string raises an error. guarded() turns
  // that into a recorded message. The untouched text, the empty list and the idle watcher show
  // that the pieces are read before Go changes anything.
  writeKey(keys::Accelerators + "\\Ctrl + Return", [](TRegistry& r) { r.WriteInteger("Prefix", 5); });
  TMDIChild* c = newWindow();
  c->URLBox->setEditText("abc");
  messages.shown.clear();
  guarded([&] { c->URLBoxKeyUp(13, Qt::ControlModifier); });
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'Prefix'");
  EXPECT_EQ(c->URLBox->currentText(), "abc");
  EXPECT_EQ(c->URLBox->count(), 0) << "no Go";
  EXPECT_FALSE(MainForm->IPWatcher->Active());
}

TEST_F(BrowserWindow, GoButtonHint) {
  EXPECT_EQ(goButtonHint(""), "Going nowhere ! (please type an address)");
  EXPECT_EQ(goButtonHint("abc"), "Go to  \"abc\"  !");
  TMDIChild* c = newWindow();
  c->URLBox->setEditText("abc");
  // The tooltip is worked out again when the mouse moves over the button, so it shows the text the
  // box has at that moment.
  c->WebGoMouseMove();
  EXPECT_EQ(c->WebGo->toolTip(), "Go to  \"abc\"  !");
}

// ---- Go ----

TEST_F(BrowserWindow, GoWithAnEmptyBoxDoesNothing) {
  TMDIChild* c = newWindow();
  SettingsForm->SoundCheckBox->setChecked(true);
  // Go leaves before any of its side effects when the box is empty: no watcher, no list entry and
  // no connection clock.
  c->WebGoClick();
  EXPECT_FALSE(MainForm->IPWatcher->Active());
  EXPECT_EQ(c->URLBox->count(), 0);
  EXPECT_EQ(ConnectionStart, 0);
}

TEST_F(BrowserWindow, GoStartsTheWatcherTheClockAndTheAddressList) {
  TMDIChild* c = newWindow();
  c->URLBox->setEditText(closedPortUrl("/a"));
  c->WebGoClick();
  EXPECT_TRUE(MainForm->IPWatcher->Active());
  EXPECT_EQ(ConnectionStart, 0) << "off line: no connection clock";
  // The connection clock starts at the first Go that finds an address, so it was still 0 after the
  // first click and is set by the second.
  onlineAddress = "192.0.2.7"; // an injected address: nothing is sent anywhere
  c->WebGoClick();
  EXPECT_GT(ConnectionStart, 0);
  const double started = ConnectionStart;
  c->WebGoClick();
  EXPECT_EQ(ConnectionStart, started) << "a set clock is never changed by Go";
  // Three clicks on the same address give three equal entries, because duplicates are not
  // filtered. With the save option off the fourth click navigates without adding one, and the
  // count stays at 3.
  EXPECT_EQ(c->URLBox->Items(), (QStringList{closedPortUrl("/a"), closedPortUrl("/a"), closedPortUrl("/a")}));
  SettingsForm->SaveURLCheckBox->setChecked(false);
  c->WebGoClick();
  EXPECT_EQ(c->URLBox->count(), 3);
}

TEST_F(BrowserWindow, GoCopiesTheLocationIntoTheLookupWindowWhenItsBoxIsTicked) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  // A page is loaded first so that the browser has a location to copy.
  ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
  webCaptorForm->CaptBox->setEditText("kept");
  webCaptorForm->IPCaptCheckBox->setChecked(false);
  c->URLBox->setEditText(server.url("/page2"));
  c->WebGoClick();
  EXPECT_EQ(webCaptorForm->CaptBox->currentText(), "kept");
  webCaptorForm->IPCaptCheckBox->setChecked(true);
  c->WebGoClick();
  // The expected text is the browser's own location and not what was typed, since that is what the
  // tick box asks Go to copy.
  EXPECT_EQ(webCaptorForm->CaptBox->currentText(), c->WebBrowser1->LocationURL());
}

TEST_F(BrowserWindow, GoSoundPlaysWhenOnAndAFaultySoundDoesNotStopTheNavigation) {
  QTemporaryDir dir;
  // The backend is set for the whole class and not for one player, so it outlives this test's
  // window and has to be reset at the end.
  TMediaPlayer::setBackend(&recordPlay);
  g_played.clear();
  TMDIChild* c = newWindow();
  // The folder ends in a slash because the sound's file name is put directly behind it.
  ProgramFolder = dir.path() + "/";
  SettingsForm->SoundCheckBox->setChecked(true);
  c->URLBox->setEditText(closedPortUrl("/a"));
  c->WebGoClick();
  EXPECT_TRUE(g_played.empty()) << "no go.wav: nothing played";
  // A file that is no wave: its error is shown and the navigation still happens.
  QFile bad(dir.filePath("go.wav"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a wave file");
  bad.close();
  messages.shown.clear();
  c->WebGoClick();
  EXPECT_EQ(messages.errors().size(), 1u);
  EXPECT_TRUE(MainForm->IPWatcher->Active());
  // One entry came from the click without a sound file and one from the click with the broken
  // file, so the error did not cut the second Go short.
  EXPECT_EQ(c->URLBox->count(), 2);
  TMediaPlayer::setBackend(nullptr);
}

TEST_F(BrowserWindow, MinimumWidthOfBrowserWindows) {
  TMDIChild* c = newWindow();
  struct Case {
    bool option;
    int width;
    int expected;
  };
  // With the option on, a width below 400 is raised to 401, while 400 itself is accepted. So 399
  // becomes 401 and 400 stays. With the option off, 300 is left alone.
  const Case cases[] = {{true, 399, 401}, {true, 400, 400}, {true, 300, 401}, {false, 300, 300}};
  for (const Case& k : cases) {
    SettingsForm->WindowCheckBox->setChecked(k.option);
    c->setWindowWidth(k.width);
    // The correction happens while the resize is handled, so events have to run before the width
    // is read.
    testsupport::processFor(20);
    EXPECT_EQ(c->windowWidth(), k.expected) << k.option << " " << k.width;
  }
}

TEST_F(BrowserWindow, NewWindowAppliesTheOptionsAndFillsTheAddressListFromTheHistory) {
  writeKey(keys::URL + "\\Alpha", [](TRegistry& r) { r.WriteString("URL", "http://127.0.0.1:9/a"); });
  writeKey(keys::URL + "\\beta", [](TRegistry&) {});
  writeKey(keys::URL + "\\Gamma", [](TRegistry& r) { r.WriteString("URL", "http://127.0.0.1:9/g"); });
  SettingsForm->ShowMessagesCheckBox->setChecked(false);
  SettingsForm->AutoCompleteCheckBox->setChecked(true);
  SettingsForm->AutoDropCheckBox->setChecked(true);
  TMDIChild* c = newWindow();
  EXPECT_TRUE(c->WebBrowser1->Silent());
  // A history entry without a URL value still takes its place in the list as an empty string. The
  // show-messages option works the other way round: with it off, the browser is silent.
  EXPECT_EQ(c->URLBox->Items(), (QStringList{"http://127.0.0.1:9/a", "", "http://127.0.0.1:9/g"}));
  EXPECT_TRUE(c->URLBox->currentText().isEmpty());
  // Auto-complete and automatic drop-down of the address box: typing completes from the
  // list, drops it, and the typing goes on in the box.
  QApplication::setActiveWindow(MainForm);
  c->URLBox->lineEdit()->setFocus();
  ASSERT_TRUE(waitFor([&] { return c->URLBox->lineEdit()->hasFocus(); }, 2000));
  for (QChar ch : QStringLiteral("http://127.0.0.1:9/")) {
    QWidget* popup = QApplication::activePopupWidget();
    // Once the list has dropped, it takes the keyboard. The receiver is therefore looked up again
    // for each character, as the window system would do it.
    QWidget* target = popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : c->URLBox->lineEdit();
    QTest::keyClick(target, ch.toLatin1());
    testsupport::processFor(5);
  }
  EXPECT_TRUE(c->URLBox->view()->isVisible()) << "the list dropped";
  EXPECT_EQ(c->URLBox->currentText().toStdString(), "http://127.0.0.1:9/a") << "completed from the list";
  EXPECT_EQ(c->URLBox->lineEdit()->selectedText().toStdString(), "a") << "the completion is selected";
  // Return in the shown list goes to the typed text, not to the list's first item.
  QWidget* list = QApplication::activePopupWidget()->focusWidget();
  // The completed "a" is selected, so typing "x" replaces it and the address ends in "/x". No
  // accelerators are stored here, so Ctrl+Return sends that text unchanged.
  QTest::keyClick(list, 'x');
  QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(c->URLBox->view()->isVisible());
  EXPECT_EQ(c->URLBox->Items().last().toStdString(), "http://127.0.0.1:9/x") << "Go ran with the typed address";
  SettingsForm->ShowMessagesCheckBox->setChecked(true);
  SettingsForm->SaveURLCheckBox->setChecked(false);
  SettingsForm->MaximizeCheckBox->setChecked(true);
  // The options are read when a window is made, so the changes above show in this second window.
  TMDIChild* d = newWindow();
  EXPECT_FALSE(d->WebBrowser1->Silent());
  EXPECT_EQ(d->URLBox->count(), 0);
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(d->parentWidget())->isMaximized());
}

TEST_F(BrowserWindow, FileOpenFiltersListTheirFiles) {
  QTemporaryDir dir;
  for (const char* name : {"a.htm", "b.html", "c.asp", "d.txt"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog;
  TMainForm::configureOpenDialog(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Select a file to open...");
  dialog.setDirectory(dir.path());
  auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(combo, nullptr);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i)
    shown << combo->itemText(i);
  EXPECT_EQ(shown, (QStringList{"HTML files (*.htm;*.html)", "ASP files", "All files (*.*)"}));
  EXPECT_EQ(combo->currentIndex(), 0);
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  auto listed = [&](int filter, QStringList expected) {
    dialog.selectNameFilter(TMainForm::OpenDialogFilters()[filter]);
    QStringList names;
    // The folder is read in the background, so the listing is repeated until it matches or three
    // seconds pass. The last state seen is returned and compared again by the caller, which makes
    // a mismatch readable.
    waitFor([&] {
      names.clear();
      const QModelIndex root = model->index(dir.path());
      for (int r = 0; r < model->rowCount(root); ++r) {
        const QModelIndex i = model->index(r, 0, root);
        // Files hidden by the filter stay in the model, disabled.
        if (model->flags(i) & Qt::ItemIsEnabled)
          names << model->fileName(i);
      }
      names.sort();
      return names == expected;
    }, 3000);
    return names;
  };
  for (const auto& [filter, files] : std::vector<std::pair<int, QStringList>>{
           {0, {"a.htm", "b.html"}}, {1, {"c.asp"}}, {2, {"a.htm", "b.html", "c.asp", "d.txt"}}})
    EXPECT_EQ(listed(filter, files), files) << filter;
}

TEST_F(BrowserWindow, FileOpenCancelledOpensNoWindowAndALocalFileOpensInANewOne) {
  QTemporaryDir dir;
  QFile f(dir.filePath("local.html"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html><head><title>Local File</title></head><body>local</body></html>");
  f.close();
  // An empty name stands for a cancelled dialog. The window count stays at 0, so the window is
  // made only after a file has been chosen.
  MainForm->OpenDialogHook = [] { return QString(); };
  MainForm->FileOpen1Execute();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  MainForm->OpenDialogHook = [&] { return f.fileName(); };
  MainForm->FileOpen1Execute();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  TMDIChild* c = MainForm->ActiveMDIChild();
  EXPECT_TRUE(waitFor([&] { return c->Caption() == "Local File"; }, 20000));
  // The chosen path goes unchanged, blanks at its end included.
  QFile blank(dir.filePath("blank.html "));
  ASSERT_TRUE(blank.open(QIODevice::WriteOnly));
  blank.write("<html><head><title>Blank End</title></head><body>b</body></html>");
  blank.close();
  MainForm->OpenDialogHook = [&] { return blank.fileName(); };
  MainForm->FileOpen1Execute();
  ASSERT_EQ(MainForm->MDIChildCount(), 2);
  c = MainForm->ActiveMDIChild();
  // The expected address is built from the full file name with its trailing blank. If the name
  // were trimmed on the way, another file would be requested and the locations would differ.
  const QString asked = QUrl::fromLocalFile(blank.fileName()).toString();
  EXPECT_TRUE(waitFor([&] { return c->WebBrowser1->LocationURL() == asked; }, 20000))
      << c->WebBrowser1->LocationURL().toStdString();
}

// ---- control events ----

TEST_F(BrowserWindow, ProgressEventsFillTheBarAndPanelTwo) {
  struct Case {
    int progress, max;
    bool changes;
    int bar;
    const char* panel2;
  };
  // 50 of 200 gives 25 %. A progress of -1, or 0 of 0, means finished and empties the bar. 30 of
  // 20 and 5 of 0 are ignored, the latter also avoiding a division by zero. In the last row
  // 30000000 * 100 is 3000000000, more than a 32-bit int holds, so the percentage needs a wider
  // type to come out as 50.
  const Case cases[] = {
      {0, 0, true, 0, "Document completely loaded."},
      {-1, 500, true, 0, "Document completely loaded."},
      {50, 200, true, 25, "Loading in progress...  25 %"},
      {30, 20, false, 0, nullptr},
      {5, 0, false, 0, nullptr},
      {30000000, 60000000, true, 50, "Loading in progress...  50 %"},
  };
  TMDIChild* c = newWindow();
  for (const Case& k : cases) {
    // 77 and "old" are values the handler would not produce for these inputs, so finding them
    // afterwards proves that the bar or the panel was left alone.
    MainForm->ProgressBar->setValue(77);
    MainForm->StatusBar->setPanelText(1, "old");
    MainForm->StatusBar->setPanelText(2, "old");
    c->WebBrowser1ProgressChange(k.progress, k.max);
    // The progress is stored and panel 1 refreshed even for the rows whose bar and panel 2 stay
    // unchanged.
    EXPECT_EQ(LastProgress, k.progress);
    EXPECT_EQ(MainForm->StatusBar->panelText(1), readyStateText(c->WebBrowser1->ReadyState()));
    if (k.changes) {
      EXPECT_EQ(MainForm->ProgressBar->value(), k.bar) << k.progress << "/" << k.max;
      EXPECT_EQ(MainForm->StatusBar->panelText(2), QString::fromLatin1(k.panel2));
    } else {
      EXPECT_EQ(MainForm->ProgressBar->value(), 77) << k.progress << "/" << k.max;
      EXPECT_EQ(MainForm->StatusBar->panelText(2), "old");
    }
  }
}

TEST_F(BrowserWindow, ReadyStateTexts) {
  const char* texts[] = {"Searching for website...", "Files found... loading...", "Loading documents, frames...",
                         "Remodeling...", "Done.", "Please wait"};
  // States 0 to 4 have their own text. 5 lies past the known states and -1 before them, and both
  // fall back to the same waiting text.
  for (int i = 0; i <= 5; ++i)
    EXPECT_EQ(readyStateText(i), QString::fromLatin1(texts[i]));
  EXPECT_EQ(readyStateText(-1), "Please wait");
}

TEST_F(BrowserWindow, SpeedMeterTexts) {
  struct Case {
    int last, prev;
    const char* text;
  };
  // The speed is the difference in bytes divided by 1024 and by the seconds passed, here one.
  // (30720 - 10240) / 1024 is 20, and 1004 / 1024 is 0.98 after rounding. The finishing value -1
  // after 30720 gives a negative speed. 10000 must be printed in full and not in exponent form.
  const Case cases[] = {
      {30720, 10240, "Speed= 20 Kb/s"},  {1536, 0, "Speed= 1.5 Kb/s"},   {1004, 0, "Speed= 0.98 Kb/s"},
      {-1, 30720, "Speed= -30 Kb/s"},     {0, 0, "Speed= 0 Kb/s"},        {10240000, 0, "Speed= 10000 Kb/s"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(speedText(k.last, k.prev, 1000), QString::fromLatin1(k.text)) << k.last;
  TMDIChild* c = newWindow();
  c->WebBrowser1DownloadBegin();
  EXPECT_EQ(LastProgress, 0);
  EXPECT_TRUE(c->DownTimer->Enabled());
  // Both counters are set by hand to imitate a second of download. The tick shows the difference
  // and then moves the last value into the previous one, so the next tick measures only what is
  // new.
  LastProgress = 30720;
  PrevProgress = 10240;
  c->DownTimerTimer();
  EXPECT_EQ(MainForm->StatusBar->panelText(4), "Speed= 20 Kb/s");
  EXPECT_EQ(PrevProgress, 30720);
  c->WebBrowser1DownloadComplete();
  // The end of the download stops the timer but leaves the last speed on show.
  EXPECT_FALSE(c->DownTimer->Enabled());
  EXPECT_EQ(MainForm->StatusBar->panelText(4), "Speed= 20 Kb/s");
}

TEST(SecureLocation, FirstEightCharactersUpperCased) {
  EXPECT_TRUE(isSecureLocation("https://127.0.0.1/"));
  EXPECT_TRUE(isSecureLocation("HtTpS://x"));
  EXPECT_FALSE(isSecureLocation("http://127.0.0.1/"));
  EXPECT_FALSE(isSecureLocation("https:/"));
  EXPECT_FALSE(isSecureLocation(""));
}

TEST_F(BrowserWindow, ARealLoadSetsCaptionHistoryAndStatus) {
  testsupport::LocalHttpServer server;
  // The clock is fixed so that the recorded visit time can be compared with a known one. It is
  // released once the record exists.
  setClock([] { return QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0)); });
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
  // The history record can be written slightly after the caption changes, so its key is awaited
  // separately.
  ASSERT_TRUE(waitFor([] {
    TRegistry reg;
    return reg.KeyExists(keys::URL + "\\Page One");
  }));
  setClock({});
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::URL, "Page One", false));
  EXPECT_EQ(reg.GetDataType("DateTime"), TRegDataType::rdBinary);
  EXPECT_EQ(reg.GetDataSize("DateTime"), 8);
  // The time is stored as an eight-byte count of days. A tolerance of 1e-6 days is about 0.09
  // seconds.
  EXPECT_NEAR(reg.ReadDateTime("DateTime"), fromQDateTime(QDateTime(QDate(2026, 12, 21), QTime(10, 0))), 1e-6);
  EXPECT_EQ(reg.GetDataType("URL"), TRegDataType::rdString);
  EXPECT_EQ(reg.ReadString("URL"), c->URLBox->currentText());
  EXPECT_EQ(c->URLBox->currentText(), c->WebBrowser1->LocationURL()) << "the load's end puts the location";
  EXPECT_EQ(MainForm->StatusBar->panelText(1), c->WebBrowser1->Type());
  EXPECT_EQ(MainForm->StatusBar->panelText(2), "Local computer");
  EXPECT_EQ(MainForm->StatusBar->panelText(3), "");
  EXPECT_EQ(MainForm->LineStatus->toolTip(), "You are disconnected");
  EXPECT_EQ(AnalyserForm->URLsComboBox->currentText(), c->WebBrowser1->LocationURL());
  EXPECT_GE(AnalyserForm->URLsComboBox->count(), 1);
  EXPECT_FALSE(MainForm->GoBackAction->isEnabled());

  ASSERT_TRUE(load(c, server.url("/page2"), "Page Two"));
  // The back and forward states arrive as events of the browser, which may come after the page is
  // complete, so they are waited for and not read at once.
  EXPECT_TRUE(waitFor([] { return MainForm->GoBackAction->isEnabled(); }));
  EXPECT_FALSE(MainForm->GoForwardAction->isEnabled());
  Execute(MainForm->GoBackAction);
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Page One"; }, 20000));
  EXPECT_TRUE(waitFor([] { return MainForm->GoForwardAction->isEnabled(); }));
}

TEST_F(BrowserWindow, TheSpeedMeterShowsRealKilobytesWhileALargePageLoads) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  c->URLBox->setEditText(server.url("/large"));
  c->WebGoClick();
  double best = 0;
  // The condition also collects: each poll reads the panel and keeps the highest speed. The text
  // after the seven characters of "Speed= " is cut at the blank, so "Speed= 20 Kb/s" gives 20. The
  // peak is kept because the meter can fall back before the load is over.
  waitFor([&] {
    const QString t = MainForm->StatusBar->panelText(4);
    if (t.startsWith("Speed= "))
      best = std::max(best, t.mid(7).section(' ', 0, 0).toDouble());
    return best > 0 && !c->WebBrowser1->Busy();
  }, 30000);
  // About 4 MB over some 1 s: tens to thousands of Kb/s, never the 0 of a fake meter.
  EXPECT_GT(best, 10);
}

TEST_F(BrowserWindow, AClosedPortShowsCannotFindServerAndIsRecordedUnderIt) {
  TMDIChild* c = newWindow();
  c->URLBox->setEditText(closedPortUrl("/nothing"));
  c->WebGoClick();
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Cannot find server"; }, 20000));
  // A failed load goes through the same recording as a successful one, with the error page's title
  // as the key name.
  EXPECT_TRUE(waitFor([] {
    TRegistry reg;
    return reg.KeyExists(keys::URL + "\\Cannot find server");
  }));
}

TEST_F(BrowserWindow, OffLineModeBlocksTheNetworkButNotLocalFiles) {
  testsupport::LocalHttpServer server;
  QTemporaryDir dir;
  QFile f(dir.filePath("offline.html"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html><head><title>Offline File</title></head><body>x</body></html>");
  f.close();
  TMDIChild* c = newWindow();
  MainForm->Getoffline1->setChecked(true);
  // Setting the check mark does not change the browser's mode by itself, which the last step of
  // this test depends on. The click handler passes the mark on to the window.
  MainForm->Getoffline1Click();
  EXPECT_TRUE(c->WebBrowser1->Offline());
  c->URLBox->setEditText(server.url("/page1"));
  c->WebGoClick();
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Cannot find server"; }, 20000));
  // The server is running and could have answered, so zero hits means the request was stopped
  // before it left.
  EXPECT_EQ(server.hits("/page1"), 0);
  c->URLBox->setEditText(f.fileName());
  c->WebGoClick();
  EXPECT_TRUE(waitFor([&] { return c->Caption() == "Offline File"; }, 20000));
  // Activation sets the check mark back from the active window's mode.
  MainForm->Getoffline1->setChecked(false);
  UpdateBrowserStatus();
  EXPECT_TRUE(MainForm->Getoffline1->isChecked());
}

TEST_F(BrowserWindow, WithSaveUrlOffNothingIsRecorded) {
  testsupport::LocalHttpServer server;
  SettingsForm->SaveURLCheckBox->setChecked(false);
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page3"), "Page Three"));
  // Nothing signals that a record was not written, so a late one is given time to appear before
  // the key is looked for.
  testsupport::processFor(200);
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(keys::URL));
  // The analyser's address box is filled even when the history is off, since the option governs
  // only what is stored.
  EXPECT_EQ(AnalyserForm->URLsComboBox->currentText(), c->WebBrowser1->LocationURL());
}

// ---- commands and window management ----

TEST_F(BrowserWindow, CommandsWithoutAWindowDoNothingButRefreshDisablesAbort) {
  MainForm->AbortAction->setEnabled(true);
  // The handlers are called directly because an action could be disabled without a window, and the
  // handlers themselves have to cope with having no active child.
  for (auto h : {&TMainForm::GoBackActionExecute, &TMainForm::GoForwardActionExecute,
                 &TMainForm::FileSaveAs1Execute, &TMainForm::FilePrint1Execute, &TMainForm::EditCopy1Execute,
                 &TMainForm::EditSelectAll1Execute, &TMainForm::FileProperties1Execute})
    (MainForm->*h)();
  EXPECT_TRUE(MainForm->AbortAction->isEnabled());
  // Refresh turns the abort action off even without a window, unlike the seven handlers before it.
  MainForm->RefreshActionExecute();
  EXPECT_FALSE(MainForm->AbortAction->isEnabled());
  MainForm->Getoffline1->setChecked(true);
  MainForm->Getoffline1Click();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(BrowserWindow, GoHomeWithoutAWindowOpensOneAndGoSearchReusesIt) {
  testsupport::LocalHttpServer server;
  // Home and search pages are pointed at the local server, so the captions tell which of the two
  // was opened.
  InternetSettings::setStartPage(server.url("/page1"));
  InternetSettings::setSearchPage(server.url("/page2"));
  MainForm->Home1Execute();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  TMDIChild* c = MainForm->ActiveMDIChild();
  EXPECT_TRUE(waitFor([&] { return c->Caption() == "Page One"; }, 20000));
  MainForm->GoSearchAction1Execute();
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_TRUE(waitFor([&] { return c->Caption() == "Page Two"; }, 20000));
}

TEST_F(BrowserWindow, WhatAPageOpensInANewWindowOpensInANewBrowserWindowMadeAsFileNewMakesOne) {
  testsupport::LocalHttpServer server;
  TMDIChild* opener = newWindow();
  // The new windows go home, maximized and silent; the requested page still comes.
  InternetSettings::setStartPage(server.url("/page3"));
  SettingsForm->HomeCheckBox->setChecked(true);
  SettingsForm->MaximizeCheckBox->setChecked(true);
  SettingsForm->ShowMessagesCheckBox->setChecked(false);
  struct Case {
    const char* path;
    const char* title;
    QString link;
    bool scripted; // the script holds the new window
  };
  const Case cases[] = {
      {"/blank", "A link with target _blank", "href='/page2' target='_blank'", false},
      {"/script", "window.open from a click", "href='#' onclick=\"window.w = window.open('/page2'); return false;\"", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    server.setRoute(k.path, testsupport::HttpRoute::html(k.title, webtest::bigLink(k.link)));
    // The window opened in the previous case was the active one, so the opener is activated again
    // before it loads and is clicked.
    MainForm->MDIClient->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(opener->parentWidget()));
    ASSERT_TRUE(load(opener, server.url(k.path), k.title));
    const int before = MainForm->MDIChildCount();
    ASSERT_TRUE(webtest::clickPage(*opener->WebBrowser1, Qt::LeftButton));
    // The engine asks for the new window some time after the click, so the window count is polled
    // before the last child is taken as the new one.
    ASSERT_TRUE(waitFor([&] { return MainForm->MDIChildCount() == before + 1; }, 20000));
    TMDIChild* opened = MainForm->MDIChildren().last();
    EXPECT_EQ(MainForm->ActiveMDIChild(), opened);
    EXPECT_TRUE(waitFor([&] { return opened->Caption() == "Page Two" && !opened->WebBrowser1->Busy(); }, 20000));
    EXPECT_EQ(opened->WebBrowser1->LocationURL(), server.url("/page2"));
    EXPECT_EQ(opened->URLBox->currentText(), server.url("/page2"));
    EXPECT_TRUE(opened->WebBrowser1->Silent());
    EXPECT_TRUE(opened->parentWidget()->isMaximized());
    EXPECT_EQ(opener->Caption(), k.title);
    EXPECT_EQ(opener->WebBrowser1->LocationURL(), server.url(k.path));
    // The script's window object is the window that opened, and is closed with it.
    const QString held = "window.w ? (window.w.closed ? 'closed' : window.w.document.title) : 'none'";
    // A plain link gives the opener no window object, hence "none". The script stored one, and its
    // title can be read because both pages come from the same server.
    EXPECT_EQ(webtest::evaluate(*opener->WebBrowser1, held).toString(), k.scripted ? "Page Two" : "none");
    opened->parentWidget()->close();
    if (k.scripted) {
      // The page learns of the closing from the engine with a delay, so the script is evaluated
      // repeatedly until it reports it.
      EXPECT_TRUE(waitFor([&] { return webtest::evaluate(*opener->WebBrowser1, held).toString() == "closed"; }, 20000));
    }
  }
  EXPECT_EQ(server.hits("/page3"), 0);
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(BrowserWindow, F5OnAFormsAnswerInAWindowAPageOpenedAsksBeforeSendingItAgain) {
  testsupport::LocalHttpServer server;
  server.setRoute("/blank", testsupport::HttpRoute::html("Blank", webtest::bigLink("href='/form' target='_blank'")));
  server.setRoute("/form", testsupport::HttpRoute::html(
      "Form", webtest::clickable("<form method='post' action='/result'><button style='display:block;height:300px'>"
                                 "Send</button><input name='a' value='1'></form>")));
  testsupport::HttpRoute result = testsupport::HttpRoute::html("Result", "<p>Thank you</p>");
  // Going back to a form's answer can show it without another request only if the answer may be
  // cached.
  result.cacheable = true;
  server.setRoute("/result", result);
  TMDIChild* opener = newWindow();
  ASSERT_TRUE(load(opener, server.url("/blank"), "Blank"));
  ASSERT_TRUE(webtest::clickPage(*opener->WebBrowser1, Qt::LeftButton));
  ASSERT_TRUE(waitFor([&] { return MainForm->MDIChildCount() == 2; }, 20000));
  TMDIChild* c = MainForm->MDIChildren().last();
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Form" && !c->WebBrowser1->Busy(); }, 20000));
  ASSERT_TRUE(webtest::clickPage(*c->WebBrowser1, Qt::LeftButton));
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Result" && !c->WebBrowser1->Busy(); }, 20000));
  ASSERT_EQ(server.hits("/result"), 1);
  {
    // The answerer replies to the question box that F5 brings up for as long as this block lasts.
    // Cancel must leave the server at one hit.
    webtest::ResendAnswerer answer(QMessageBox::Cancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(answer.title, "Web Browser");
    // The next load is one asked for after it: nothing of the cancelled one came before.
    ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
    EXPECT_EQ(server.hits("/result"), 1);
  }
  // Back shows the answer from the cache, sending nothing.
  c->WebBrowser1->GoBack();
  ASSERT_TRUE(waitFor([&] { return c->Caption() == "Result" && !c->WebBrowser1->Busy(); }, 20000));
  EXPECT_EQ(server.hits("/result"), 1);
  {
    // The same key is now answered with Retry, from the address box and no longer from the page.
    // The count goes from 1 to 2, and the request head shows that the form was sent again and not
    // fetched with a GET.
    webtest::ResendAnswerer answer(QMessageBox::Retry);
    QApplication::setActiveWindow(MainForm);
    c->URLBox->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }, 3000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_TRUE(waitFor([&] { return server.hits("/result") == 2; }, 20000));
    EXPECT_TRUE(server.lastRequestHead("/result").startsWith("POST "));
  }
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(BrowserWindow, SelectAllThenCopyPutsThePageTextOnTheClipboard) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
  // The clipboard is emptied first, so text left over from elsewhere cannot satisfy the check.
  QGuiApplication::clipboard()->clear();
  MainForm->EditSelectAll1Execute();
  // The selection is made in the engine's own process, so it needs time before the copy command
  // can find it.
  testsupport::processFor(200);
  MainForm->EditCopy1Execute();
  EXPECT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text().contains("Text of page one"); }, 10000));
}

TEST_F(BrowserWindow, SaveAsWritesTheChosenFileAndPrintMakesAPdf) {
  testsupport::LocalHttpServer server;
  QTemporaryDir dir;
  const QString saved = dir.filePath("saved.html");
  const QString pdf = dir.filePath("page.pdf");
  TWebBrowser::DialogHooks hooks;
  hooks.saveFileName = [&](const QString&) { return saved; };
  hooks.printDialog = [&] {
    // The print dialog would fill in the shared printer. The hook sets it up for a PDF file
    // instead and returns true, as if the user had accepted.
    TWebBrowser::sharedPrinter().setOutputFormat(QPrinter::PdfFormat);
    TWebBrowser::sharedPrinter().setOutputFileName(pdf);
    return true;
  };
  TWebBrowser::setDialogHooks(hooks);
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page2"), "Page Two"));
  MainForm->FileSaveAs1Execute();
  EXPECT_TRUE(waitFor([&] {
    // Saving goes on after the command has returned, so the file is reopened and read until the
    // page's text is in it.
    QFile f(saved);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("Text of page two");
  }, 15000));
  MainForm->FilePrint1Execute();
  EXPECT_TRUE(waitFor([&] {
    QFile f(pdf);
    // A PDF begins with "%PDF". The size check keeps a file that has just been created from
    // passing.
    return f.open(QIODevice::ReadOnly) && f.size() > 100 && f.read(4) == "%PDF";
  }, 30000));
  TWebBrowser::setDialogHooks({});
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(BrowserWindow, CloseAllNextPreviousAndTiling) {
  // A third of 1500 leaves close to 500 pixels for a column, above the 401 that the minimum-width
  // option can force, so tiling is not disturbed by it.
  MainForm->resize(1500, 700);
  TMDIChild* a = newWindow();
  TMDIChild* b = newWindow();
  TMDIChild* c = newWindow();
  EXPECT_EQ(MainForm->ActiveMDIChild(), c);
  MainForm->NextWindowActionExecute();
  const TMDIChild* afterNext = MainForm->ActiveMDIChild();
  EXPECT_NE(afterNext, c);
  // Previous has to undo Next, so the window made last is active again.
  MainForm->PrevWindowActionExecute();
  EXPECT_EQ(MainForm->ActiveMDIChild(), c);
  (void)a;
  (void)b;

  auto geometries = [] {
    std::vector<QRect> g;
    // The captions and pages live in the child forms, but the MDI area moves and sizes the
    // sub-windows around them, so the parents' geometry is measured.
    for (TMDIChild* w : MainForm->MDIChildren())
      g.push_back(qobject_cast<QMdiSubWindow*>(w->parentWidget())->geometry());
    return g;
  };
  const int areaW = MainForm->MDIClient->viewport()->width();
  const int areaH = MainForm->MDIClient->viewport()->height();
  MainForm->WindowTileHorizontal1Execute();
  auto rows = geometries();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].x(), 0);
    EXPECT_EQ(rows[i].width(), areaW);
    if (i > 0) {
      // QRect::bottom() is the last line inside the rectangle: a row from 0 with height 200 ends
      // at 199, and the next starts at 200. The final row must end at the area's edge, so pixels
      // left over by the division may not remain uncovered.
      EXPECT_EQ(rows[i].top(), rows[i - 1].bottom() + 1) << "rows follow each other";
    }
  }
  EXPECT_EQ(rows.back().bottom() + 1, areaH);
  MainForm->WindowTileVertical1Execute();
  auto cols = geometries();
  for (size_t i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(cols[i].y(), 0);
    EXPECT_EQ(cols[i].height(), areaH);
    if (i > 0) {
      EXPECT_EQ(cols[i].left(), cols[i - 1].right() + 1) << "columns follow each other";
    }
  }

  MainForm->WindowCloseAll1Execute();
  EXPECT_TRUE(waitFor([] { return MainForm->MDIChildCount() == 0; }));
  // Closing and switching windows must also be harmless when none is left.
  MainForm->WindowCloseAll1Execute();
  MainForm->NextWindowActionExecute();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

// ---- the frame's keys, wherever the focus is ----

class FrameKeys : public BrowserWindow {
protected:
  // Many shortcuts start something outside the window or ask a question. The hooks answer for the
  // shell, the print dialog and the file dialog, and message boxes get No, so a command returns
  // without waiting for a user.
  void SetUp() override {
    BrowserWindow::SetUp();
    ShellHooks hooks;
    hooks.open = [](const QString&) { return true; };
    hooks.start = [](const QString&) { return 33; };
    setShellHooks(hooks);
    TWebBrowser::DialogHooks dialogs;
    dialogs.printDialog = [] { return false; };
    TWebBrowser::setDialogHooks(dialogs);
    MainForm->OpenDialogHook = [] { return QString(); };
    messages.answer = mrNo;
    // A command that opens a modal window gets it closed again, so its handler returns.
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        opened << m->objectName();
        m->close();
      }
    });
    closer.start(20);
  }
  void TearDown() override {
    // The timer stops first, so it cannot close a window while the base class is clearing up. The
    // hooks are shared by the whole program and would otherwise carry over into later tests.
    closer.stop();
    setShellHooks({});
    TWebBrowser::setDialogHooks({});
    BrowserWindow::TearDown();
  }
  // Puts the focus into `w`'s window and `w` (or what it hands the focus to).
  QWidget* focusInto(QWidget* w) {
    w->window()->show();
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    // A widget with a focus proxy passes the focus on, possibly in several steps. The last one in
    // the chain is the widget that will really hold it.
    QWidget* expected = w;
    while (expected->focusProxy())
      expected = expected->focusProxy();
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == expected; }, 3000)) << qPrintable(w->objectName());
    return QApplication::focusWidget();
  }
  // Presses a key into the focused control; returns the frame's commands that ran.
  QStringList press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The list is filtered before the spies are made, so that spy number i belongs to action
    // number i when the results are read.
    auto actions = MainForm->actions();
    // The commands of the tables (a hidden editor also runs its refresh, which has no key).
    actions.removeIf([](QAction* a) { return a->shortcut().isEmpty(); });
    for (QAction* a : actions)
      spies.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    QTest::keyClick(target, key, mods);
    // The text is taken before events are processed, because a command that runs afterwards may
    // change it. What is wanted is whether the key itself edited the box.
    boxAfterKey = box ? box->currentText() : QString();
    testsupport::processFor(50);
    QStringList ran;
    for (int i = 0; i < actions.size(); ++i)
      if (!spies[size_t(i)]->isEmpty())
        ran << actions[i]->objectName();
    return ran;
  }
  QTimer closer;
  QStringList opened;
  // A guarded pointer, because a shortcut can close the browser window that owns the box. It is
  // then null and the text counts as empty.
  QPointer<TComboBox> box;
  QString boxAfterKey; // the address text right after the key
};

TEST_F(FrameKeys, EveryShortcutRunsItsCommandFromTheAddressBoxThePageAndTheDropDowns) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
  writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Local", "http://127.0.0.1:9/?q="); });
  MainForm->RefreshEnginesActionExecute();
  box = c->URLBox;
  // The values also index the `names` array below, so both must keep the same order.
  enum Place { Box, Page, Favourites, Engines };
  struct Case {
    Place place;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* command;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  std::vector<Case> cases;
  // Every shortcut of the menus and actions, from the address box and from the page.
  for (Place p : {Box, Page}) {
    // The same letter often serves two commands: Ctrl+P and Ctrl+Alt+P, Ctrl+C and Ctrl+Alt+C,
    // Ctrl+H and Ctrl+Alt+H. A match that ignored Alt would run the wrong one or both, and the
    // joined list of commands would differ.
    const Case all[] = {
        {p, Qt::Key_A, ctrl, "Accelerators1"},     {p, Qt::Key_E, ctrl, "Searchengines1"},
        {p, Qt::Key_U, ctrl, "URLAnalyser1"},      {p, Qt::Key_W, ctrl, "IPCaptor1"},
        {p, Qt::Key_C, ctrl, "EditCopy1"},         {p, Qt::Key_Insert, Qt::ShiftModifier, "Home1"},
        {p, Qt::Key_F, ctrl, "Favoritesorganizer1"}, {p, Qt::Key_M, ctrl, "Mail1"},
        {p, Qt::Key_P, ctrl, "Compteur1"},         {p, Qt::Key_T, ctrl, "Chat1"},
        {p, Qt::Key_D, ctrl, "Tarvolosettings1"},  {p, Qt::Key_H, ctrl, "History1"},
        {p, Qt::Key_L, ctrl, "Logbook1"},          {p, Qt::Key_F1, {}, "Contents1"},
        {p, Qt::Key_F1, Qt::ShiftModifier, "FavouritesAdd"}, {p, Qt::Key_F2, {}, "FileProperties1"},
        {p, Qt::Key_F5, {}, "RefreshAction"},      {p, Qt::Key_Delete, ctrl, "AbortAction"},
        {p, Qt::Key_O, ctrl, "FileOpen1"},         {p, Qt::Key_S, ctrlAlt, "EditSelectAll1"},
        {p, Qt::Key_P, ctrlAlt, "FilePrint1"},     {p, Qt::Key_C, ctrlAlt, "WindowCascade1"},
        {p, Qt::Key_H, ctrlAlt, "WindowTileHorizontal1"}, {p, Qt::Key_V, ctrlAlt, "WindowTileVertical1"},
        {p, Qt::Key_N, ctrl, "FileNew1"},
    };
    cases.insert(cases.end(), std::begin(all), std::end(all));
  }
  for (Place p : {Favourites, Engines}) {
    const Case some[] = {{p, Qt::Key_A, ctrl, "Accelerators1"}, {p, Qt::Key_W, ctrl, "IPCaptor1"},
                         {p, Qt::Key_C, ctrl, "EditCopy1"}, {p, Qt::Key_Insert, Qt::ShiftModifier, "Home1"}};
    cases.insert(cases.end(), std::begin(some), std::end(some));
  }
  const char* names[] = {"address box", "page", "favourites", "engines"};
  for (const Case& k : cases) {
    QWidget* place = k.place == Box ? static_cast<QWidget*>(c->URLBox->lineEdit())
                     : k.place == Page ? static_cast<QWidget*>(c->WebBrowser1)
                     : k.place == Favourites ? static_cast<QWidget*>(MainForm->FavoritesComboBox)
                                             : static_cast<QWidget*>(MainForm->EnginesComboBox);
    // Earlier cases may have opened windows, moved the focus or changed the text. Each case starts
    // again from the first browser window, and abort is enabled because a disabled action would
    // not answer to Ctrl+Del.
    MainForm->MDIClient->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->parentWidget()));
    c->URLBox->setEditText("typed text");
    MainForm->AbortAction->setEnabled(true);
    QWidget* target = focusInto(place);
    const std::string key = names[k.place] + (" " + QKeySequence(k.key | k.mods).toString().toStdString());
    const QStringList ran = press(target, k.key, k.mods);
    EXPECT_EQ(ran.join(' ').toStdString(), k.command) << key;
    if (k.place == Box) {
      EXPECT_EQ(boxAfterKey.toStdString(), "typed text") << key << ": the box did not take the key";
      EXPECT_FALSE(c->URLBox->lineEdit()->hasSelectedText()) << key;
    }
  }
  EXPECT_TRUE(opened.contains("AcceleratorForm"));
  EXPECT_TRUE(AnalyserForm->isVisible());
  EXPECT_TRUE(webCaptorForm->isVisible()) << "Ctrl+W opened the lookup window, not the sub-window's close";
  // One window was made at the start. Ctrl+N ran once from the address box and once from the page,
  // which makes three.
  EXPECT_EQ(MainForm->MDIChildCount(), 3) << "two Ctrl+N, and no Ctrl+W closed a window";
}

TEST_F(FrameKeys, AltFOpensTheFileMenuAndOtherKeysKeepTheirEditingMeaning) {
  TMDIChild* c = newWindow();
  QLineEdit* edit = c->URLBox->lineEdit();
  box = c->URLBox;
  c->URLBox->setEditText("abc def");
  focusInto(edit);
  edit->end(false);
  // Alt+F belongs to the menu bar and not to an action with a shortcut, so the list of commands
  // stays empty while the menu opens.
  EXPECT_EQ(press(edit, Qt::Key_F, Qt::AltModifier).join(' ').toStdString(), "");
  EXPECT_TRUE(waitFor([] { return MainForm->File1->isVisible(); }, 2000)) << "Alt+F opens the File menu";
  EXPECT_EQ(c->URLBox->currentText(), "abc def") << "and inserts nothing";
  MainForm->File1->hide();
  focusInto(edit);
  edit->end(false);
  // No command owns these: the box edits as usual. Ctrl+Del belongs to Abort, which is disabled.
  ASSERT_FALSE(MainForm->AbortAction->isEnabled());
  // The word before the cursor goes, so "abc def" becomes "abc ". From the start of the line
  // Ctrl+Del then removes the rest.
  EXPECT_TRUE(press(edit, Qt::Key_Backspace, Qt::ControlModifier).isEmpty());
  EXPECT_EQ(c->URLBox->currentText(), "abc ");
  edit->home(false);
  EXPECT_TRUE(press(edit, Qt::Key_Delete, Qt::ControlModifier).isEmpty());
  EXPECT_EQ(c->URLBox->currentText(), "");
  QTest::keyClicks(edit, "x.y");
  EXPECT_EQ(c->URLBox->currentText(), "x.y");
}

TEST_F(FrameKeys, AToolWindowTakesTheFrameKeysButItsEditFieldsCopyTheirOwnText) {
  TMDIChild* c = newWindow();
  (void)c;
  MainForm->URLAnalyser1Click();
  QWidget* analyserBox = focusInto(AnalyserForm->URLsComboBox->lineEdit());
  // Shortcuts reach the main window's commands although the focus is in another top-level window.
  EXPECT_EQ(press(analyserBox, Qt::Key_A, Qt::ControlModifier), QStringList{"Accelerators1"});
  EXPECT_EQ(press(analyserBox, Qt::Key_W, Qt::ControlModifier), QStringList{"IPCaptor1"});
  // The lookup window's report: Ctrl+C copies its selected text.
  webCaptorForm->CapturedMemo->setPlainText("report line");
  webCaptorForm->CapturedMemo->selectAll();
  QGuiApplication::clipboard()->clear();
  QWidget* report = focusInto(webCaptorForm->CapturedMemo);
  // The report has a selection of its own, so it takes Ctrl+C and the page's copy command must not
  // run.
  EXPECT_TRUE(press(report, Qt::Key_C, Qt::ControlModifier).isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "report line");
  // While a modal dialog is open the frame's keys are not served: the dialog's fields edit.
  QTimer::singleShot(0, [&] {
    QLineEdit* mail = SettingsForm->MailProg;
    focusInto(mail);
    mail->setText("mail");
    EXPECT_TRUE(press(mail, Qt::Key_A, Qt::ControlModifier).isEmpty());
    EXPECT_EQ(mail->selectedText(), "mail");
    SettingsForm->Hide();
  });
  // The periodic closer would shut this dialog within about 20 ms, before the keys have been
  // tried.
  closer.stop();
  SettingsForm->ShowModal();
}

TEST_F(FrameKeys, EscapeStopsTheLoadOnlyWhenItReachesTheWindowItself) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  ASSERT_TRUE(load(c, server.url("/page1"), "Page One"));
  struct Case {
    bool onPage;
    bool stops;
  };
  for (const Case k : {Case{true, false}, Case{false, true}}) {
    c->URLBox->setEditText(server.url("/slow"));
    c->WebGoClick();
    // The abort action becomes enabled when a load is under way, which makes it the sign that
    // there is something for Escape to stop.
    ASSERT_TRUE(waitFor([&] { return MainForm->AbortAction->isEnabled(); }, 5000));
    QWidget* target = k.onPage ? focusInto(c->WebBrowser1) : focusInto(c);
    const QStringList ran = press(target, Qt::Key_Escape, {});
    EXPECT_EQ(ran.contains("AbortAction"), k.stops) << (k.onPage ? "page" : "window");
    // In either case the window must come to rest first: the load has been stopped, or it has run
    // to its end. In the window case the loop goes on from here, since a stopped page has no title
    // to check.
    ASSERT_TRUE(waitFor([&] { return !c->WebBrowser1->Busy(); }, 20000));
    if (!k.onPage)
      continue;
    EXPECT_EQ(c->Caption(), "Slow Page") << "the page's load ran to its end";
    focusInto(c->URLBox->lineEdit());
    EXPECT_FALSE(press(c->URLBox->lineEdit(), Qt::Key_Escape, {}).contains("AbortAction")) << "nor from the box";
  }
}

TEST_F(FrameKeys, AReturnThatAnswersABoxDoesNotGoAgainFromTheAddressBox) {
  closer.stop(); // this box is answered by its key
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  c->URLBox->setEditText(server.url("/page1"));
  QWidget* edit = focusInto(c->URLBox->lineEdit());
  // A question over the window, as a page's or the control's comes, answered with Return.
  auto* box = new QMessageBox(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No, MainForm);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open() shows the box without blocking, so the test itself can send the key and watch the box
  // go.
  box->open();
  ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == box; }, 3000));
  // The box deletes itself when it closes, so it is watched through a guarded pointer that turns
  // null.
  QPointer<QMessageBox> shown = box;
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !shown || !shown->isVisible(); }, 3000));
  // Its release reaches the address box, where the focus is back.
  ASSERT_EQ(focusInto(c->URLBox->lineEdit()), edit);
  QTest::keyRelease(edit, Qt::Key_Return);
  // A navigation started by mistake would need a moment to reach the server, so zero hits means
  // something only after this wait.
  testsupport::processFor(500);
  EXPECT_EQ(server.hits("/page1"), 0) << "the box's Return went to the address box";
  EXPECT_FALSE(c->WebBrowser1->Busy());
  // A Return pressed and released in the box goes.
  QTest::keyClick(edit, Qt::Key_Return);
  // The full keystroke gives the first hit, which shows that the box would have reacted earlier if
  // the release had counted.
  EXPECT_TRUE(waitFor([&] { return server.hits("/page1") == 1; }, 20000));
}

TEST_F(BrowserWindow, FocusPassingFromABrowserWindowIntoTheFrameActivatesIt) {
  QApplication::setActiveWindow(MainForm);
  TMDIChild* c = newWindow();
  c->URLBox->lineEdit()->setFocus();
  ASSERT_TRUE(waitFor([&] { return Application().focusedForm() == c; }, 2000));
  writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Local", "http://127.0.0.1:9/?q="); });
  // The engine was stored while the focus was in the browser window. The drop-down is still empty,
  // since it is refilled by an activation and not by the registry change.
  EXPECT_EQ(MainForm->EnginesComboBox->count(), 0);
  MainForm->FavoritesComboBox->setFocus();
  ASSERT_TRUE(waitFor([] { return Application().focusedForm() == MainForm; }, 2000));
  EXPECT_EQ(MainForm->EnginesComboBox->Items(), QStringList{"Local"}) << "the activation refilled the drop-downs";
  // Back into the browser window and out again to the frame: another activation.
  writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Second", "x"); });
  c->URLBox->lineEdit()->setFocus();
  ASSERT_TRUE(waitFor([&] { return Application().focusedForm() == c; }, 2000));
  MainForm->EnginesComboBox->setFocus();
  // "Local" is still stored and "Second" has been added, so a count of 2 can only come from
  // another refill.
  ASSERT_TRUE(waitFor([] { return MainForm->EnginesComboBox->count() == 2; }, 2000));
}

TEST_F(BrowserWindow, TheHistoryKeyIsThePageTitleAsOneNameCutWholeOrTheLocation) {
  testsupport::LocalHttpServer server;
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
  struct Case {
    const char* path;
    QString title;
    QString key;
  };
  // Names are cut at 255 UTF-16 units. In the second row 254 letters and the two units of the
  // symbol make 256, so the symbol is dropped whole and 254 remain. In the third 253 + 2 is
  // exactly 255, and it stays. The backslashes of the first row are part of the name and must not
  // create nested keys.
  const Case cases[] = {
      {"/slash", "Reports\\2026\\June", "Reports\\2026\\June"},
      {"/long", QString(254, u'a') + smile + "tail", QString(254, u'a')},
      {"/long2", QString(253, u'b') + smile + "tail", QString(253, u'b') + smile},
  };
  TMDIChild* c = newWindow();
  for (const Case& k : cases) {
    testsupport::HttpRoute page;
    page.body = "<html><head><title>" + k.title.toUtf8() + "</title></head><body>x</body></html>";
    server.setRoute(k.path, page);
    c->URLBox->setEditText(server.url(k.path));
    c->WebGoClick();
    const QString& expected = k.key;
    EXPECT_TRUE(waitFor([&] {
      TRegistry reg;
      return reg.OpenKeyLiteral(keys::URL, expected, false) && reg.ValueExists("URL");
    }, 20000)) << k.path;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::URL, false));
    // OpenKeyLiteral already found the record. Listing the direct children shows in addition that
    // a title with backslashes did not become a path of several keys.
    EXPECT_TRUE(reg.GetKeyNames().contains(expected)) << k.path << " is one key directly under URL";
  }
  // The engine names an untitled page by its address; a load that completes before any
  // title has come is recorded under the location.
  c->setCaption(QString());
  // The completion handler is called by hand with an empty caption, which leaves the location as
  // the only name to record under.
  c->WebBrowser1NavigateComplete2();
  TRegistry reg;
  EXPECT_TRUE(reg.OpenKeyLiteral(keys::URL, c->WebBrowser1->LocationURL(), false));
}

TEST_F(BrowserWindow, AnHttpsPageShowsSecure) {
  testsupport::LocalHttpServer tls(testsupport::LocalHttpServer::Transport::Tls);
  TWebBrowser::DialogHooks hooks;
  hooks.certificateError = [](const QString&, const QString&) { return true; }; // the test's own certificate
  TWebBrowser::setDialogHooks(hooks);
  TMDIChild* c = newWindow();
  ASSERT_TRUE(tls.url("/page1").startsWith("https://"));
  ASSERT_TRUE(load(c, tls.url("/page1"), "Page One"));
  EXPECT_TRUE(waitFor([] { return MainForm->StatusBar->panelText(3) == "Secure"; }));
  // The hook is no longer needed, because the second server speaks plain HTTP. Loading from it
  // checks that "Secure" is removed again and does not stay from the page before.
  TWebBrowser::setDialogHooks({});
  testsupport::LocalHttpServer plain;
  ASSERT_TRUE(load(c, plain.url("/page2"), "Page Two"));
  EXPECT_TRUE(waitFor([] { return MainForm->StatusBar->panelText(3).isEmpty(); }));
}
