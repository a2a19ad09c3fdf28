// Program start: the creation order, the splash and its timing, the hidden start, the end
// of the run, and the single-instance rule with the real program.
#include "support/AppFixture.h"
#include "support/StoreFiles.h"
#include "support/UnusableStore.h"
#include "platform/MediaPlayer.h"
#include "platform/Registry.h"
#include "common/Globals.h"
#include "records/AcceleratorUnit.h"
#include "records/EnginesUnit.h"
#include "records/FavouritesUnit.h"
#include "records/SettingsUnit.h"
#include "meter/StatUnit.h"
#include "shell/MAIN.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"
#include "tools/SetDNSUnit.h"
#include "records/SettingsUnit.h"
#include "shell/CHILDWIN.h"
#include "support/BoxReader.h"
#include "support/LocalHttpServer.h"
#include "platform/WebBrowser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using namespace platform;
using testsupport::AppFixture;

class Startup : public AppFixture {};

TEST_F(Startup, FormsAreCreatedInTheirOrderWithTheMainFormFirst) {
  createForms(false);
  QStringList names;
  for (const auto& f : Application().forms())
    names << f->objectName();
  EXPECT_EQ(names, (QStringList{"MainForm", "IntroForm", "StatForm"}));
  // The rest are made when first opened.
  EXPECT_FALSE(SettingsForm.isMade());
  EXPECT_FALSE(webCaptorForm.isMade());
  EXPECT_FALSE(setDNSForm.isMade());
  EXPECT_FALSE(AnalyserForm.isMade());
  EXPECT_FALSE(AcceleratorForm.isMade());
  EXPECT_FALSE(EnginesForm.isMade());
  EXPECT_FALSE(FavouritesForm.isMade());
  EXPECT_FALSE(InfoForm.isMade());
  EXPECT_EQ(Application().MainForm(), MainForm);
  for (const auto& f : Application().forms())
    EXPECT_FALSE(f->isVisible()) << f->objectName().toStdString();
}

// Types the local server's `path` into the window's address box as the user does and waits
// until the page titled `caption` has loaded.
bool loadTyped(TMDIChild* c, testsupport::LocalHttpServer& server, const char* path, const char* caption) {
  QLineEdit* edit = c->URLBox->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, server.url(QString::fromLatin1(path)));
  QTest::keyClick(edit, Qt::Key_Return);
  const bool loaded = testsupport::waitFor(
      [&] { return c->Caption() == QString::fromLatin1(caption) && !c->WebBrowser1->Busy(); }, 60000);
  testsupport::processFor(100);
  return loaded;
}

bool mapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A run that plays no sound leaves the audio stack out; the first sound brings it in.
TEST_F(Startup, TheAudioStackIsLoadedOnlyWhenASoundIsPlayed) {
  createForms();
  MainForm->NewBrowserWindow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(mapped("libpulse"));

  // 0.05 s of 8-bit mono silence at 8000 Hz.
  QByteArray wav("RIFF");
  auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
  u32(36 + 400);
  wav.append("WAVEfmt ");
  u32(16);
  u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
  wav.append("data");
  u32(400);
  wav.append(QByteArray(400, char(0x80)));
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("go.wav")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(wav);
  file.close();

  TMediaPlayer::setBackend(nullptr);
  std::string error;
  try {
    MainForm->playSound(file.fileName());
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Played, or refused by the device (a machine without sound): never a missing module.
  if (!error.empty()) {
    EXPECT_NE(error.find("Cannot play"), std::string::npos) << error;
    EXPECT_EQ(error.find("module"), std::string::npos) << error;
  }
  EXPECT_TRUE(mapped("libQt6Multimedia"));
}

// A page's type is described in the status bar from the type's own small file: the whole MIME
// database (mime.cache and its tables) is never loaded for it.
TEST_F(Startup, ThePageTypeIsDescribedWithoutLoadingTheMimeDatabase) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QStringLiteral("en_US")));
  testsupport::LocalHttpServer server;
  createForms();
  MainForm->NewBrowserWindow();
  TMDIChild* c = MainForm->ActiveMDIChild();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(loadTyped(c, server, "/page1", "Page One"));
  EXPECT_TRUE(testsupport::waitFor([] { return MainForm->StatusBar->panelText(1) == "HTML document"; }, 10000))
      << MainForm->StatusBar->panelText(1).toStdString();
  EXPECT_FALSE(mapped("mime.cache"));
  QLocale::setDefault(saved);
}

namespace {
// The font files the process has mapped.
QSet<QString> mappedFontFiles() {
  QSet<QString> files;
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const int at = line.indexOf('/');
    const QString path = at < 0 ? QString() : QString::fromLocal8Bit(line.mid(at));
    if (path.contains(QLatin1String("/fonts/")) && !path.endsWith(QLatin1String(".cache-8")))
      files.insert(path);
  }
  return files;
}
} // namespace

// Nothing the start shows is bold (the drawn icons' letters are kept as pictures), and the
// hidden forms are not measured, so no bold face is loaded until a bold text is shown: the
// settings' red "Enabled" boxes bring one in.
TEST_F(Startup, NoBoldFaceIsLoadedUntilABoldTextIsShown) {
  testsupport::LocalHttpServer server;
  createForms();
  MainForm->NewBrowserWindow();
  TMDIChild* c = MainForm->ActiveMDIChild();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(loadTyped(c, server, "/page1", "Page One"));
  MainForm->grab(); // every toolbar icon drawn
  testsupport::processFor(50);
  const QSet<QString> atStart = mappedFontFiles();
  EXPECT_FALSE(atStart.isEmpty()); // the frame's text is drawn in a face of its own

  // Ctrl+H opens the dialog modally on History; looked at inside its run, then cancelled.
  bool shownBold = false;
  QSet<QString> added;
  // The dialog is made by the key itself: the timer's context is not the dialog.
  QTimer::singleShot(0, qApp, [&] {
    testsupport::processFor(50);
    shownBold = SettingsForm->isVisible() && SettingsForm->SaveURLCheckBox->isVisible() &&
                SettingsForm->SaveURLCheckBox->font().bold();
    SettingsForm->grab();
    added = mappedFontFiles() - atStart;
    QTest::mouseClick(SettingsForm->BitBtn3, Qt::LeftButton); // Cancel
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_FALSE(SettingsForm->isVisible());
  ASSERT_TRUE(shownBold);
  EXPECT_FALSE(added.isEmpty()) << "the bold face was loaded at start";
}

// The forms made at start and not shown hold no text editor and no style sheet: either loads
// a large part of the widget library. The first showing brings them in, as they were.
TEST_F(Startup, HiddenFormsMakeTheirEditorsAndSheetsWhenFirstShown) {
  createForms();
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  for (QWidget* w : QApplication::allWidgets()) {
    EXPECT_FALSE(w->inherits("QTextEdit") || w->inherits("QPlainTextEdit")) << qPrintable(w->objectName());
    EXPECT_FALSE(w->style()->inherits("QStyleSheetStyle")) << qPrintable(w->objectName());
  }

  // The resolver's report is made when it opens, in its place and in its Tab order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
  testsupport::processFor(50);
  ASSERT_TRUE(webCaptorForm->isVisible());
  ASSERT_TRUE(webCaptorForm->CapturedMemo.isMade());
  QTextEdit* memo = webCaptorForm->CapturedMemo;
  EXPECT_TRUE(memo->isVisible());
  EXPECT_GE(memo->width(), 250);
  EXPECT_GE(memo->height(), 270);
  EXPECT_EQ(QApplication::focusWidget(), webCaptorForm->QueryTypeListBox);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), memo);

  // The meter's pages take their flat buttons' look when it is shown.
  StatForm->Show();
  testsupport::processFor(50);
  EXPECT_TRUE(StatForm->PageControl1->tabBar()->style()->inherits("QStyleSheetStyle"));
}

namespace {
// The tree views and their headers, by the name of the list that holds them.
QStringList treeViews() {
  QStringList found;
  for (QWidget* w : QApplication::allWidgets()) {
    QWidget* tree = w->inherits("QHeaderView") ? w->parentWidget() : w;
    if (tree && tree->inherits("QTreeView"))
      found << (tree->parentWidget() ? tree->parentWidget()->objectName() : QString());
  }
  found.sort();
  return found;
}

QStringList rowTexts(TListView* lv, int column = 0) {
  QStringList texts;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    texts << lv->topLevelItem(i)->text(column);
  return texts;
}

QList<int> selectedRows(TListView* lv) {
  QList<int> rows;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->isSelected())
      rows << i;
  return rows;
}

void clickRow(TListView* lv, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTest::mouseClick(lv->viewport(), Qt::LeftButton, modifiers, lv->visualItemRect(lv->topLevelItem(row)).center());
}

// Whether the bottom edge of the first row is drawn as a grid line.
bool gridDrawn(TListView* lv) {
  const QImage shot = lv->viewport()->grab().toImage();
  const QRect first = lv->visualItemRect(lv->topLevelItem(0));
  return shot.pixel(first.left() + 3, first.bottom()) != lv->palette().color(QPalette::Base).rgb();
}
} // namespace

// The forms' lists hold their rows without a tree view, which loads much of the widget
// library: the view is made when a list is shown, with the same rows, widths and behaviour.
TEST_F(Startup, ListsHoldTheirRowsWithoutAViewUntilShown) {
  using testsupport::writeKey;
  using testsupport::dateTime;
  for (const auto& [site, url] : {std::pair{"banana", "http://127.0.0.1:9/b"}, std::pair{"Apple", "http://127.0.0.1:9/c"},
                                  std::pair{"cherry", "http://127.0.0.1:9/a"}})
    writeKey(keys::URL + "\\" + site, [url = url](TRegistry& r) {
      r.WriteDateTime("DateTime", dateTime(2026, 5, 14, 9));
      r.WriteString("URL", url);
    });
  for (const char* day : {"01 02 2030", "01 03 2030"})
    writeKey(keys::Log + "\\" + day, [](TRegistry& r) { r.WriteTime("Start", 0.25); });
  for (const char* site : {"one", "two"})
    writeKey(keys::Favourites + "\\" + site, [](TRegistry& r) { r.WriteInteger("visit", 1); });
  writeKey(keys::Engines, [](TRegistry& r) {
    r.WriteString("first engine", "http://127.0.0.1:9/?q=");
    r.WriteString("second engine", "http://127.0.0.1:9/?s=");
  });
  writeKey(keys::Setup, [](TRegistry& r) { r.WriteBool("HistoryGrid", false); });

  createForms();
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  EXPECT_EQ(treeViews(), QStringList{});
  TListView* history = SettingsForm->HistoryListView;
  EXPECT_EQ(rowTexts(AcceleratorForm->ListView1), (QStringList{"Ctrl + Return", "Shift + Return", "Alt + Return"}));
  EXPECT_FALSE(history->GridLines());
  EXPECT_TRUE(SettingsForm->LogListView->GridLines());

  // Sorted by a header click before the view exists, and again by a real click in it.
  SortColumn = 0;
  LoadHistory();
  SettingsForm->HistoryListViewColumnClick(2);
  const QStringList sortedWithoutView = rowTexts(history);
  EXPECT_EQ(sortedWithoutView, (QStringList{"cherry", "banana", "Apple"}));
  EXPECT_TRUE(selectedRows(history).isEmpty());
  EXPECT_EQ(history->currentItem(), nullptr);
  EXPECT_EQ(treeViews(), QStringList{});

  // History: loaded unsorted when its page opens; extended selection; grid as stored.
  SettingsForm->PageControl1->setActivePageIndex(1);
  SettingsForm->Show();
  testsupport::processFor(50);
  EXPECT_EQ(treeViews(), (QStringList{"HistoryListView", "HistoryListView"}));
  EXPECT_EQ(rowTexts(history), (QStringList{"Apple", "banana", "cherry"}));
  QHeaderView* header = history->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
  EXPECT_EQ(SortColumn, 2);
  EXPECT_EQ(rowTexts(history), sortedWithoutView);
  EXPECT_EQ(history->columnWidth(0), 100);
  EXPECT_EQ(history->columnWidth(1), 120);
  EXPECT_GE(history->columnWidth(2), header->sectionSizeHint(2));
  EXPECT_EQ(history->minimumWidth(), 100 + 120 + header->sectionSizeHint(2) + 2 * history->view()->frameWidth() +
                                         history->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  EXPECT_FALSE(gridDrawn(history));
  clickRow(history, 0);
  clickRow(history, 2, Qt::ControlModifier);
  EXPECT_EQ(selectedRows(history), (QList<int>{0, 2}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(selectedRows(history), QList<int>{1});
  EXPECT_EQ(QApplication::focusWidget(), history->view());

  // Log book: single selection, grid on.
  SettingsForm->PageControl1->setActivePageIndex(2);
  testsupport::processFor(50);
  TListView* log = SettingsForm->LogListView;
  EXPECT_EQ(rowTexts(log), (QStringList{"01 02 2030", "01 03 2030"}));
  EXPECT_EQ(log->columnWidth(0), 115);
  EXPECT_EQ(log->columnWidth(1), 65);
  EXPECT_TRUE(gridDrawn(log));
  clickRow(log, 0);
  clickRow(log, 1, Qt::ControlModifier);
  EXPECT_EQ(selectedRows(log), QList<int>{1});
  SettingsForm->Hide();

  // Favourites: extended selection, grid on, the sized columns.
  FavouritesForm->Show();
  testsupport::processFor(50);
  TListView* favourites = FavouritesForm->FavouritesListView;
  EXPECT_EQ(rowTexts(favourites), (QStringList{"one", "two"}));
  EXPECT_EQ(favourites->columnWidth(3), 60);
  EXPECT_EQ(favourites->columnWidth(4), 118);
  EXPECT_TRUE(gridDrawn(favourites));
  clickRow(favourites, 0);
  clickRow(favourites, 1, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(favourites), (QList<int>{0, 1}));
  FavouritesForm->Hide();

  // Accelerators and engines: single selection; a picked row fills the boxes, whose Tab
  // order follows the list.
  struct Single {
    TForm* form;
    TListView* list;
    QLineEdit* filled;
    QString expected;
    QStringList rows;
  };
  writeKey(keys::Accelerators + "\\Shift + Return", [](TRegistry& r) { r.WriteString("Prefix", "www."); });
  const Single singles[] = {
      {AcceleratorForm, AcceleratorForm->ListView1, AcceleratorForm->Prefix, "www.",
       {"Ctrl + Return", "Shift + Return", "Alt + Return"}},
      {EnginesForm, EnginesForm->ListView1, EnginesForm->URLEdit, "http://127.0.0.1:9/?s=",
       {"first engine", "second engine"}},
  };
  for (const Single& c : singles) {
    SCOPED_TRACE(c.form->objectName().toStdString());
    c.form->Show();
    testsupport::processFor(50);
    EXPECT_EQ(rowTexts(c.list), c.rows);
    EXPECT_TRUE(c.list->isHeaderHidden());
    clickRow(c.list, 0);
    clickRow(c.list, 1, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(c.list), QList<int>{1});
    EXPECT_EQ(c.filled->text(), c.expected);
    c.list->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.form == AcceleratorForm ? static_cast<QWidget*>(AcceleratorForm->Prefix)
                                                                     : static_cast<QWidget*>(EnginesForm->DescriptEdit));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), c.list->view());
    c.form->Hide();
  }
}

// The item views of a form, the popup lists of its combo boxes aside.
QList<QAbstractItemView*> itemViews(QWidget* form) {
  QList<QAbstractItemView*> views;
  for (QAbstractItemView* v : form->findChildren<QAbstractItemView*>()) {
    bool inCombo = false;
    for (QObject* o = v->parent(); o && o != form; o = o->parent())
      inCombo = inCombo || qobject_cast<QComboBox*>(o);
    if (!inCombo)
      views << v;
  }
  return views;
}

// Walks the Tab order from the focused control: the names of the controls it reaches.
std::string tabWalk(int steps, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QStringList names;
  for (int i = 0; i < steps; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
    names << QApplication::focusWidget()->objectName();
  }
  return names.join(u' ').toStdString();
}

// A control made on a form's showing: shown, and the form keeps its size with every control whole.
void expectShownWhole(QWidget* control, const QSize& formSize) {
  EXPECT_TRUE(control->isVisible());
  QWidget* form = control->window();
  EXPECT_EQ(form->size(), formSize);
  const QSize least = form->layout()->totalMinimumSize();
  EXPECT_TRUE(least.width() <= formSize.width() && least.height() <= formSize.height())
      << least.width() << 'x' << least.height();
}

// The size a form of class F is given when its control made on use is made before the form
// first shows, so that its measure takes the control itself and not its stand-in.
template <class F, class Make> QSize sizeWithControlMadeFirst(Make make) {
  F other;
  make(other);
  other.show();
  testsupport::processFor(20);
  const QSize size = other.size();
  other.hide();
  return size;
}

// The analyser's grid and the resolver's query type list are not made with their hidden
// forms: each appears, whole and in its place and Tab order, when its form first opens.
TEST_F(Startup, TheAnalyserGridAndTheQueryTypeListAreMadeWhenTheirFormsOpen) {
  const QSize resolverSize = sizeWithControlMadeFirst<TwebCaptorForm>([](TwebCaptorForm& f) { f.QueryTypeListBox.get(); });
  const QSize analyserSize = sizeWithControlMadeFirst<TAnalyserForm>([](TAnalyserForm& f) { f.ValueEditor.get(); });
  createForms();
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  EXPECT_TRUE(itemViews(webCaptorForm).isEmpty());
  EXPECT_FALSE(webCaptorForm->QueryTypeListBox.isMade());
  // The analyser is made when first opened; made and hidden, it holds no grid either.
  EXPECT_FALSE(AnalyserForm.isMade());
  AnalyserForm.get();
  EXPECT_TRUE(itemViews(AnalyserForm).isEmpty());
  EXPECT_FALSE(AnalyserForm->ValueEditor.isMade());

  // The resolver: Ctrl+W.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
  testsupport::processFor(50);
  ASSERT_TRUE(webCaptorForm->isVisible());
  ASSERT_TRUE(webCaptorForm->QueryTypeListBox.isMade());
  QListWidget* list = webCaptorForm->QueryTypeListBox;
  QWidget* memo = webCaptorForm->CapturedMemo;
  expectShownWhole(list, resolverSize);
  // Left of the report, as tall as it, and under the labels' row.
  EXPECT_EQ(list->x(), webCaptorForm->IPCaptCheckBox->x());
  EXPECT_EQ(list->width(), 80);
  EXPECT_LT(list->geometry().right(), memo->x());
  EXPECT_EQ(list->y(), memo->y());
  EXPECT_EQ(list->height(), memo->height());
  EXPECT_GT(list->y(), webCaptorForm->Label4->geometry().bottom());
  EXPECT_EQ(list->toolTip(), "Select a query");
  ASSERT_EQ(list->count(), 20);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(list->item(0)->isSelected());

  ASSERT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(tabWalk(11), "CapturedMemo IPCaptCheckBox BitBtn5 ConnectBtn AutoRefreshCheckBox SpeedButton1 "
                         "SpeedButton2 SpeedButton3 SpeedButton4 CaptBox QueryTypeListBox");
  EXPECT_EQ(tabWalk(2, Qt::ShiftModifier), "CaptBox SpeedButton4");

  // A click on a type and the arrow keys select the query, as the handler tells.
  const QRect mx = list->visualItemRect(list->item(14));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mx.center());
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(webCaptorForm->queryType(), 15);
  EXPECT_EQ(webCaptorForm->StatusBar->panelText(1), "Selected query is : MX");
  struct Step {
    Qt::Key key;
    int type;
    QString hint;
  };
  const Step steps[] = {{Qt::Key_Down, 16, "Enter Domain Name"},
                        {Qt::Key_Up, 15, "Enter Domain Name"},
                        {Qt::Key_Up, 14, "Enter Domain Name"},
                        {Qt::Key_Up, 13, "Enter Domain Name"},
                        {Qt::Key_Up, 12, "Enter IP Address"},
                        {Qt::Key_End, 255, "Enter Domain Name"},
                        {Qt::Key_Home, 1, "Enter Domain Name"}};
  for (const Step& st : steps) {
    QTest::keyClick(list, st.key);
    EXPECT_EQ(webCaptorForm->queryType(), st.type) << QKeySequence(st.key).toString().toStdString();
    EXPECT_EQ(webCaptorForm->CaptBox->toolTip(), st.hint) << st.type;
  }

  // The analyser: Tools > URL Analyzer, clicked.
  QApplication::setActiveWindow(MainForm);
  MainForm->Tools1->popup(MainForm->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(testsupport::waitFor([] { return MainForm->Tools1->isVisible(); }, 3000));
  QTest::mouseClick(MainForm->Tools1, Qt::LeftButton, {},
                    MainForm->Tools1->actionGeometry(MainForm->URLAnalyser1).center());
  ASSERT_TRUE(testsupport::waitFor([] { return AnalyserForm->isVisible(); }, 3000));
  ASSERT_TRUE(AnalyserForm->ValueEditor.isMade());
  QTableWidget* grid = AnalyserForm->ValueEditor;
  expectShownWhole(grid, analyserSize);
  // As wide as the boxes' row, between the address row and the boxes.
  EXPECT_EQ(grid->x(), AnalyserForm->ProtocolCB->x());
  EXPECT_EQ(grid->geometry().right(), AnalyserForm->BookmarkCB->geometry().right());
  EXPECT_GT(grid->y(), AnalyserForm->URLsComboBox->geometry().bottom());
  EXPECT_LT(grid->geometry().bottom(), AnalyserForm->ProtocolCB->y());
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Data");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Value");
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width()); // the last one stretches

  QApplication::setActiveWindow(AnalyserForm);
  AnalyserForm->URLsComboBox->setFocus();
  ASSERT_TRUE(testsupport::waitFor([] { return QApplication::focusWidget() == AnalyserForm->URLsComboBox; }, 3000));
  EXPECT_EQ(tabWalk(3), "SpeedButton1 SpeedButton2 ValueEditor");
  AnalyserForm->ProtocolCB->setFocus();
  EXPECT_EQ(tabWalk(1, Qt::ShiftModifier), "ValueEditor");
  AnalyserForm->ProtocolCB->setFocus();
  EXPECT_EQ(tabWalk(5), "HostCB PathCB DocumentCB PortCB BookmarkCB");

  // A typed address, parsed with a click, fills the grid.
  AnalyserForm->URLsComboBox->setFocus();
  QTest::keyClicks(AnalyserForm->URLsComboBox->lineEdit(), QStringLiteral("http://127.0.0.1:8080/docs/a.htm#top"));
  QTest::mouseClick(AnalyserForm->SpeedButton2, Qt::LeftButton);
  ASSERT_EQ(grid->rowCount(), 7);
  const QStringList expected[] = {{"Protocol", "http"}, {"Host", "127.0.0.1"}, {"Path", "/docs/"},
                                  {"Document", "a.htm"}, {"Port", "8080"}, {"Bookmark", "top"},
                                  {"UNIX Format", "http://127.0.0.1:8080/docs/a.htm#top"}};
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(grid->item(r, 0)->text(), expected[r][0]) << r;
    EXPECT_EQ(grid->item(r, 1)->text(), expected[r][1]) << r;
  }
}

namespace {
QStringList listed(QAbstractItemView* list) {
  QStringList items;
  for (int row = 0; row < list->model()->rowCount(); ++row)
    items << list->model()->index(row, 0).data().toString();
  return items;
}

// The box's open list, as the user's keys reach it; none while no list is open.
QWidget* openList() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : nullptr;
}

void focusInto(TForm* form, QWidget* w) {
  QApplication::setActiveWindow(form->window());
  w->setFocus();
  ASSERT_TRUE(testsupport::waitFor([&] { return w->hasFocus(); }, 2000));
}
} // namespace

TEST_F(Startup, ComboBoxesMakeTheirListsWhenTheUserFirstOpensThem) {
  // The drop-downs of the main window are filled from the store on its activation.
  for (const char* name : {"Alpha", "Beta", "Gamma"})
    testsupport::writeKey(keys::Engines, [&](TRegistry& r) { r.WriteString(name, "http://127.0.0.1:9/"); });
  for (const char* name : {"Home page", "News"}) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, name, true));
    reg.WriteString("url", "http://127.0.0.1:9/");
  }
  createForms();
  SettingsForm->AutoCompleteCheckBox->setChecked(true);
  SettingsForm->AutoDropCheckBox->setChecked(true);
  MainForm->NewBrowserWindow();
  testsupport::processFor(50);
  TMDIChild* child = MainForm->ActiveMDIChild();
  ASSERT_NE(child, nullptr);
  for (QWidget* w : QApplication::allWidgets()) {
    EXPECT_FALSE(w->inherits("QComboBoxPrivateContainer")) << qPrintable(w->parentWidget()->objectName());
    EXPECT_FALSE(w->inherits("QAbstractItemView") && w->window()->windowType() == Qt::Popup)
        << "no list of a box or of its completion";
  }

  // A pick-only box: Alt+Down opens its list, typing searches in it, Return takes the match.
  TComboBox* engines = MainForm->EnginesComboBox;
  focusInto(MainForm, engines);
  ASSERT_EQ(engines->count(), 3);
  QTest::keyClick(engines, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(engines->view()), engines->Items());
  QTest::keyClick(openList(), 'g');
  EXPECT_EQ(engines->view()->currentIndex().data().toString(), "Gamma");
  QTest::keyClick(openList(), Qt::Key_Return);
  ASSERT_TRUE(testsupport::waitFor([&] { return !engines->view()->isVisible(); }, 2000));
  EXPECT_EQ(engines->Text(), "Gamma");

  // A click opens the other one; Escape closes it and leaves the choice.
  TComboBox* favourites = MainForm->FavoritesComboBox;
  ASSERT_EQ(favourites->count(), 2);
  QTest::mouseClick(favourites, Qt::LeftButton);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(favourites->view()), favourites->Items());
  QTest::keyClick(openList(), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::waitFor([&] { return !favourites->view()->isVisible(); }, 2000));
  EXPECT_EQ(favourites->currentIndex(), -1);

  // The address box drops its list at a typed character and the typing goes on in its
  // text; the list has the font the box took from the main window.
  TComboBox* address = child->URLBox;
  address->setItems({"http://127.0.0.1:9/a", "ftp://127.0.0.1:9/b"});
  focusInto(MainForm, address->lineEdit());
  QTest::keyClick(address->lineEdit(), 'h');
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(address->view()), (QStringList{"http://127.0.0.1:9/a", "ftp://127.0.0.1:9/b"}));
  EXPECT_EQ(address->view()->font(), address->font());
  EXPECT_EQ(address->font().pixelSize(), 11);
  for (char c : std::string("ttp://127.0.0.1:9/"))
    QTest::keyClick(openList(), c);
  EXPECT_EQ(address->currentText(), "http://127.0.0.1:9/a") << "completed from the list";
  EXPECT_EQ(address->lineEdit()->selectedText(), "a");
  QTest::keyClick(openList(), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::waitFor([&] { return !address->view()->isVisible(); }, 2000));
  EXPECT_EQ(address->currentText(), "http://127.0.0.1:9/a");

  // A font given to a box before its list exists and one given after both reach the list.
  setDNSForm->Show();
  TComboBox* dns = setDNSForm->DNSEdit;
  QFont before("DejaVu Serif");
  before.setPixelSize(15);
  dns->setFont(before);
  dns->setItems({"127.0.0.1", "127.0.0.2"});
  focusInto(setDNSForm, dns->lineEdit());
  QTest::keyClick(dns->lineEdit(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(dns->view()->font(), before);
  QTest::keyClick(openList(), Qt::Key_Escape);
  QFont after("DejaVu Sans Mono");
  after.setPixelSize(13);
  dns->setFont(after);
  EXPECT_EQ(dns->view()->font(), after);

  // A click on the arrow of an editable box opens its list too.
  AnalyserForm->Show();
  TComboBox* urls = AnalyserForm->URLsComboBox;
  urls->setItems({"http://127.0.0.1/x"});
  focusInto(AnalyserForm, urls->lineEdit());
  QTest::mouseClick(urls, Qt::LeftButton, {}, QPoint(urls->width() - 6, urls->height() / 2));
  ASSERT_TRUE(testsupport::waitFor([] { return openList() != nullptr; }, 2000));
  EXPECT_EQ(listed(urls->view()), QStringList{"http://127.0.0.1/x"});
  QTest::keyClick(openList(), Qt::Key_Escape);
  webCaptorForm->Show();
  testsupport::processFor(50);
  ASSERT_TRUE(webCaptorForm->CaptBox->isVisible());
  EXPECT_FALSE(webCaptorForm->CaptBox->findChild<QAbstractItemView*>()) << "a shown box not opened has none";
}

// Samples the windows' visibility on a timer, which also runs inside the splash's modal loop.
struct VisibilitySampler {
  QElapsedTimer clock;
  QTimer timer;
  qint64 splashAt = -1, mainAt = -1, splashGoneAt = -1;
  QImage logoSeen; // the splash's picture while it was shown
  VisibilitySampler() {
    clock.start();
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 t = clock.elapsed();
      if (splashAt < 0 && IntroForm && IntroForm->isVisible()) {
        splashAt = t;
        logoSeen = IntroForm->logo->pixmap().toImage();
      }
      if (mainAt < 0 && MainForm && MainForm->isVisible())
        mainAt = t;
      if (splashAt >= 0 && splashGoneAt < 0 && !IntroForm->isVisible())
        splashGoneAt = t;
    });
    timer.start();
  }
};

TEST_F(Startup, SplashShowsAtHalfASecondAndTheMainWindowAboutThreePointThreeLater) {
  VisibilitySampler s;
  createForms(false);
  ASSERT_TRUE(testsupport::waitFor([&] { return s.mainAt >= 0 && s.splashGoneAt >= 0; }, 12000));
  // Wide tolerances: a loaded machine delays timers, never hastens them.
  EXPECT_GE(s.splashAt, 450);
  EXPECT_LE(s.splashAt, 2000);
  EXPECT_GE(s.mainAt, 3700);
  EXPECT_LE(s.mainAt, 7000);
  EXPECT_GE(s.mainAt - s.splashAt, 3200);
  EXPECT_LE(std::abs(s.splashGoneAt - s.mainAt), 300);
  EXPECT_EQ(IntroForm->Waiting->text(), "0");
  EXPECT_FALSE(IntroForm->WaitingTimer->Enabled());
  EXPECT_FALSE(MainForm->ShowIntroFormTimer->Enabled());
  // The picture is there while the splash is seen, and not kept once it has gone.
  EXPECT_EQ(s.logoSeen, TIntroForm::logoPixmap(107, 84).toImage());
  EXPECT_TRUE(IntroForm->logo->pixmap().isNull());
}

TEST_F(Startup, SplashClosedEarlyStillShowsTheMainWindowOnTime) {
  VisibilitySampler s;
  createForms(false);
  bool closedEarly = false;
  QTimer::singleShot(1200, [&] {
    closedEarly = IntroForm->isVisible();
    IntroForm->Close();
    EXPECT_FALSE(IntroForm->isVisible());
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return s.mainAt >= 0; }, 12000));
  EXPECT_TRUE(closedEarly);
  EXPECT_GE(s.mainAt, 3700);
}

TEST_F(Startup, NoTimerHandlerRunsBeforeEveryFormExists) {
  // A failing creation step shows its error box; its message loop would run timers.
  messages.install();
  TApplication::setTitle("Tarvolini");
  int ticks = 0;
  auto* early = new TTimer(nullptr, 1, true);
  early->OnTimer = [&] { ++ticks; };
  testsupport::processFor(50);
  EXPECT_EQ(ticks, 0);
  startup::CreateForms();
  MainForm->ShowIntroFormTimer->setEnabled(false);
  EXPECT_EQ(ticks, 0) << "held back until the message loop runs";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(ticks, 1) << "the held-back tick is delivered once the forms exist";
  testsupport::processFor(30);
  EXPECT_GT(ticks, 1);
  delete early;
}

namespace {
// Records each form's hide and destruction, in the order they come. A hide counts only
// while the form is still whole (a widget's destructor hides it too, but no hide handler of
// the form can run then).
struct EndRecorder : QObject {
  std::vector<QString> events;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Hide && !e->spontaneous() && qobject_cast<TForm*>(o))
      events.push_back("hide " + o->objectName());
    return false;
  }
};
} // namespace

TEST_F(Startup, EndOfRunHidesShownFormsBeforeDestroyingThemNewestFirst) {
  createForms(); // the main window is shown
  StatForm->show();
  webCaptorForm->show();
  // Windows made on use join the end of the order: made and shown, or made and left hidden.
  AnalyserForm->show();
  AcceleratorForm.get();
  SettingsForm.get();
  InfoForm->show();
  const QStringList shown{"MainForm", "StatForm", "webCaptorForm", "AnalyserForm", "InfoForm"};
  EndRecorder rec;
  QStringList created;
  for (const auto& f : Application().forms()) {
    created << f->objectName();
    f->installEventFilter(&rec);
    QObject::connect(f.data(), &QObject::destroyed,
                     [&rec, name = f->objectName()] { rec.events.push_back("destroy " + name); });
  }
  ASSERT_EQ(created.size(), 9);
  EXPECT_EQ(created.mid(3), (QStringList{"webCaptorForm", "setDNSForm", "AnalyserForm", "AcceleratorForm",
                                         "SettingsForm", "InfoForm"}));
  std::vector<QString> expected;
  for (auto it = created.crbegin(); it != created.crend(); ++it) {
    if (shown.contains(*it))
      expected.push_back("hide " + *it);
    expected.push_back("destroy " + *it);
  }
  Application().destroyForms();
  EXPECT_EQ(rec.events, expected);
}

// ---- the whole start path, with boxes that a person reads ----

namespace {
struct StartWatch {
  bool formsAllExistedAtSplash = false;
  int splashShowings = 0;
  bool countdownAfterMain = false; // the splash's timers running again once the main window shows
  bool mainEverShown = false;
  bool mainShownAtEnd = false;
  bool nothingModalAtEnd = false;
  bool endedByClose = false; // the main window was closed after it had stayed shown
};
} // namespace

TEST(StartWithABadStoredValue, TheErrorShowsOnceTheSplashRunsOnceAndTheMainWindowStaysShown) {
  struct Case {
    const char* value;
    const char* error;
    const char* blocked; // the window the box belongs to: none while nothing is shown
  };
  const Case cases[] = {
      {"Left", "Invalid data type for 'Left'", ""},          // the main window's creation
      {"Clock", "Invalid data type for 'Clock'", "MainForm"}, // its first activation
  };
  // A runtime folder of its own: no other copy on this machine holds the lock there.
  const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testsupport::TempStore store;
    testsupport::writeKey(keys::Setup, [&](TRegistry& r) { r.WriteString(QString::fromLatin1(c.value), "text"); });
    setMessageResponder({});
    TApplication::setTitle("Tarvolini");
    // Each box stays open three times as long as the splash timer.
    testsupport::BoxReader boxes(1500);
    StartWatch w;
    bool splashWasVisible = false;
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      const bool splash = IntroForm && IntroForm->isVisible();
      if (splash && !splashWasVisible) {
        ++w.splashShowings;
        w.formsAllExistedAtSplash = StatForm != nullptr; // the last one made at start
      }
      splashWasVisible = splash;
      if (!MainForm || !IntroForm)
        return;
      if (MainForm->isVisible())
        w.mainEverShown = true;
      if (w.mainEverShown && (IntroForm->IntroTimer->Enabled() || IntroForm->WaitingTimer->Enabled()))
        w.countdownAfterMain = true;
      // Long enough after the last box for a second countdown to have shown itself.
      if (w.mainEverShown && !boxes.anyOpen() && boxes.sinceLastAnswer() > 5000 && !w.endedByClose) {
        w.mainShownAtEnd = MainForm->isVisible();
        w.nothingModalAtEnd = QApplication::activeModalWidget() == nullptr;
        w.endedByClose = true;
        MainForm->Close();
      }
    });
    sampler.start();
    bool deadlineHit = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      deadlineHit = true;
      Application().Terminate();
    });
    deadline.start(30000);
    EXPECT_EQ(startup::Run(), 0);
    sampler.stop();
    deadline.stop();
    ASSERT_EQ(boxes.seen().size(), 1u) << "each start-up error is shown once";
    EXPECT_EQ(boxes.seen()[0].text, c.error);
    EXPECT_EQ(boxes.seen()[0].parent, c.blocked);
    if (*c.blocked) {
      EXPECT_TRUE(boxes.seen()[0].transientForParent);
    }
    EXPECT_EQ(w.splashShowings, 1);
    EXPECT_TRUE(w.formsAllExistedAtSplash);
    EXPECT_FALSE(w.countdownAfterMain);
    EXPECT_TRUE(w.endedByClose) << "the run never reached a shown main window";
    EXPECT_FALSE(deadlineHit) << "closing the main window ends the run";
    EXPECT_TRUE(w.mainShownAtEnd);
    EXPECT_TRUE(w.nothingModalAtEnd);
    EXPECT_EQ(MainForm, nullptr);
  }
  if (runtimeBefore.isNull())
    qunsetenv("XDG_RUNTIME_DIR");
  else
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

// ---- the real program ----

namespace {
QString programPath() {
  return QCoreApplication::applicationDirPath() + "/../../src/tarvolini";
}
QProcessEnvironment isolatedEnv(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
  QDir().mkpath(dir.filePath("run"));
  return env;
}
} // namespace

TEST(SingleInstance, SecondStartExitsSilentlyDuringTheSplashAndLaterAndAfterAKill) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFileInfo::exists(programPath())) << programPath().toStdString();
  const auto env = isolatedEnv(dir);
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  testsupport::processFor(700); // the first copy is in its splash

  auto secondStart = [&] {
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(programPath(), {});
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
  };
  secondStart();
  testsupport::processFor(3500); // the first copy now shows its main window
  secondStart();
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(pid_t(first.processId()), SIGKILL);
  first.waitForFinished(5000);
  QProcess third;
  third.setProcessEnvironment(env);
  third.start(programPath(), {});
  ASSERT_TRUE(third.waitForStarted(5000));
  EXPECT_FALSE(third.waitForFinished(2500)) << "a killed copy does not block a new start";
  third.kill();
  third.waitForFinished(5000);
}

TEST(SingleInstance, TwoStartsWithDifferentRuntimeFoldersOnOneStoreRunOneCopy) {
  QTemporaryDir dir;
  QProcessEnvironment env = isolatedEnv(dir);
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  testsupport::processFor(700);
  // Another session's runtime folder (an ssh or cron start), and none at all.
  for (const QString& runtime : {dir.filePath("other-run"), QString()}) {
    QDir().mkpath(dir.filePath("other-run"));
    QProcessEnvironment other = env;
    if (runtime.isEmpty())
      other.remove("XDG_RUNTIME_DIR");
    else
      other.insert("XDG_RUNTIME_DIR", runtime);
    QProcess second;
    second.setProcessEnvironment(other);
    second.start(programPath(), {});
    EXPECT_TRUE(second.waitForFinished(10000)) << runtime.toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
  }
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(5000);
}

// ---- the start on a store that cannot be used ----

namespace {
// Runs the program's whole start in this process with every box answered and recorded; once
// the main window is shown, `atMain` runs and the user chooses File Exit from the menu.
// Run()'s exit code, or -1 when the program did not end.
int runToFileExit(testsupport::Messages& messages, const std::function<void()>& atMain,
                  const QString& onlineAddress = QString()) {
  messages.install();
  TIdIPWatch::setProbe([onlineAddress] { return onlineAddress; });
  bool chosen = false, hung = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (chosen || !MainForm || !MainForm->isVisible() || QApplication::activeModalWidget())
      return;
    // The keys go where the user's would: to the main window once it is the active one.
    if (QApplication::activeWindow() != MainForm) {
      MainForm->activateWindow();
      return;
    }
    chosen = true;
    atMain();
    QTest::keyClick(MainForm, Qt::Key_F, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      ADD_FAILURE() << "the File menu did not open";
      MainForm->FileExit1->trigger();
      return;
    }
    QTest::keyClick(menu, Qt::Key_X);
  });
  poll.start();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    hung = true;
    QApplication::exit(99);
  });
  watchdog.start(30000);
  const int code = startup::Run();
  // A quit the window system asked for as the last window went is not for the next test.
  QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
  setMessageResponder({});
  TIdIPWatch::setProbe({});
  ConnectionStart = 0;
  ConnectedSeconds = 0;
  return hung ? -1 : code;
}
} // namespace

TEST(StoreAtStart, EachUnusableStoreIsReportedOnceLeftAsItIsAndFileExitEndsTheProgram) {
  struct Case {
    const char* name;
    std::function<void(const QString& file)> make;
    bool unwritableFile, unwritableFolder, locked;
    const char* reason;
    bool settingsApply;
  };
  const Case cases[] = {
      {"random bytes", [](const QString& f) { testsupport::writeRandomBytes(f); }, false, false, false,
       "is not a store of Tarvolini", false},
      {"an SQLite file with a damaged page",
       [](const QString& f) {
         testsupport::writeSoundStore(f);
         testsupport::damagePage(f);
       },
       false, false, false, "is damaged", false},
      {"another program's database", testsupport::writeForeignDatabase, false, false, false,
       "is not a store of Tarvolini", false},
      {"a read-only file", testsupport::writeSoundStore, true, false, false, "is read-only", true},
      {"a folder the user cannot write", testsupport::writeSoundStore, false, true, false,
       "is in a folder that cannot be written", true},
      {"a file locked by another process", testsupport::writeSoundStore, false, false, true,
       "is locked by another program", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::UnusableStore store(c.make, c.unwritableFile, c.unwritableFolder, c.locked);
    ASSERT_TRUE(store.ok());
    const QString& file = store.file();
    const QByteArray before = store.hashBefore();

    testsupport::Messages messages;
    bool clockShown = true;
    EXPECT_EQ(runToFileExit(messages, [&] { clockShown = SettingsForm.Checked(&TSettingsForm::ShowClockCheckBox); }), 0);

    ASSERT_EQ(messages.shown.size(), 1u) << "one message, and no error at File Exit";
    const MessageRecord& m = messages.shown.front();
    EXPECT_EQ(m.kind, MsgKind::Warning);
    EXPECT_EQ(m.caption, "Tarvolini");
    EXPECT_TRUE(m.text.contains(file)) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QString::fromLatin1(c.reason))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("nothing you change in this run is saved")) << m.text.toStdString();
    EXPECT_EQ(clockShown, !c.settingsApply) << "the stored Clock option (off) applies only when the file is read";
    EXPECT_EQ(testsupport::hashOf(file), before) << "the file was written";
  }
  RegistryStore::setFilePath(QString());
}

// ---- the windows made when first opened ----

namespace {
const QStringList kMadeOnUse{"AcceleratorForm", "EnginesForm",   "FavouritesForm", "InfoForm",
                             "AnalyserForm",    "webCaptorForm", "setDNSForm",     "SettingsForm"};

// The widgets that belong to one of those windows (the window itself, its controls and its
// own dialogs), by the window's name.
QStringList widgetsOfMadeOnUse() {
  QStringList found;
  for (QWidget* w : QApplication::allWidgets())
    for (QWidget* p = w; p; p = p->parentWidget())
      if (kMadeOnUse.contains(p->objectName())) {
        found << p->objectName() + ":" + w->metaObject()->className();
        break;
      }
  return found;
}

// Runs `press`, the user's keys; once the window named `name` shows modally, `inside` runs
// in it and ends the showing. Whether the window was seen so.
bool whenModal(const QString& name, const std::function<void(TForm*)>& inside, const std::function<void()>& press) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget());
    if (seen || !form || form->objectName() != name || !form->isVisible())
      return;
    seen = true;
    poll.stop();
    inside(form);
  });
  poll.start();
  press();
  return seen;
}

// The keys go to the main window once it is the active one again, as a window manager gives
// it back when a dialog closes.
void backToMain() {
  MainForm->activateWindow();
  EXPECT_TRUE(testsupport::waitFor([] { return QApplication::activeWindow() == MainForm; }, 3000));
}

void shortcut(Qt::Key key) {
  backToMain();
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(MainForm);
  QTest::keyClick(target, key, Qt::ControlModifier);
}

// Opens each of the four as the user does, looks at what it shows and closes it again.
// `grid`: the organizer's grid as the store gives it.
void openEachMadeOnUseWindow(bool grid) {
  EXPECT_TRUE(whenModal(
      "AcceleratorForm",
      [](TForm*) {
        TListView* list = AcceleratorForm->ListView1;
        EXPECT_EQ(rowTexts(list), (QStringList{"Ctrl + Return", "Shift + Return", "Alt + Return"}));
        clickRow(list, 1);
        EXPECT_EQ(AcceleratorForm->Prefix->text(), "www.");
        EXPECT_EQ(AcceleratorForm->Suffix->text(), ".net");
        QTest::mouseClick(AcceleratorForm->BitBtn1, Qt::LeftButton); // Exit
      },
      [] { shortcut(Qt::Key_A); }))
      << "Ctrl+A";
  EXPECT_TRUE(whenModal(
      "EnginesForm",
      [](TForm* form) {
        TListView* list = EnginesForm->ListView1;
        EXPECT_EQ(rowTexts(list), (QStringList{"Local one", "Local two"}));
        clickRow(list, 1);
        EXPECT_EQ(EnginesForm->DescriptEdit->text(), "Local two");
        EXPECT_EQ(EnginesForm->URLEdit->text(), "http://127.0.0.1:9/two?q=");
        form->Close(); // its close box
      },
      [] { shortcut(Qt::Key_E); }))
      << "Ctrl+E";
  EXPECT_TRUE(whenModal(
      "FavouritesForm",
      [grid](TForm*) {
        TListView* list = FavouritesForm->FavouritesListView;
        testsupport::processFor(30);
        EXPECT_EQ(rowTexts(list), (QStringList{"Local page", "Other page"}));
        EXPECT_EQ(rowTexts(list, 1), (QStringList{"http://127.0.0.1:9/local", "http://127.0.0.1:9/other"}));
        EXPECT_EQ(FavouritesForm->FavGrid->Checked(), grid);
        EXPECT_EQ(list->GridLines(), grid);
        // Under the second row's address: the first row holds the focus frame.
        const QImage shot = list->viewport()->grab().toImage();
        const QRect second = list->visualItemRect(list->topLevelItem(1));
        const QPoint under(list->header()->sectionViewportPosition(1) + 10, second.bottom());
        EXPECT_EQ(shot.pixel(under) != list->palette().color(QPalette::Base).rgb(), grid);
        QTest::mouseClick(FavouritesForm->BitBtn4, Qt::LeftButton); // Close
      },
      [] { shortcut(Qt::Key_F); }))
      << "Ctrl+F";
  EXPECT_TRUE(whenModal(
      "InfoForm",
      [](TForm*) {
        EXPECT_EQ(InfoForm->PageControl1->currentWidget(), InfoForm->AboutTabSheet);
        EXPECT_TRUE(InfoForm->Label1->isVisible());
        EXPECT_EQ(InfoForm->Label1->text(), "Tarvolini");
        EXPECT_EQ(InfoForm->Label4->text(), "Version 1.0");
        QTest::mouseClick(InfoForm->BitBtn3, Qt::LeftButton); // OK
      },
      [] {
        backToMain();
        QTest::keyClick(MainForm, Qt::Key_H, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
          ADD_FAILURE() << "the Help menu did not open";
          return;
        }
        QTest::keyClick(menu, Qt::Key_A);
      }))
      << "Help > About";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  backToMain();
}

// A store with accelerators, engines and favourites; the organizer's grid as given.
void writeStoreWithRecords(std::optional<bool> grid) {
  using testsupport::writeKey;
  writeKey(keys::Accelerators + "\\Shift + Return", [](TRegistry& r) {
    r.WriteString("Prefix", "www.");
    r.WriteString("Suffix", ".net");
  });
  writeKey(keys::Engines, [](TRegistry& r) {
    r.WriteString("Local one", "http://127.0.0.1:9/one?q=");
    r.WriteString("Local two", "http://127.0.0.1:9/two?q=");
  });
  // The second one is the most visited: the first row, where the grid is looked for, has no mark.
  for (const auto& [site, url, visits] : {std::tuple{"Local page", "http://127.0.0.1:9/local", 1},
                                          std::tuple{"Other page", "http://127.0.0.1:9/other", 3}}) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyLiteral(keys::Favourites, QString::fromLatin1(site), true));
    reg.WriteString("url", QString::fromLatin1(url));
    reg.WriteInteger("visit", visits);
  }
  if (grid)
    writeKey(keys::Setup, [&](TRegistry& r) { r.WriteBool("FavoritesGrid", *grid); });
}

// Every value in the store, by its key's path and name, with its type and content.
std::map<QString, QString> storeValues(const QString& path = QStringLiteral("\\Software")) {
  std::map<QString, QString> values;
  TRegistry reg;
  if (!reg.OpenKey(path, false))
    return values;
  for (const QString& name : reg.GetValueNames()) {
    QString content;
    switch (reg.GetDataType(name)) {
    case TRegDataType::rdString: content = "text " + reg.ReadString(name); break;
    case TRegDataType::rdInteger: content = "integer " + QString::number(reg.ReadInteger(name)); break;
    default: content = "binary " + QString::fromLatin1(reg.ReadBinaryData(name).toHex()); break;
    }
    values[path + "\\" + name] = content;
  }
  for (const QString& key : reg.GetKeyNames())
    values.merge(storeValues(path + "\\" + key));
  return values;
}
} // namespace

// The real start with two pages loaded makes none of the eight, nor any widget of theirs.
TEST(WindowsMadeOnUse, NoneIsMadeByTheStartOrAPageLoad) {
  testsupport::TempStore store;
  writeStoreWithRecords(false);
  testsupport::LocalHttpServer server;
  testsupport::Messages messages;
  bool loaded = false;
  std::vector<bool> made;
  QStringList widgets;
  EXPECT_EQ(runToFileExit(messages,
                          [&] {
                            MainForm->NewBrowserWindow();
                            TMDIChild* c = MainForm->ActiveMDIChild();
                            ASSERT_NE(c, nullptr);
                            loaded = loadTyped(c, server, "/page1", "Page One") &&
                                     loadTyped(c, server, "/page2", "Page Two");
                            made = {AcceleratorForm.isMade(), EnginesForm.isMade(), FavouritesForm.isMade(),
                                    InfoForm.isMade(), AnalyserForm.isMade(), webCaptorForm.isMade(),
                                    setDNSForm.isMade(), SettingsForm.isMade()};
                            widgets = widgetsOfMadeOnUse();
                          }),
            0);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(made, std::vector<bool>(8, false));
  EXPECT_EQ(widgets, QStringList{});
  EXPECT_TRUE(messages.shown.empty());
}

// Opened with the user's keys, each shows what it showed when it was made at start: the
// stored accelerators and engines, the about page, and the favourites with the grid as stored.
TEST(WindowsMadeOnUse, OpenedByTheUserTheyShowTheStoredRecordsAndGrid) {
  for (bool grid : {false, true}) {
    SCOPED_TRACE(grid ? "FavoritesGrid on" : "FavoritesGrid off");
    testsupport::TempStore store;
    writeStoreWithRecords(grid);
    testsupport::Messages messages;
    EXPECT_EQ(runToFileExit(messages, [grid] { openEachMadeOnUseWindow(grid); }), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(AcceleratorForm.isMade()) << "reset at the end of the run";
  }
}

// A run that never opens them leaves the store as one that opened and closed each of them,
// but for the organizer's grid, which only its hiding writes.
TEST(WindowsMadeOnUse, ARunThatNeverOpensThemLeavesTheStoreAsOneThatDid) {
  setClock([] { return QDateTime(QDate(2026, 5, 14), QTime(15, 20, 0)); });
  std::map<QString, QString> after[2];
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "opened" : "never opened");
    testsupport::TempStore store;
    writeStoreWithRecords(std::nullopt);
    testsupport::Messages messages;
    EXPECT_EQ(runToFileExit(messages, [open] { if (open) openEachMadeOnUseWindow(true); }), 0);
    EXPECT_TRUE(messages.shown.empty());
    after[open] = storeValues();
  }
  setClock({});
  const QString grid = keys::Setup + "\\FavoritesGrid";
  EXPECT_EQ(after[1][grid], "integer 1");
  after[1].erase(grid);
  EXPECT_EQ(after[0], after[1]);
  EXPECT_GT(after[0].size(), 8u) << "the records written before and the main window's placement";
}

// The analyser opened with Ctrl+U after two page loads shows what it shows when it was made
// before them: the loaded addresses in its list, the last one as its text, the place and
// boxes as stored, and a parse that fills its grid.
TEST(WindowsMadeOnUse, TheAnalyserOpenedAfterPageLoadsShowsThemAsWhenMadeBefore) {
  struct Seen {
    bool madeBeforeOpen = false;
    QStringList items;
    QString first, last; // this run's server
    QString text, completed;
    QPoint place;
    std::vector<bool> boxes;
    AnalyserLines grid;
  };
  Seen seen[2];
  for (bool early : {false, true}) {
    SCOPED_TRACE(early ? "made before the loads" : "made when opened");
    testsupport::TempStore store;
    testsupport::writeKey(keys::Setup, [](TRegistry& r) {
      r.WriteInteger("AnlsLeft", 140);
      r.WriteInteger("AnlsTop", 150);
      r.WriteBool("AnlsHost", false);
      r.WriteBool("AnlsPort", false);
    });
    testsupport::LocalHttpServer server;
    testsupport::Messages messages;
    Seen& s = seen[early];
    s.first = server.url("/page2");
    s.last = server.url("/page1");
    EXPECT_EQ(runToFileExit(messages,
                            [&] {
                              if (early)
                                AnalyserForm.get();
                              MainForm->NewBrowserWindow();
                              TMDIChild* c = MainForm->ActiveMDIChild();
                              ASSERT_NE(c, nullptr);
                              ASSERT_TRUE(loadTyped(c, server, "/page2", "Page Two"));
                              ASSERT_TRUE(loadTyped(c, server, "/page1", "Page One"));
                              s.madeBeforeOpen = AnalyserForm.isMade();
                              shortcut(Qt::Key_U);
                              ASSERT_TRUE(testsupport::waitFor(
                                  [] { return AnalyserForm.isMade() && AnalyserForm->isVisible(); }, 3000));
                              TAnalyserForm* f = AnalyserForm;
                              s.items = f->URLsComboBox->Items();
                              s.text = f->URLsComboBox->currentText();
                              s.place = f->FramePos();
                              for (TCheckBox* b : {f->ProtocolCB, f->HostCB, f->PathCB, f->DocumentCB, f->PortCB,
                                                   f->BookmarkCB})
                                s.boxes.push_back(b->Checked());
                              QTest::mouseClick(f->SpeedButton2, Qt::LeftButton);
                              s.grid = f->gridLines();
                              // Typing the start of both addresses completes to the first listed.
                              QLineEdit* edit = f->URLsComboBox->lineEdit();
                              focusInto(f, edit);
                              edit->selectAll();
                              QTest::keyClicks(edit, s.first.left(s.first.size() - 1));
                              s.completed = edit->text();
                              f->close();
                            }),
              0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(AnalyserForm.isMade()) << "reset at the end of the run";
  }
  EXPECT_FALSE(seen[0].madeBeforeOpen);
  EXPECT_TRUE(seen[1].madeBeforeOpen);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.items, (QStringList{s.first, s.last}));
    EXPECT_EQ(s.text, s.last);
    EXPECT_EQ(s.completed, s.first);
    EXPECT_EQ(s.place, QPoint(140, 150));
    EXPECT_EQ(s.boxes, (std::vector<bool>{true, false, true, true, false, true}));
    ASSERT_EQ(s.grid.size(), 5);
    EXPECT_EQ(s.grid.at(0), (QPair<QString, QString>("Protocol", "http")));
    EXPECT_EQ(s.grid.at(2), (QPair<QString, QString>("Document", "page1")));
    EXPECT_EQ(s.grid.at(4), (QPair<QString, QString>("UNIX Format", s.last)));
  }
}

// A stored analyser value of the wrong type is reported at start, before the main window
// shows; the analyser opened later takes what was read before it.
TEST(WindowsMadeOnUse, ABrokenStoredAnalyserValueIsReportedAtStart) {
  struct Case {
    const char* broken;
    QPoint place;
  };
  const Case cases[] = {{"AnlsLeft", {235, 165}}, {"AnlsTop", {140, 165}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    testsupport::TempStore store;
    testsupport::writeKey(keys::Setup, [&](TRegistry& r) {
      r.WriteInteger("AnlsLeft", 140);
      r.WriteInteger("AnlsTop", 150);
      r.WriteBool("AnlsHost", false);
      r.WriteString(QString::fromLatin1(c.broken), "text");
    });
    testsupport::Messages messages;
    std::vector<MessageRecord> atMain;
    QPoint place;
    bool host = false;
    EXPECT_EQ(runToFileExit(messages,
                            [&] {
                              atMain = messages.shown;
                              shortcut(Qt::Key_U);
                              ASSERT_TRUE(testsupport::waitFor(
                                  [] { return AnalyserForm.isMade() && AnalyserForm->isVisible(); }, 3000));
                              place = AnalyserForm->FramePos();
                              host = AnalyserForm->HostCB->Checked();
                              AnalyserForm->close();
                            }),
              0);
    ASSERT_EQ(atMain.size(), 1u);
    EXPECT_EQ(atMain[0].kind, MsgKind::Error);
    EXPECT_EQ(atMain[0].caption, "Tarvolini");
    EXPECT_EQ(atMain[0].text, "Invalid data type for '" + QString::fromLatin1(c.broken) + "'");
    EXPECT_EQ(messages.shown.size(), 1u) << "nothing more when the analyser opens";
    EXPECT_EQ(place, c.place);
    EXPECT_TRUE(host) << "the boxes come after the position: not read";
  }
}

// The lookup window and its server window, in a real run that never opens them and in one that
// opens the lookup window with Ctrl+W after two page loads: what the store holds after the run,
// the messages, and what the opened window shows, for stores with and without its values.
TEST(WindowsMadeOnUse, TheResolverWindowsGiveTheSameRunWhetherOpenedOrNot) {
  struct Case {
    const char* name;
    std::function<void()> write;
    QStringList messages;         // shown by every run of the case
    QString captLeft, captTop, captRef;
    // Once opened: the server window's list and field, the resolver's host and time-out, the
    // status bar's panels, the place, the auto-refresh box and the query type list's row.
    QStringList servers;
    QString field, host;
    int timeout;
    QString panel0, panel1;
    QPoint place;
    bool refresh;
    int row;
  };
  const std::vector<Case> cases{
      {"stored servers and place",
       [] {
         testsupport::writeKey(keys::WC, [](TRegistry& r) {
           r.WriteString("0", "127.0.0.9");
           r.WriteString("1", "127.0.0.3");
         });
         testsupport::writeKey(keys::Setup, [](TRegistry& r) {
           r.WriteInteger("CaptLeft", 230);
           r.WriteInteger("CaptTop", 140);
           r.WriteBool("CaptRef", false);
         });
       },
       {}, "integer 230", "integer 140", "integer 0", {"127.0.0.3", "127.0.0.9"}, "127.0.0.9", "127.0.0.9",
       10000, "DNS = 127.0.0.9", "Selected query is : A", {230, 140}, false, 0},
      {"nothing stored", [] {}, {}, "integer 196", "integer 133", "integer 1", {"127.0.0.1"}, "127.0.0.1",
       "127.0.0.1", 10000, "DNS = 127.0.0.1", "Selected query is : A", {196, 133}, true, 0},
      {"a server stored as a number",
       [] {
         testsupport::writeKey(keys::WC, [](TRegistry& r) {
           r.WriteString("0", "127.0.0.4");
           r.WriteInteger("1", 7);
           r.WriteString("2", "127.0.0.6");
         });
         testsupport::writeKey(keys::Setup, [](TRegistry& r) { r.WriteInteger("CaptLeft", 250); });
       },
       // The loading stops before a server is picked: the resolver is left unset.
       {"Invalid data type for '1'"}, "integer 250", "integer 133", "integer 1", {"127.0.0.4"}, "127.0.0.1", "",
       30000, "Current DNS is :  ", "Selected query is : A", {250, 133}, true, 0},
      {"a place stored as text",
       [] {
         testsupport::writeKey(keys::Setup, [](TRegistry& r) {
           r.WriteInteger("CaptLeft", 210);
           r.WriteString("CaptTop", "high");
           r.WriteBool("CaptRef", false);
         });
       },
       // The reading stops at the broken value: no query type shown or selected yet.
       {"Invalid data type for 'CaptTop'"}, "integer 210", "integer 133", "integer 1", {"127.0.0.1"}, "127.0.0.1",
       "127.0.0.1", 10000, "DNS = 127.0.0.1", "", {210, 133}, true, -1},
  };
  setClock([] { return QDateTime(QDate(2026, 5, 14), QTime(15, 20, 0)); });
  const QString savedDefault = TsetDNSForm::DefaultServer;
  TsetDNSForm::DefaultServer = QStringLiteral("127.0.0.1");
  for (const Case& c : cases) {
    for (const QString& online : {QString(), QStringLiteral("127.0.0.7")}) {
      for (bool open : {false, true}) {
        SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                         .arg(QString::fromLatin1(c.name), online.isEmpty() ? "off line" : "on line",
                              open ? "opened" : "never opened")
                         .toStdString());
        testsupport::TempStore store;
        c.write();
        testsupport::LocalHttpServer server;
        testsupport::Messages messages;
        EXPECT_EQ(runToFileExit(
                      messages,
                      [&] {
                        if (!open)
                          return;
                        MainForm->NewBrowserWindow();
                        TMDIChild* child = MainForm->ActiveMDIChild();
                        ASSERT_NE(child, nullptr);
                        ASSERT_TRUE(loadTyped(child, server, "/page1", "Page One"));
                        ASSERT_TRUE(loadTyped(child, server, "/page2", "Page Two"));
                        shortcut(Qt::Key_W);
                        ASSERT_TRUE(testsupport::waitFor([] { return webCaptorForm->isVisible(); }, 3000));
                        TwebCaptorForm* w = webCaptorForm;
                        // The box takes the address as each navigation starts: the page left.
                        EXPECT_EQ(w->CaptBox->currentText(), server.url("/page1"));
                        EXPECT_EQ(w->StatusBar->panelText(0), c.panel0);
                        EXPECT_EQ(w->StatusBar->panelText(1), c.panel1);
                        EXPECT_EQ(QString::fromStdString(w->DnsResolver->Host), c.host);
                        EXPECT_EQ(w->DnsResolver->ReceiveTimeout, c.timeout);
                        EXPECT_EQ(w->FramePos(), c.place);
                        EXPECT_EQ(w->AutoRefreshCheckBox->Checked(), c.refresh);
                        EXPECT_EQ(w->QueryTypeListBox->currentRow(), c.row);
                        EXPECT_EQ(setDNSForm->DNSEdit->Items(), c.servers);
                        EXPECT_EQ(setDNSForm->DNSEdit->currentText(), c.field);
                        EXPECT_EQ(setDNSForm->TimeOutEdit->value(), 10);
                        EXPECT_EQ(w->Caption(), online.isEmpty() ? "Duz Uzezur   May 14 2026"
                                                                 : "Duz Uzezur  (Local = 127.0.0.7)  May 14 2026");
                        w->close();
                      },
                      online),
                  0);
        QStringList shown;
        for (const MessageRecord& m : messages.shown)
          shown << m.text;
        EXPECT_EQ(shown, c.messages);
        std::map<QString, QString> after = storeValues();
        EXPECT_EQ(after[keys::Setup + "\\CaptLeft"], c.captLeft);
        EXPECT_EQ(after[keys::Setup + "\\CaptTop"], c.captTop);
        EXPECT_EQ(after[keys::Setup + "\\CaptRef"], c.captRef);
      }
    }
  }
  TsetDNSForm::DefaultServer = savedDefault;
  setClock({});
}

// The settings dialog holds the options for the whole run. A run with stored options gives
// the same windows, page loads, store and dialog whether the dialog was made right after the
// start or first opened at the end with Ctrl+D.
TEST(WindowsMadeOnUse, TheSettingsGiveTheSameRunWhetherMadeEarlyOrWhenOpened) {
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* error;   // in every message shown, or none
    const char* boxes;   // the dialog's boxes once opened, in the order of `boxesOf`
    bool historyGrid, logGrid, tabs;
    const char* mail;
    // The new window and its page: maximized, silent, completion, drop-down, clock, history kept.
    bool maximized, silent, complete, drop, clock, history;
  };
  const std::vector<Case> cases{
      {"every option turned",
       [] {
         testsupport::writeKey(keys::Setup, [](TRegistry& r) {
           for (const char* off : {"MinSize1", "MinSize2", "Clock", "NewWin", "Log", "Save URL", "DocInfo", "Silence",
                                   "Confirm", "HistoryGrid", "LogBookGrid"})
             r.WriteBool(QString::fromLatin1(off), false);
           for (const char* on : {"Maximize", "Tabs", "AutoComp", "AutoDrop"})
             r.WriteBool(QString::fromLatin1(on), true);
           r.WriteString("MailProg", "/opt/mail/here");
           r.WriteString("ChatProg", "/opt/chat/here");
         });
       },
       nullptr, "000000010101100000", false, false, true, "/opt/mail/here", true, true, true, true, false, false},
      // The reading stops at the broken value: the rest keeps the dialog's own, and the pages'
      // style, set after the boxes, stays tabs though the Tabs box is off.
      {"a Clock stored as text",
       [] {
         testsupport::writeKey(keys::Setup, [](TRegistry& r) {
           r.WriteBool("MinSize1", false);
           r.WriteBool("MinSize2", false);
           r.WriteString("Clock", "yes");
           r.WriteBool("Maximize", true);
           r.WriteBool("HistoryGrid", false);
         });
       },
       "Invalid data type for 'Clock'", "000101001010011111", true, true, true, "", false, false, false, false, true,
       true},
      {"nothing stored", [] {}, nullptr, "110101001010011111", true, true, false, "", false, false, false, false, true,
       true},
  };
  const auto boxesOf = [](TSettingsForm* f) {
    QString s;
    for (TCheckBox* b : {f->MainCheckBox, f->WindowCheckBox, f->SoundCheckBox, f->ShowClockCheckBox,
                         f->AutoLaunchCheckBox, f->NewWindowCheckBox, f->HomeCheckBox, f->MaximizeCheckBox,
                         f->LogCheckBox, f->TabsCheckBox, f->SaveURLCheckBox, f->AutoCompleteCheckBox,
                         f->AutoDropCheckBox, f->DocInfoCheckBox, f->ShowMessagesCheckBox, f->ConfirmationCheckBox,
                         f->HistGrid, f->LogGrid})
      s += b->Checked() ? u'1' : u'0';
    return s;
  };
  setClock([] { return QDateTime(QDate(2026, 5, 14), QTime(15, 20, 0)); });
  for (const Case& c : cases) {
    QStringList record[2];
    for (bool early : {true, false}) {
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(QString::fromLatin1(c.name), early ? "made early" : "made when opened")
                       .toStdString());
      testsupport::TempStore store;
      c.write();
      testsupport::LocalHttpServer server;
      testsupport::Messages messages;
      QStringList& seen = record[early];
      bool opened = false;
      EXPECT_EQ(runToFileExit(messages,
                              [&] {
                                if (early) {
                                  SettingsForm.get(); // made right after the start, left hidden
                                  EXPECT_FALSE(SettingsForm->isVisible());
                                }
                                shortcut(Qt::Key_N);
                                TMDIChild* child = MainForm->ActiveMDIChild();
                                ASSERT_NE(child, nullptr);
                                auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
                                ASSERT_NE(sub, nullptr);
                                EXPECT_EQ(sub->isMaximized(), c.maximized);
                                EXPECT_EQ(child->WebBrowser1->Silent(), c.silent);
                                EXPECT_EQ(child->URLBox->AutoComplete(), c.complete);
                                EXPECT_EQ(child->URLBox->AutoDropDown(), c.drop);
                                EXPECT_EQ(MainForm->ClockTimer->Enabled(), c.clock);
                                ASSERT_TRUE(loadTyped(child, server, "/page1", "Page One"));
                                seen << QString::number(sub->isMaximized()) << QString::number(sub->width())
                                     << MainForm->StatusBar->panelText(1) << child->URLBox->Items().join(' ');
                                opened = whenModal(
                                    "SettingsForm",
                                    [&](TForm*) {
                                      TSettingsForm* f = SettingsForm;
                                      EXPECT_EQ(boxesOf(f), QString::fromLatin1(c.boxes));
                                      EXPECT_EQ(f->HistoryListView->GridLines(), c.historyGrid);
                                      EXPECT_EQ(f->LogListView->GridLines(), c.logGrid);
                                      EXPECT_EQ(f->PageControl1->style() == TPageControl::Style::Tabs, c.tabs);
                                      EXPECT_EQ(f->MailProg->text(), QString::fromLatin1(c.mail));
                                      EXPECT_EQ(f->PageControl1->ActivePageIndex(), 0);
                                      seen << boxesOf(f) << f->MailProg->text() << f->chatProg->text()
                                           << QString::number(f->HistoryListView->GridLines())
                                           << QString::number(f->LogListView->GridLines())
                                           << QString::number(int(f->PageControl1->style()))
                                           << QString::number(f->isVisible());
                                      QTest::mouseClick(f->BitBtn3, Qt::LeftButton); // Cancel
                                    },
                                    [] { shortcut(Qt::Key_D); });
                                backToMain();
                              }),
                0);
      EXPECT_TRUE(opened) << "Ctrl+D";
      QStringList shown;
      for (const MessageRecord& m : messages.shown)
        shown << m.text;
      for (const QString& text : shown)
        EXPECT_EQ(text, QString::fromLatin1(c.error ? c.error : "no message"));
      EXPECT_EQ(shown.isEmpty(), c.error == nullptr);
      const std::map<QString, QString> after = storeValues();
      const bool history = std::any_of(after.begin(), after.end(),
                                       [](const auto& v) { return v.first.startsWith(keys::URL + "\\"); });
      EXPECT_EQ(history, c.history);
      seen << shown;
      for (const auto& [name, value] : after)
        seen << name + " = " + value;
      seen.replaceInStrings(QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:\\d+")), QStringLiteral("127.0.0.1:port"));
    }
    EXPECT_EQ(record[0].join('\n').toStdString(), record[1].join('\n').toStdString()) << c.name;
  }
  setClock({});
}
