// The tool bar's favourites and search engines, and the Tools and Help menu commands.
#include "support/AppFixture.h"
#include "support/LocalHttpServer.h"
#include "support/PlainTextChecks.h"
#include "platform/DateTime.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/WebBrowser.h"
#include "shell/CHILDWIN.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace platform;
using testsupport::AppFixture;
using testsupport::waitFor;
using testsupport::writeKey;

namespace {

// Runs the main window's launch, add and menu commands and checks what they leave in the registry,
// the browser windows and the recorded messages. Favourites or engines are written first and the
// drop-downs refilled before a launch, because the boxes show the state of the last refill. The
// fixture fixes the clock and records opened and started programs instead of running them, unless
// a test clears the hooks. A modal command blocks until its window closes, so closeNextModal must
// be armed before the command is executed.
void writeFavourite(const QString& name, const std::function<void(TRegistry&)>& fn) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, name, true));
  fn(reg);
}

// What the registry holds for one favourite. A -1 marks a value that is absent, which keeps it
// apart from a stored 0, and hasUrl does the same for an address that is stored but empty.
struct Favourite {
  bool exists = false;
  QString url;
  bool hasUrl = false;
  int visit = -1;
  double last = -1;
  QString storedName;
};

// Reads a favourite back without creating it: a missing key returns the defaults with exists still
// false, so a test can prove that nothing was written.
Favourite readFavourite(const QString& name) {
  Favourite f;
  TRegistry reg;
  if (!reg.OpenKeyLiteral(keys::Favourites, name, false))
    return f;
  f.exists = true;
  f.hasUrl = reg.ValueExists("url");
  f.url = reg.ReadString("url");
  if (reg.ValueExists("visit"))
    f.visit = reg.ReadInteger("visit");
  if (reg.ValueExists("last"))
    f.last = reg.ReadDate("last");
  // Opening a key ignores letter case, so the spelling it is stored under has to be looked up in
  // the list of key names. Asking for "Page One" can give "PAGE one" here.
  TRegistry list;
  if (list.OpenKey(keys::Favourites, false))
    for (const QString& n : list.GetKeyNames())
      if (n.compare(name, Qt::CaseInsensitive) == 0)
        f.storedName = n;
  return f;
}

// Sends the move event straight to the widget's centre, so its hint handler runs without a real
// pointer and whatever else lies on the screen.
void mouseMoveOver(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent ev(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &ev);
}

// The fixed moment of every test here. Without it a launch just before midnight could store one
// day and be compared with the next, and the date in the lookup window's caption could not be
// written out.
const QDateTime kToday(QDate(2026, 5, 14), QTime(15, 20, 0));

// What a modal window looked like while it was showing.
struct ModalSeen {
  // Stays empty until a modal window has been seen, so an empty name shows that none appeared.
  QString name;
  // Remains -1 for a window that has no page control.
  int page = -1;
  bool mainBlocked = false;
  // Filled in for plain dialogs only; the program's own forms leave it null.
  QWidget* parent = nullptr;
};
} // namespace

class Launchers : public AppFixture {
protected:
  void SetUp() override {
    // Set before the forms are made, so code that runs during their creation sees the fixed day as
    // well.
    setClock([] { return kToday; });
    createForms();
    // An error raised while the forms are made would otherwise be counted among those the test
    // itself expects.
    ASSERT_TRUE(messages.errors().empty());
    ShellHooks hooks;
    hooks.open = [this](const QString& t) {
      opened.push_back(t);
      return openResult;
    };
    hooks.start = [this](const QString& c) {
      started.push_back(c);
      return startResult;
    };
    hooks.beep = [] {};
    setShellHooks(hooks);
  }
  void TearDown() override {
    // A watcher that never saw a window is still ticking. It has to go before the base fixture
    // cleans up, because its handler reads the forms.
    for (auto& t : watchers)
      delete t.data();
    setShellHooks({});
    setClock({});
    AppFixture::TearDown();
  }

  // Closes the next modal window of the program once it shows and records what it was.
  std::shared_ptr<ModalSeen> closeNextModal() {
    // At most one watcher may be active. One left from a call where no window appeared would close
    // the next window and note it in the old record, leaving the new record empty.
    for (auto& old : watchers)
      delete old.data();
    watchers.clear();
    // The record is shared with the timer's handler, so it stays valid if the test drops its
    // pointer while the watcher is still running.
    auto seen = std::make_shared<ModalSeen>();
    auto* t = new QTimer;
    watchers.push_back(t);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, t, [seen, t] {
      // A window made when first opened shows nothing until then; looking must not make it.
      auto made = [](const auto& handle) -> TForm* { return handle.isMade() ? handle.get() : nullptr; };
      // The list is built again on each tick, because a form that did not exist at the last tick
      // may have been made since.
      const std::pair<TForm*, TPageControl*> forms[] = {
          {made(FavouritesForm), nullptr}, {made(EnginesForm), nullptr}, {made(AcceleratorForm), nullptr},
          {SettingsForm, SettingsForm->PageControl1},
          {made(InfoForm), InfoForm.isMade() ? InfoForm->PageControl1 : nullptr}};
      for (const auto& [form, pages] : forms) {
        if (form && form->isShowingModal() && form->isVisible()) {
          seen->name = form->objectName();
          seen->page = pages ? pages->ActivePageIndex() : -1;
          seen->mainBlocked = QApplication::activeModalWidget() == form;
          // The timer stops before the window is closed, so a window that opens afterwards is left
          // alone. Setting the modal result then ends the form's modal loop and lets the blocked
          // command return.
          t->stop();
          form->setModalResult(2);
          return;
        }
      }
      // Reached when none of the forms above is showing modally. This catches dialogs that are not
      // kept in a form variable, such as the Internet settings dialog, and notes their parent in
      // place of a page.
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        seen->name = d->objectName();
        seen->parent = d->parentWidget();
        t->stop();
        d->reject();
      }
    });
    t->start();
    return seen;
  }

  // Relies on a new browser window becoming the active one, since the active window is what it
  // returns.
  TMDIChild* newWindow() {
    MainForm->NewBrowserWindow();
    return MainForm->ActiveMDIChild();
  }
  // Both conditions are needed: a title can arrive before the page is finished, and an idle
  // control may still be showing the previous page.
  bool loaded(TMDIChild* c, const QString& title) {
    return waitFor([&] { return c->Caption() == title && !c->WebBrowser1->Busy(); }, 20000);
  }

  std::vector<QString> opened;
  std::vector<QString> started;
  // The answer of the recorded open call; a test sets it to false to play a target that cannot be
  // opened.
  bool openResult = true;
  // The answer of the recorded start call. As with ShellExecute, values above 32 mean success, so
  // 33 is a start that worked.
  int startResult = 33;
  std::vector<QPointer<QTimer>> watchers;
};

// ---- favourite launch ----

TEST_F(Launchers, FavouriteLaunchCountsTheVisitAndOpensOrReusesAWindow) {
  testsupport::LocalHttpServer server;
  struct Case {
    bool newWin;
    int windowsBefore;
    int windowsAfter;
    bool reusesActive;
  };
  // With NewWin on a launch adds a window, so two become three. With it off and two open, the
  // count stays at two and the active window takes the page. With none open, one is made either
  // way.
  const Case cases[] = {
      {true, 0, 1, false},
      {true, 2, 3, false},
      {false, 0, 1, false},
      {false, 2, 2, true},
  };
  // Each round starts 10 higher, so the stored count must go from 4 to 5, then 14 to 15, 24 to 25
  // and 34 to 35. A value left by an earlier round could not pass.
  int visitBefore = 4;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "NewWin " << k.newWin << ", windows " << k.windowsBefore);
    MainForm->WindowCloseAll1Execute();
    // The windows need not be gone when the command returns, and a leftover would spoil the counts
    // that follow.
    ASSERT_TRUE(waitFor([] { return MainForm->MDIChildCount() == 0; }));
    writeFavourite("Page One", [&](TRegistry& r) {
      r.WriteString("url", server.url("/page1"));
      r.WriteInteger("visit", visitBefore);
      r.WriteDate("last", 100);
    });
    for (int i = 0; i < k.windowsBefore; ++i)
      newWindow();
    // Null when no window is open. The comparison below then comes out false, as the case expects,
    // because the active window has been checked to exist.
    TMDIChild* activeBefore = MainForm->ActiveMDIChild();
    SettingsForm->NewWindowCheckBox->setChecked(k.newWin);
    MainForm->RefreshFavouritesExecute();
    MainForm->FavoritesComboBox->setCurrentIndex(MainForm->FavoritesComboBox->findText("Page One"));
    QTest::mouseClick(MainForm->GoFavoriteButton, Qt::LeftButton);

    const Favourite f = readFavourite("Page One");
    EXPECT_EQ(f.visit, visitBefore + 1);
    // The date of 100 stored above has to give way to the day of the fixed clock.
    EXPECT_EQ(f.last, Date());
    EXPECT_EQ(f.url, server.url("/page1")) << "the address is not rewritten";
    EXPECT_EQ(MainForm->MDIChildCount(), k.windowsAfter);
    TMDIChild* active = MainForm->ActiveMDIChild();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active == activeBefore, k.reusesActive);
    EXPECT_TRUE(loaded(active, "Page One"));
    EXPECT_EQ(active->WebBrowser1->LocationURL(), server.url("/page1"));
    visitBefore += 10;
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Launchers, FavouriteLaunchWithoutUrlOrVisitStillCountsFromNothing) {
  // An unrelated value makes the key exist while both the address and the count are absent. The
  // launch then takes the missing count as 0 and stores 1.
  writeFavourite("Bare", [](TRegistry& r) { r.WriteString("note", "x"); });
  MainForm->RefreshFavouritesExecute();
  MainForm->FavoritesComboBox->setCurrentIndex(0);
  MainForm->GoFavoriteButtonClick();
  const Favourite f = readFavourite("Bare");
  EXPECT_EQ(f.visit, 1);
  EXPECT_EQ(f.last, Date());
  EXPECT_FALSE(f.hasUrl) << "no url is written by a launch";
  EXPECT_EQ(MainForm->MDIChildCount(), 1) << "the empty address is still navigated to";
}

TEST_F(Launchers, FavouriteNamedWithABackslashIsOneKey) {
  // A backslash normally separates the levels of a registry path. The literal open takes the whole
  // name as one key, and the refill and the launch must treat it the same way.
  writeFavourite("News \\ Weather", [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  MainForm->RefreshFavouritesExecute();
  ASSERT_EQ(MainForm->FavoritesComboBox->Items(), QStringList{"News \\ Weather"});
  MainForm->FavoritesComboBox->setCurrentIndex(0);
  MainForm->GoFavoriteButtonClick();
  EXPECT_EQ(readFavourite("News \\ Weather").visit, 1);
  // Splitting at the backslash would have left a key called "News ", with its trailing space,
  // below the Favourites key.
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(keys::Favourites + "\\News ")) << "the name is never split";
}

TEST_F(Launchers, FavouriteLaunchThatFindsNothingDoesNothing) {
  writeFavourite("Gone", [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  MainForm->RefreshFavouritesExecute();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.DeleteKeyLiteral(keys::Favourites, "Gone"));
  }
  // No selection, then a name whose key was removed after the refill; the button is
  // disabled the second time, which a launch from code does not heed.
  MainForm->GoFavoriteButtonClick();
  MainForm->FavoritesComboBox->setCurrentIndex(0);
  MainForm->GoFavoriteButton->setEnabled(false);
  MainForm->GoFavoriteButtonClick();
  // Storing the visit must not bring a deleted favourite back, so the launch may not create the
  // key it fails to find.
  EXPECT_FALSE(readFavourite("Gone").exists) << "nothing is written";
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Launchers, FavouriteLaunchFromCodeRunsWhileTheButtonIsDisabled) {
  writeFavourite("Here", [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  MainForm->RefreshFavouritesExecute();
  MainForm->FavoritesComboBox->setCurrentIndex(0);
  MainForm->GoFavoriteButton->setEnabled(false);
  // The direct call goes past the button. A simulated mouse click would not do here, since Qt
  // ignores clicks on a disabled button.
  MainForm->GoFavoriteButtonClick();
  EXPECT_EQ(readFavourite("Here").visit, 1);
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

TEST_F(Launchers, WrongTypedVisitCountEndsTheLaunchWithTheError) {
  // The count is stored as text although the launch reads it as a number.
  writeFavourite("Odd", [](TRegistry& r) {
    r.WriteString("url", "http://127.0.0.1:9/");
    r.WriteString("visit", "many");
  });
  MainForm->RefreshFavouritesExecute();
  MainForm->FavoritesComboBox->setCurrentIndex(0);
  Execute(MainForm->FavoriteGo);
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'visit'");
  // The count is read before a window is made, so the error leaves no empty window behind.
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

// ---- adding the current page ----

TEST_F(Launchers, AddingTheCurrentPageStoresTheControlsLocation) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  // The redirect ends at /page2, and the next step puts other text in the address box. The
  // requested, the typed and the final address now all differ, so the stored one shows which was
  // used.
  c->WebBrowser1->Navigate(server.url("/redirect"));
  ASSERT_TRUE(loaded(c, "Page Two"));
  c->URLBox->setEditText("typed text");
  Execute(MainForm->FavouritesAdd);
  const Favourite f = readFavourite("Page Two");
  ASSERT_TRUE(f.exists);
  EXPECT_EQ(f.url, server.url("/page2")) << "the final address, not the typed one";
  EXPECT_EQ(f.visit, 1);
  EXPECT_EQ(f.last, Date());
  EXPECT_TRUE(messages.shown.empty()) << "no question, no confirmation";
  EXPECT_EQ(MainForm->FavoritesComboBox->count(), 0) << "listed only after the next refill";
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, "Page Two", false));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"url", "last", "visit"}));
}

// Loads pages with awkward titles and follows each title to three places: the hover hint, the
// entry in the Window menu and the overwrite question. Each place has its own length limit, and
// the text is compared whole or by its two ends.
TEST_F(Launchers, APageTitleShowsLiterallyInTheAddHintTheWindowMenuAndTheOverwriteQuestion) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  setMessageResponder({}); // the real boxes
  int n = 0;
  for (const auto& h : testsupport::hostileTexts()) {
    SCOPED_TRACE(h.name);
    // Every title gets a path of its own, so the wait below can tell the new page from the one
    // before it.
    const QString path = QStringLiteral("/hostile%1").arg(++n);
    // Escaping makes the browser read the text as a literal title and not as markup of the page.
    server.setRoute(path, testsupport::HttpRoute::html(h.text.toHtmlEscaped(), QStringLiteral("<p>x</p>")));
    c->WebBrowser1->Navigate(server.url(path));
    // Only the first three characters of the text, trimmed, are looked for in the caption, so a
    // title whose white space the browser has tidied still counts as arrived.
    ASSERT_TRUE(waitFor([&] { return c->WebBrowser1->LocationURL() == server.url(path) && !c->WebBrowser1->Busy() &&
                                     c->Caption().contains(h.text.left(3).trimmed()); }, 20000));
    const QString title = c->Caption();

    QLabel* tip = testsupport::hoverTip(MainForm->ToolButton20);
    ASSERT_NE(tip, nullptr);
    const testsupport::ShownByQt shown = testsupport::shownByQt(tip->text());
    EXPECT_FALSE(shown.image);
    testsupport::expectWholeOrBothEnds(shown.text, QStringLiteral("Add \"") + title + QStringLiteral("\" to Favorites !"),
                                       kHintChars);
    EXPECT_LE(tip->width(), testsupport::screenArea(tip).width());
    QToolTip::hideText();

    // The signal is emitted by hand, which lets the menu bring its entries up to date without
    // being opened.
    emit MainForm->Window1->aboutToShow();
    QAction* entry = nullptr;
    for (QAction* a : MainForm->Window1->actions())
      entry = a->text().startsWith(QStringLiteral("&1 ")) ? a : entry;
    ASSERT_NE(entry, nullptr);
    // Cuts off the three characters "&1 " that number the entry, so that "&1 Page" leaves "Page".
    const QString shownEntry = entry->text().mid(3);
    // A single ampersand in the title would turn the next letter into a shortcut key, so the menu
    // has to double each one.
    EXPECT_TRUE(QKeySequence::mnemonic(shownEntry).isEmpty());
    // The comparison undoes the menu's changes: "&&" becomes "&" again, and tabs are expected as
    // spaces, because Qt shows the part after a tab in the shortcut column. A title "a&b", tab,
    // "c" is thus compared as "a&b c".
    testsupport::expectWholeOrBothEnds(QString(shownEntry).replace(QStringLiteral("&&"), QStringLiteral("&")),
                                       QString(title).replace(u'\t', u' '), kMenuChars);

    Execute(MainForm->FavouritesAdd); // stored without a question
    // Armed before the second add, which finds the name stored by the first and blocks in its
    // question until the box is answered with No.
    auto box = testsupport::inspectNextBox(QMessageBox::No);
    Execute(MainForm->FavouritesAdd);
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->format, Qt::PlainText);
    // The question quotes no more than 255 characters of the title, the same length to which the
    // name of a stored favourite is cut.
    testsupport::expectWholeOrBothEnds(box->text,
                                       QStringLiteral("This site \"") + title.left(255) +
                                           QStringLiteral("\" is already in your Favorites organizer ! Overwrite ?"),
                                       kBoxChars);
    EXPECT_LE(box->size.width(), box->screen.width());
    EXPECT_LE(box->size.height(), box->screen.height());
    EXPECT_TRUE(box->buttonsInside);
  }
}

TEST_F(Launchers, AddingAStoredPageAsksAndOnlyYesOverwrites) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  c->WebBrowser1->Navigate(server.url("/page1"));
  ASSERT_TRUE(loaded(c, "Page One"));
  // The favourite is written again in each round, so the Yes round also starts from the old
  // address, 7 visits and the date 100.
  for (int answer : {int(mrNo), int(mrYes)}) {
    SCOPED_TRACE(answer);
    // Stored under another letter case: the same favourite.
    writeFavourite("PAGE one", [](TRegistry& r) {
      r.WriteString("url", "http://127.0.0.1:9/old");
      r.WriteInteger("visit", 7);
      r.WriteDate("last", 100);
    });
    messages.shown.clear();
    messages.answer = answer;
    Execute(MainForm->FavouritesAdd);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, MsgKind::Question);
    EXPECT_EQ(messages.shown[0].caption, "Overwrite ?");
    EXPECT_EQ(messages.shown[0].text,
              "This site \"Page One\" is already in your Favorites organizer ! Overwrite ?");
    const Favourite f = readFavourite("Page One");
    // An overwrite replaces the values but keeps the key under its old spelling.
    EXPECT_EQ(f.storedName, "PAGE one");
    if (answer == mrYes) {
      EXPECT_EQ(f.url, server.url("/page1"));
      // Overwriting starts the favourite anew: 7 visits become 1, not 8.
      EXPECT_EQ(f.visit, 1);
      EXPECT_EQ(f.last, Date());
    } else {
      EXPECT_EQ(f.url, "http://127.0.0.1:9/old");
      EXPECT_EQ(f.visit, 7);
      EXPECT_EQ(f.last, 100);
    }
  }
}

TEST_F(Launchers, AddingUsesTheCaptionAsOneLiteralNameOrTheLocationWhenEmpty) {
  testsupport::LocalHttpServer server;
  TMDIChild* c = newWindow();
  c->WebBrowser1->Navigate(server.url("/page3"));
  ASSERT_TRUE(loaded(c, "Page Three"));
  struct Case {
    QString caption;
    QString key;
  };
  // A backslash stays part of the one name, an empty caption falls back to the page's location,
  // and 300 characters are cut to 255.
  const Case cases[] = {
      {"Docs \\ Index", "Docs \\ Index"},
      {"", server.url("/page3")},
      {QString(300, u'x'), QString(255, u'x')},
  };
  for (const Case& k : cases) {
    // Only the caption changes while the page stays loaded, so the same address is expected under
    // all three names.
    c->setCaption(k.caption);
    Execute(MainForm->FavouritesAdd);
    const Favourite f = readFavourite(k.key);
    EXPECT_TRUE(f.exists) << k.key.toStdString();
    EXPECT_EQ(f.url, server.url("/page3"));
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Favourites, false));
  // An empty key name could have led the values onto the parent key, which the fallback to the
  // location prevents.
  EXPECT_TRUE(reg.GetValueNames().isEmpty()) << "nothing written onto the Favourites key itself";
  EXPECT_EQ(reg.GetKeyNames().size(), 3);
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(Launchers, AddingWithoutABrowserWindowDoesNothing) {
  Execute(MainForm->FavouritesAdd);
  TRegistry reg;
  // Without a window not even the parent key may be created.
  EXPECT_FALSE(reg.KeyExists(keys::Favourites));
  EXPECT_TRUE(messages.shown.empty());
}

// ---- search engines ----

TEST_F(Launchers, EngineLaunchNavigatesToTheStoredAddressAsIs) {
  testsupport::LocalHttpServer server;
  // Engines are named values of a single key, each holding its address, whereas every favourite
  // has a key of its own.
  writeKey(keys::Engines, [&](TRegistry& r) {
    r.WriteString("First", server.url("/page1"));
    r.WriteString("Loop", server.url("/page2"));
  });
  SettingsForm->NewWindowCheckBox->setChecked(false);
  MainForm->RefreshEnginesActionExecute();
  // Index 1 is "Loop", which leads to /page2; index 0 is "First" and leads to /page1.
  MainForm->EnginesComboBox->setCurrentIndex(1);
  QTest::mouseClick(MainForm->GoEngine, Qt::LeftButton);
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  TMDIChild* c = MainForm->ActiveMDIChild();
  EXPECT_TRUE(loaded(c, "Page Two"));
  // With NewWin off the open window is reused.
  MainForm->EnginesComboBox->setCurrentIndex(0);
  MainForm->GoEngineClick();
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_TRUE(loaded(c, "Page One"));
  SettingsForm->NewWindowCheckBox->setChecked(true);
  MainForm->GoEngineClick();
  EXPECT_EQ(MainForm->MDIChildCount(), 2);
  // Unlike a favourite, an engine keeps no count or date of its launches, so the key still holds
  // just the two addresses.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(keys::Engines, false));
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"First", "Loop"})) << "nothing written";
}

TEST_F(Launchers, EngineLaunchThatFindsNothingCreatesNoWindow) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Each arrangement ends with a refill or a removal after it, so the box is either empty, shows
  // an entry whose address is gone, or stands on the entry without a name. None of these may lead
  // to a browser window.
  const Case cases[] = {
      {"no engines stored", [] { MainForm->RefreshEnginesActionExecute(); }},
      {"value removed after the refill",
       [] {
         writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Gone", "http://127.0.0.1:9/"); });
         MainForm->RefreshEnginesActionExecute();
         TRegistry reg;
         reg.OpenKey(keys::Engines, false);
         reg.DeleteValue("Gone");
       }},
      {"key removed after the refill",
       [] {
         writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Gone", "http://127.0.0.1:9/"); });
         MainForm->RefreshEnginesActionExecute();
         TRegistry reg;
         reg.DeleteKey(keys::Engines);
       }},
      {"the unnamed engine first",
       [] {
         writeKey(keys::Engines, [](TRegistry& r) {
           r.WriteString("", "http://127.0.0.1:9/");
           r.WriteString("Named", "http://127.0.0.1:9/");
         });
         MainForm->RefreshEnginesActionExecute();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    {
      TRegistry reg;
      // Clears the engines of the case before, which would otherwise turn up in the next refill.
      reg.DeleteKey(keys::Engines);
    }
    k.arrange();
    MainForm->GoEngineClick();
    EXPECT_EQ(MainForm->MDIChildCount(), 0);
  }
  EXPECT_EQ(MainForm->EnginesComboBox->Items(), (QStringList{"", "Named"}));
  EXPECT_TRUE(messages.shown.empty());
}

// ---- drop-downs and hints ----

TEST_F(Launchers, UserSelectionEnablesTheLaunchButtonsButARefillDoesNot) {
  writeKey(keys::Engines, [](TRegistry& r) {
    r.WriteString("", "http://127.0.0.1:9/");
    r.WriteString("Named", "http://127.0.0.1:9/");
  });
  writeFavourite("Fav", [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  MainForm->RefreshEnginesActionExecute();
  MainForm->RefreshFavouritesExecute();
  // Both buttons start enabled although no favourite is selected yet; only a later choice by the
  // user updates them.
  EXPECT_TRUE(MainForm->GoEngine->isEnabled()) << "enabled at start";
  EXPECT_TRUE(MainForm->GoFavoriteButton->isEnabled());

  struct Step {
    TComboBox* box;
    QToolButton* button;
    Qt::Key key;
    QString text;
    bool enabled;
  };
  // The steps build on each other. After a refill the engines box stands on its first entry, the
  // unnamed one, so Down reaches "Named" and Up returns to the entry that disables the button. The
  // favourites box has no selection, so Down picks its first entry.
  const Step steps[] = {
      {MainForm->EnginesComboBox, MainForm->GoEngine, Qt::Key_Down, "Named", true},
      {MainForm->EnginesComboBox, MainForm->GoEngine, Qt::Key_Up, "", false},
      {MainForm->EnginesComboBox, MainForm->GoEngine, Qt::Key_Down, "Named", true},
      {MainForm->FavoritesComboBox, MainForm->GoFavoriteButton, Qt::Key_Down, "Fav", true},
  };
  for (const Step& s : steps) {
    QTest::keyClick(s.box, s.key);
    EXPECT_EQ(s.box->Text(), s.text);
    EXPECT_EQ(s.button->isEnabled(), s.enabled) << s.text.toStdString();
  }
  MainForm->GoFavoriteButton->setEnabled(false);
  MainForm->GoEngine->setEnabled(false);
  MainForm->RefreshEnginesActionExecute();
  MainForm->RefreshFavouritesExecute();
  EXPECT_FALSE(MainForm->GoEngine->isEnabled()) << "a refill runs no change handler";
  EXPECT_FALSE(MainForm->GoFavoriteButton->isEnabled());
  // A refill selects the first engine but no favourite. Launch and hint tests depend on this
  // difference.
  EXPECT_EQ(MainForm->EnginesComboBox->currentIndex(), 0);
  EXPECT_EQ(MainForm->FavoritesComboBox->currentIndex(), -1);
}

TEST_F(Launchers, DropDownsSelectByTypingOnlyWithAutoCompleteAndDropWithAutoDrop) {
  // The names are chosen so that "lo" fits two favourites and stops at the first, "Local Home",
  // while "los" fits only "Lost".
  for (const char* name : {"Local Home", "Lost", "Other"})
    writeFavourite(name, [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  writeKey(keys::Engines, [](TRegistry& r) {
    r.WriteString("Alpha", "http://127.0.0.1:9/a?q=");
    r.WriteString("Local", "http://127.0.0.1:9/l?q=");
  });
  struct Case {
    bool newWindow; // the options apply from the creation of a browser window on
    bool autoComp, autoDrop;
    const char* typed;
    const char* favourite; // what each box then shows
    const char* engine;
  };
  // Without completion each box keeps what the refill gave it: no favourite, and "Alpha" as the
  // first engine. With it, "los" moves the engines box to "Local" at "lo" and the "s", which fits
  // no engine, leaves it there. "ot" fits no engine at all, so "Alpha" stays.
  const Case cases[] = {
      // Before any browser window: the platform's defaults, selection by typing and no drop.
      {false, false, true, "lo", "Local Home", "Local"},
      {true, false, false, "lo", "", "Alpha"},
      {true, true, false, "lo", "Local Home", "Local"},
      {true, true, false, "los", "Lost", "Local"},
      {true, false, true, "lo", "", "Alpha"},
      // The list drops at the first character and the search goes on in it.
      {true, true, true, "los", "Lost", "Local"},
      {true, true, true, "ot", "Other", "Alpha"},
  };
  // A widget can only take the keyboard focus in the active window, and the wait for the focus
  // below would fail without this.
  QApplication::setActiveWindow(MainForm);
  for (const Case& k : cases) {
    SettingsForm->AutoCompleteCheckBox->setChecked(k.autoComp);
    SettingsForm->AutoDropCheckBox->setChecked(k.autoDrop);
    if (k.newWindow)
      newWindow();
    // The first case has the drop option on but no browser window, so the option is not in force
    // yet and no list may open.
    const bool drops = k.newWindow && k.autoDrop;
    for (auto [box, button, expected] : {std::tuple{MainForm->FavoritesComboBox, MainForm->GoFavoriteButton, k.favourite},
                                         std::tuple{MainForm->EnginesComboBox, MainForm->GoEngine, k.engine}}) {
      // The refill puts both boxes back to their starting entries, so a choice typed in the case
      // before cannot pass for this one.
      MainForm->RefreshEnginesActionExecute();
      MainForm->RefreshFavouritesExecute();
      const QString before = box->Text();
      button->setEnabled(false);
      box->setFocus();
      ASSERT_TRUE(waitFor([&] { return box->hasFocus(); }, 2000));
      bool dropped = false;
      for (QChar ch : QString::fromLatin1(k.typed)) {
        // The keys go where the user's keys go: into the open list when it is shown.
        QWidget* popup = QApplication::activePopupWidget();
        // For "los" with dropping on, "l" goes to the box and opens the list, and "o" and "s" then
        // go to the list. The popup itself takes the keys if nothing in it has the focus.
        QWidget* target = popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : box;
        QTest::keyClick(target, ch.toLatin1());
        // Remembers a list that opened at any of the typed characters, even if a later key closed
        // it.
        dropped = dropped || box->view()->isVisible();
      }
      EXPECT_EQ(dropped, drops) << k.typed;
      if (dropped) {
        // The list shows the match and Return takes it; without completion Escape closes it.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        if (k.autoComp) {
          EXPECT_EQ(box->view()->currentIndex().data().toString().toStdString(), expected) << k.typed;
        }
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, k.autoComp ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !box->view()->isVisible(); }, 2000));
      }
      EXPECT_EQ(box->Text().toStdString(), expected) << k.typed << " AutoComp " << k.autoComp;
      // The button was disabled before typing, so it is enabled only if the change handler ran:
      // going from "Alpha" to "Local" enables it, and a box that keeps its text leaves it off.
      if (!dropped) {
        EXPECT_EQ(button->isEnabled(), box->Text() != before) << "a typed choice runs the change handler";
      }
    }
  }
}

TEST_F(Launchers, HintsFollowTheStateUnderThePointerAndStayWhenItIsEmpty) {
  writeKey(keys::Engines, [](TRegistry& r) { r.WriteString("Loop", "http://127.0.0.1:9/"); });
  writeFavourite("My \"site\"", [](TRegistry& r) { r.WriteString("url", "http://127.0.0.1:9/"); });
  EXPECT_EQ(MainForm->GoFavoriteButton->toolTip(), "");
  EXPECT_EQ(MainForm->GoEngine->toolTip(), "");
  EXPECT_EQ(MainForm->ToolButton20->toolTip(), "Add to Favorites");

  // Empty drop-downs and no browser window: nothing changes.
  MainForm->RefreshEnginesActionExecute();
  MainForm->RefreshFavouritesExecute();
  mouseMoveOver(MainForm->GoFavoriteButton);
  mouseMoveOver(MainForm->ToolButton20);
  EXPECT_EQ(MainForm->GoFavoriteButton->toolTip(), "");
  EXPECT_EQ(MainForm->ToolButton20->toolTip(), "Add to Favorites");

  MainForm->FavoritesComboBox->setCurrentIndex(0);
  TMDIChild* c = newWindow();
  c->setCaption("Some Page");
  struct Case {
    QWidget* button;
    QString hint;
  };
  const Case cases[] = {
      {MainForm->GoFavoriteButton, "Re-visit the site: \"My \"site\"\""},
      {MainForm->GoEngine, "Launch the search engine: \"Loop\""},
      {MainForm->ToolButton20, "Add \"Some Page\" to Favorites !"},
  };
  for (const Case& k : cases) {
    // The hint is worked out when the pointer moves over the button, so it is read only after the
    // move.
    mouseMoveOver(k.button);
    EXPECT_EQ(k.button->toolTip(), k.hint);
  }
  // The engines list emptied: the last engine's hint stays.
  {
    TRegistry reg;
    reg.DeleteKey(keys::Engines);
  }
  MainForm->RefreshEnginesActionExecute();
  mouseMoveOver(MainForm->GoEngine);
  EXPECT_EQ(MainForm->GoEngine->toolTip(), "Launch the search engine: \"Loop\"");
  // The hint of the add button survives a change of its action.
  MainForm->FavouritesAdd->setEnabled(false);
  MainForm->FavouritesAdd->setEnabled(true);
  // A tool button takes over the texts of its default action when that action changes, so
  // switching the action off and on could have brought the plain "Add to Favorites" back.
  EXPECT_EQ(MainForm->ToolButton20->toolTip(), "Add \"Some Page\" to Favorites !");
}

// ---- Tools and Help menus: the windows ----

TEST_F(Launchers, ModalCommandsOpenTheirWindowOnTheirPage) {
  struct Case {
    QAction* action;
    const char* form;
    int page;
  };
  // Three commands share the settings form and differ only in the page they open. The form is left
  // on page 2 beforehand, or on page 1 when page 2 is wanted, so each command has to choose its
  // page itself. The -1 stands for forms without pages.
  const Case cases[] = {
      {MainForm->Favoritesorganizer1, "FavouritesForm", -1},
      {MainForm->Accelerators1, "AcceleratorForm", -1},
      {MainForm->Searchengines1, "EnginesForm", -1},
      {MainForm->Tarvolosettings1, "SettingsForm", 0},
      {MainForm->History1, "SettingsForm", 1},
      {MainForm->Logbook1, "SettingsForm", 2},
      {MainForm->HelpAbout1, "InfoForm", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.form);
    // Left on another page before.
    SettingsForm->PageControl1->setActivePageIndex(k.page == 2 ? 1 : 2);
    auto seen = closeNextModal();
    ASSERT_TRUE(Execute(k.action));
    EXPECT_EQ(seen->name, k.form);
    EXPECT_EQ(seen->page, k.page);
    EXPECT_TRUE(seen->mainBlocked);
  }
  EXPECT_TRUE(messages.errors().empty());
}

TEST_F(Launchers, AnalyserOpensModelessWhereItWas) {
  // Moved away while hidden, so a command that placed the window anew would show.
  AnalyserForm->move(210, 220);
  ASSERT_TRUE(Execute(MainForm->URLAnalyser1));
  EXPECT_TRUE(AnalyserForm->isVisible());
  // A modeless window lets Execute return at once, which is why no watcher is armed here.
  EXPECT_FALSE(AnalyserForm->isShowingModal());
  EXPECT_EQ(AnalyserForm->pos(), QPoint(210, 220));
}

TEST_F(Launchers, MeterIsPlacedFromTheStoredEdgesThatArePresent) {
  struct Case {
    bool left;
    bool top;
    QPoint expected;
  };
  // An edge that is not stored leaves that coordinate alone: with only StatLeft at 40, a window at
  // (300, 310) goes to (40, 310).
  const Case cases[] = {
      {false, false, {300, 310}},
      {true, false, {40, 310}},
      {false, true, {300, 50}},
      {true, true, {40, 50}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.left << k.top);
    {
      // Both edges are deleted first, so a value from the round before does not count as present.
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(keys::Setup, true));
      reg.DeleteValue("StatLeft");
      reg.DeleteValue("StatTop");
      if (k.left)
        reg.WriteInteger("StatLeft", 40);
      if (k.top)
        reg.WriteInteger("StatTop", 50);
    }
    // Moved by the user since: the stored place wins again.
    StatForm->move(300, 310);
    ASSERT_TRUE(Execute(MainForm->Compteur1));
    EXPECT_TRUE(StatForm->isVisible());
    EXPECT_FALSE(StatForm->isShowingModal());
    EXPECT_EQ(StatForm->pos(), k.expected);
  }
}

TEST_F(Launchers, AToolWindowComesBackNextRunWhereItWasShown) {
  struct Case {
    const char* name;
    // Functions and not plain pointers, because the forms and their actions are destroyed and made
    // again during the test and a stored pointer would be left dangling.
    std::function<QAction*()> command;
    std::function<TForm*()> form;
    const char* left;
    const char* top;
  };
  const Case cases[] = {
      {"lookup", [] { return MainForm->IPCaptor1; }, [] { return static_cast<TForm*>(webCaptorForm); }, "CaptLeft", "CaptTop"},
      {"analyser", [] { return MainForm->URLAnalyser1; }, [] { return static_cast<TForm*>(AnalyserForm); }, "AnlsLeft",
       "AnlsTop"},
      {"meter", [] { return MainForm->Compteur1; }, [] { return static_cast<TForm*>(StatForm); }, "StatLeft", "StatTop"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Execute(c.command()));
    TForm* f = c.form();
    ASSERT_TRUE(waitFor([&] { return f->isVisible(); }));
    testsupport::processFor(100);
    f->move(150, 140); // the user drags it by its title bar
    // The result is deliberately not asserted: a window manager may put the window elsewhere, and
    // the place it really reached is what must come back.
    waitFor([&] { return f->frameGeometry().topLeft() == QPoint(150, 140); }, 3000);
    const QPoint shown = f->frameGeometry().topLeft();
    f->Close();
    // The second run catches a position that creeps: if the frame's offset were added at each save
    // and restore, the window would move a little further every time.
    for (int run = 0; run < 2; ++run) {
      startup::DestroyForms();
      createForms();
      ASSERT_TRUE(Execute(c.command()));
      // The form of the previous run is gone, so the pointer must be fetched again.
      f = c.form();
      ASSERT_TRUE(waitFor([&] { return f->isVisible(); }));
      // A window manager frames the window after it is mapped.
      waitFor([&] { return f->frameGeometry().topLeft() == shown; }, 3000);
      EXPECT_EQ(f->frameGeometry().topLeft(), shown) << c.name << " run " << run;
      f->Close();
    }
    // The store is read only after the forms are destroyed, so anything written at the end of the
    // run is already in it.
    startup::DestroyForms();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(keys::Setup, false));
    EXPECT_EQ(QPoint(reg.ReadInteger(c.left), reg.ReadInteger(c.top)), shown) << c.name;
    // The next case executes a command on the main form, which has to exist again by then.
    createForms();
  }
}

TEST_F(Launchers, MeterWithAWrongTypedEdgeShowsTheErrorAndStaysHidden) {
  writeKey(keys::Setup, [](TRegistry& r) { r.WriteString("StatLeft", "left"); });
  Execute(MainForm->Compteur1);
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'StatLeft'");
  // The stored edge is read before the window is shown, so the error leaves it hidden.
  EXPECT_FALSE(StatForm->isVisible());
}

TEST_F(Launchers, LookupWindowCaptionCarriesTheLocalAddressOnlyWhenOnLine) {
  struct Case {
    QString probe;
    bool check;
    QString caption;
  };
  const Case cases[] = {
      {"", true, "Duz Uzezur   May 14 2026"},
      // On line, but the watcher never looked: no address.
      {"10.1.2.3", false, "Duz Uzezur   May 14 2026"},
      {"10.1.2.3", true, "Duz Uzezur  (Local = 10.1.2.3)  May 14 2026"},
  };
  for (const Case& k : cases) {
    onlineAddress = k.probe;
    if (k.check)
      MainForm->IPWatcher->ForceCheck();
    // Starts from another date pattern, so that both the caption and the check below prove that
    // the command sets its own.
    setShortDateFormat("m/d/yyyy");
    ASSERT_TRUE(Execute(MainForm->IPCaptor1));
    EXPECT_EQ(webCaptorForm->Caption(), k.caption);
    EXPECT_TRUE(webCaptorForm->isVisible());
    EXPECT_FALSE(webCaptorForm->isShowingModal());
    EXPECT_EQ(ShortDateFormat(), "mmmm dd yyyy") << "the pattern stays for every later date";
  }
}

TEST_F(Launchers, InternetOptionsOpensTheSettingsDialogOverTheMainWindow) {
  auto seen = closeNextModal();
  ASSERT_TRUE(Execute(MainForm->Internetoptions1));
  EXPECT_EQ(seen->name, "internetSettingsDialog");
  // The parent is recorded in the watcher's branch for plain dialogs, since this dialog is not one
  // of the program's listed forms.
  EXPECT_EQ(seen->parent, MainForm);
  EXPECT_TRUE(messages.shown.empty());
}

// ---- mail and chat programs ----

namespace {
struct Program {
  const char* name;
  // A pointer to a member and not to an action, because the table lives for the whole run while
  // each test makes its own main form.
  QAction* TMainForm::*action;
  const char* question;
  const char* caption;
  const char* notFound;
};
const Program kPrograms[] = {
    {"mail", &TMainForm::Mail1, "You have not specified a Mail program yet.  Would you like to do it now ?",
     "Would you like to locate your mail program ?", "Unfortunately, the Mail program you have specified : "},
    {"chat", &TMainForm::Chat1, "You have not specified a Chat program yet.  Would you like to do it now ?",
     "Would you like to locate your Chat program ?", "Unfortunately, the Chat program you have specified : "},
};

// Sets the command line where each command takes it from.
void setProgram(const Program& p, const QString& commandLine) {
  // Mail takes its command from the settings field as it stands, chat from the stored setup. An
  // empty command means deleting the chat value, so that it is truly not set.
  if (QString::fromLatin1(p.name) == "mail") {
    SettingsForm->MailProg->setText(commandLine);
  } else {
    TRegistry reg;
    reg.OpenKey(keys::Setup, true);
    if (commandLine.isEmpty())
      reg.DeleteValue("ChatProg");
    else
      reg.WriteString("ChatProg", commandLine);
  }
}
} // namespace

TEST_F(Launchers, ProgramNotSetAsksAndYesOpensTheGeneralSettings) {
  for (const Program& p : kPrograms) {
    for (int answer : {int(mrNo), int(mrYes)}) {
      SCOPED_TRACE(testing::Message() << p.name << " " << answer);
      setProgram(p, "");
      // Left on another page, so that page 0 can only come from the command.
      SettingsForm->PageControl1->setActivePageIndex(2);
      messages.shown.clear();
      messages.answer = answer;
      // Armed for the No answer too, where it should find nothing; the next call removes it.
      auto seen = closeNextModal();
      ASSERT_TRUE(Execute(MainForm->*p.action));
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].kind, MsgKind::Question);
      EXPECT_EQ(messages.shown[0].caption, p.caption);
      EXPECT_EQ(messages.shown[0].text, p.question);
      if (answer == mrYes) {
        EXPECT_EQ(seen->name, "SettingsForm");
        EXPECT_EQ(seen->page, 0);
      } else {
        // The watcher looks every 10 milliseconds, so this leaves time for several looks before
        // the test concludes that no dialog came.
        testsupport::processFor(50);
        EXPECT_EQ(seen->name, "") << "no settings dialog";
      }
      EXPECT_TRUE(started.empty()) << "nothing is started";
    }
  }
}

TEST_F(Launchers, ChatReadsTheStoreAndMailTheLiveField) {
  // An unconfirmed chat field is not consulted; an unconfirmed mail field is.
  SettingsForm->chatProg->setText("unconfirmed-chat");
  SettingsForm->MailProg->setText("mailer --compose \"a b\"");
  auto seen = closeNextModal();
  Execute(MainForm->Chat1);
  // The settings open because no chat program is stored, even though the field on the form is
  // filled in.
  EXPECT_EQ(seen->name, "SettingsForm");
  EXPECT_TRUE(started.empty());
  Execute(MainForm->Mail1);
  EXPECT_EQ(started, std::vector<QString>{"mailer --compose \"a b\""}) << "handed over unchanged";
  writeKey(keys::Setup, [](TRegistry& r) { r.WriteString("ChatProg", "chatter -x"); });
  Execute(MainForm->Chat1);
  EXPECT_EQ(started.back(), "chatter -x");
  // A number where text is expected: the command reports the type error and starts nothing, so the
  // list keeps its two entries.
  writeKey(keys::Setup, [](TRegistry& r) { r.WriteInteger("ChatProg", 1); });
  messages.shown.clear();
  Execute(MainForm->Chat1);
  ASSERT_EQ(messages.errors().size(), 1u);
  EXPECT_EQ(messages.errors()[0], "Invalid data type for 'ChatProg'");
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(Launchers, OnlyAMissingProgramIsReported) {
  for (const Program& p : kPrograms) {
    // Only the result for a missing file brings a message. A missing path and a refused access
    // stay as silent as the successful 33.
    for (int result : {SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED, 33}) {
      SCOPED_TRACE(testing::Message() << p.name << " " << result);
      setProgram(p, "/opt/none/prog --arg");
      startResult = result;
      messages.shown.clear();
      Execute(MainForm->*p.action);
      if (result == SE_ERR_FNF) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MsgKind::Information);
        EXPECT_EQ(messages.shown[0].caption, "Tarvolini");
        // The message quotes the whole command line, arguments included, and not just the
        // program's path.
        EXPECT_EQ(messages.shown[0].text, QString::fromLatin1(p.notFound) + "/opt/none/prog --arg has not been found.");
      } else {
        EXPECT_TRUE(messages.shown.empty());
      }
    }
  }
}

TEST_F(Launchers, RealStartOfAMissingProgramShowsTheMessageAndAMissingFolderNothing) {
  // Without the hooks the programs are really looked for, which shows that the two kinds of
  // failure are told apart outside the recorder as well.
  setShellHooks({});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder exists and the file does not, which counts as a missing file and gives the message.
  SettingsForm->MailProg->setText(dir.path() + "/no-such-mailer");
  Execute(MainForm->Mail1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Unfortunately, the Mail program you have specified : " + dir.path() +
                                        "/no-such-mailer has not been found.");
  messages.shown.clear();
  // Here the folder itself is missing, which gives the other result and no message.
  SettingsForm->MailProg->setText(dir.path() + "/no-such-folder/mailer");
  Execute(MainForm->Mail1);
  EXPECT_TRUE(messages.shown.empty()) << "a missing folder is a different result";
}

// ---- help ----

TEST_F(Launchers, HelpOpensThePageOfTheCurrentFolderOrSaysItIsMissing) {
  for (bool ok : {true, false}) {
    openResult = ok;
    opened.clear();
    messages.shown.clear();
    ASSERT_TRUE(Execute(MainForm->Contents1));
    // The path is relative, so the page is looked for from the current folder.
    EXPECT_EQ(opened, std::vector<QString>{"help/index.htm"});
    if (ok) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].caption, "Tarvolini");
      EXPECT_EQ(messages.shown[0].text, "Tarvolini cannot find the help file:  \\Help\\index.htm");
    }
  }
}

TEST_F(Launchers, HelpIsLookedForInTheCurrentFolderNotBesideTheProgram) {
  setShellHooks({});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The current folder belongs to the whole process. It is put back right after the command and
  // before the checks, because a failed ASSERT leaves the test and later tests would run in a
  // deleted folder.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  // The temporary folder is empty, so the help page is missing there whatever lies beside the
  // program.
  Execute(MainForm->Contents1);
  QDir::setCurrent(before);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Tarvolini cannot find the help file:  \\Help\\index.htm");
}
// ---- end of the run ----

TEST_F(Launchers, BrowserWindowsStillOpenAtTheEndOfTheRunAreDestroyedCleanly) {
  // A long title makes the freed actions' memory be reused, so a late handler shows.
  for (int i = 0; i < 2; ++i)
    newWindow()->setCaption(QString(300, u'x'));
  startup::DestroyForms();
  // The form variable is cleared along with the form, so code that runs later can see that it is
  // gone.
  EXPECT_EQ(MainForm, nullptr);
}
