/*
 * Builds one browser window, an address box and Go button above a web control, and turns the
 * control's events into updates of the main window. An address goes from the box through the Go
 * click to the control, whose progress, title, download and navigation events come back to the
 * handlers here. Between the begin and the end of a download a one-second timer turns the growth
 * of the progress value into a speed. The two progress counters and the main window's displays are
 * shared by the browser windows, so the latest event wins, whichever window sent it.
 * UpdateBrowserStatus works the displays out again from the active window after a navigation or an
 * activation.
 */
#include "shell/CHILDWIN.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"
#include "platform/PlainText.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "records/SettingsUnit.h"
#include "shell/MAIN.h"
#include "tools/AnalyserUnit.h"
#include "tools/ResolverUnit.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

// Written by each progress event and zeroed when a download begins; the speed timer copies it to
// PrevProgress after each tick.
int LastProgress = 0;
int PrevProgress = 0;

QString readyStateText(int readyState) {
  switch (readyState) {
  case 0: return QStringLiteral("Searching for website...");
  case 1: return QStringLiteral("Files found... loading...");
  case 2: return QStringLiteral("Loading documents, frames...");
  case 3: return QStringLiteral("Remodeling...");
  case 4: return QStringLiteral("Done.");
  default: return QStringLiteral("Please wait");
  }
}

// percent is written only on success, so a caller must not use it after false. 50 of 200 gives
// 5000 / 200 = 25; 300 of 200 gives 150 and is refused.
bool progressPercent(int progress, int progressMax, int& percent) {
  if (progressMax == 0)
    return false;
  // The product is taken in 64 bits: a progress of 30000000 times 100 is already past the range of
  // a 32-bit int.
  const qint64 p = qint64(progress) * 100 / qint64(progressMax);
  if (p > 100)
    return false;
  percent = int(p);
  return true;
}

// The growth is scaled to one second and divided by 1024: from 2048 to 7168 in 1000 ms is 5120 /
// 1024 = 5, and in 500 ms it would be 10.
QString speedText(int lastProgress, int prevProgress, int intervalMs) {
  double speed = 0;
  // A zero interval leaves the speed at 0 instead of dividing by it. The operands become doubles
  // before the subtraction, so the difference cannot overflow.
  if (intervalMs != 0)
    speed = (1000.0 / intervalMs) * (double(lastProgress) - double(prevProgress)) / 1024.0;
  if (!std::isfinite(speed))
    speed = 0;
  // "###0.##": at least one integer digit, at most two decimals, trailing zeros dropped.
  QString s = QLocale::system().toString(speed, 'f', 2);
  // The number was formatted by the system locale, so its decimal sign is looked up there; a fixed
  // dot would miss a comma.
  const QChar dp = QLocale::system().decimalPoint().at(0);
  s.remove(QLocale::system().groupSeparator());
  // 5.00 loses both zeros and then the sign, leaving 5, while 2.50 stops at 2.5. The test for a
  // decimal sign protects the zeros of a whole number such as 100.
  if (s.contains(dp)) {
    while (s.endsWith(u'0'))
      s.chop(1);
    if (s.endsWith(dp))
      s.chop(1);
  }
  // A small negative growth, such as -1 in a second, can round to -0.00, which the trimming turns
  // into -0.
  if (s == QStringLiteral("-0"))
    s = QStringLiteral("0");
  return QStringLiteral("Speed= ") + s + QStringLiteral(" Kb/s");
}

// Only a to z are folded, so the result does not depend on the locale. A location shorter than 8
// characters gives a shorter head and compares unequal.
bool isSecureLocation(const QString& location) {
  QString head = location.left(8);
  for (QChar& c : head)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - 32);
  return head == QStringLiteral("HTTPS://");
}

QString goButtonHint(const QString& address) {
  if (address.isEmpty())
    return QStringLiteral("Going nowhere ! (please type an address)");
  return PlainHint(QStringLiteral("Go to  \"") + address + QStringLiteral("\"  !"));
}

// ---- the window ----

TMDIChild::TMDIChild() : TForm(nullptr, Qt::Widget) {
  setObjectName(QStringLiteral("MDIChild"));
  // Closing this widget does not delete it by itself; NewBrowserWindow sets the delete-on-close
  // attribute on the sub-window around it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setFixedHeight(31);
  auto* strip = new QHBoxLayout(Bevel1);
  strip->setContentsMargins(4, 3, 4, 3);
  URLBox = new TComboBox(Bevel1);
  URLBox->setObjectName(QStringLiteral("URLBox"));
  URLBox->setEditable(true);
  URLBox->setAutoDropDown(true);
  URLBox->setToolTip(QStringLiteral("Type the URL address here"));
  URLBox->setMinimumHeight(21);
  // eventFilter tests for the box and for its inner line edit, so the filter is installed on both.
  URLBox->lineEdit()->installEventFilter(this);
  URLBox->installEventFilter(this);
  WebGo = new QToolButton(Bevel1);
  WebGo->setObjectName(QStringLiteral("WebGo"));
  WebGo->setIcon(TImageList::icon(41));
  WebGo->setFixedSize(30, 24);
  WebGo->setCursor(Qt::PointingHandCursor);
  // Without tracking Qt reports moves only while a button is pressed, and the hint would not
  // follow the address.
  WebGo->setMouseTracking(true);
  WebGo->installEventFilter(this);
  WebGo->setToolTip(goButtonHint(QString()));
  strip->addWidget(URLBox, 1);
  strip->addWidget(WebGo);
  layout->addWidget(Bevel1);

  Bevel2 = new QFrame(this);
  Bevel2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* inner = new QVBoxLayout(Bevel2);
  inner->setContentsMargins(1, 1, 1, 1);
  WebBrowser1 = new TWebBrowser(Bevel2);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  inner->addWidget(WebBrowser1);
  layout->addWidget(Bevel2, 1);
  setTabOrder(URLBox, WebGo);
  setTabOrder(WebGo, WebBrowser1);

  // Made stopped: WebBrowser1DownloadBegin starts it and WebBrowser1DownloadComplete stops it.
  DownTimer = new TTimer(this, 1000, false);
  DownTimer->OnTimer = [this] { DownTimerTimer(); };

  // Qt does not support exceptions that leave a slot, so each handler connected here runs inside
  // guarded.
  connect(WebGo, &QToolButton::clicked, this, [this] { guarded([this] { WebGoClick(); }); });
  connect(WebBrowser1, &TWebBrowser::ProgressChange, this,
          [this](int p, int m) { guarded([&] { WebBrowser1ProgressChange(p, m); }); });
  connect(WebBrowser1, &TWebBrowser::TitleChange, this,
          [this](const QString& t) { guarded([&] { WebBrowser1TitleChange(t); }); });
  connect(WebBrowser1, &TWebBrowser::DownloadBegin, this, [this] { guarded([&] { WebBrowser1DownloadBegin(); }); });
  connect(WebBrowser1, &TWebBrowser::DownloadComplete, this,
          [this] { guarded([&] { WebBrowser1DownloadComplete(); }); });
  connect(WebBrowser1, &TWebBrowser::CommandStateChange, this,
          [this](int c, bool e) { guarded([&] { WebBrowser1CommandStateChange(c, e); }); });
  connect(WebBrowser1, &TWebBrowser::NavigateComplete2, this,
          [this](const QString&) { guarded([&] { WebBrowser1NavigateComplete2(); }); });
}

TMDIChild::~TMDIChild() = default;

// The sub-window gets the title read back from the form, so both show the same string. Without a
// sub-window as parent only the form changes.
void TMDIChild::setCaption(const QString& caption) {
  TForm::setCaption(caption);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->setWindowTitle(windowTitle());
}

int TMDIChild::windowWidth() const {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  return sub ? sub->width() : width();
}

// Resizes the same object that windowWidth measures and keeps its height.
void TMDIChild::setWindowWidth(int w) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->resize(w, sub->height());
  else
    resize(w, height());
}

bool TMDIChild::eventFilter(QObject* o, QEvent* e) {
  if ((o == URLBox->lineEdit() || o == URLBox) && e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    // A key held down repeats its release events too; without this test a held Return would
    // navigate again and again.
    if (!k->isAutoRepeat()) {
      // Return and the keypad's Enter both become 13, the one value URLBoxKeyUp acts on.
      const int key = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ? 13 : k->key();
      guarded([&] { URLBoxKeyUp(key, k->modifiers()); });
    }
    // The key is not consumed in either case, as QObject::eventFilter returns false too. TForm's
    // own filter is skipped for these events.
    return o == URLBox->lineEdit() ? false : QObject::eventFilter(o, e);
  }
  if (o == WebGo && e->type() == QEvent::MouseMove)
    guarded([&] { WebGoMouseMove(); });
  // The user drags the sub-window's frame, so its resize event drives the minimum width.
  if (o == parentWidget() && e->type() == QEvent::Resize)
    guarded([&] { FormResize(); });
  // The sub-window's frame holding the focus is the window itself too.
  if (o == parentWidget() && e->type() == QEvent::KeyRelease && QApplication::focusWidget() == o)
    windowKeyUp(static_cast<QKeyEvent*>(e));
  return TForm::eventFilter(o, e);
}

void TMDIChild::keyReleaseEvent(QKeyEvent* e) {
  // Only a key that reaches the window itself counts, not one its controls pass up to it.
  if (QApplication::focusWidget() == this)
    windowKeyUp(e);
  TForm::keyReleaseEvent(e);
}

// Two routes lead here: keyReleaseEvent for the form itself and eventFilter for the sub-window's
// frame. 27 is the value FormKeyUp tests for.
void TMDIChild::windowKeyUp(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape)
    guarded([&] { FormKeyUp(27); });
}

// Address box: Return, with Ctrl, Shift or Alt tested in that order, puts the stored
// prefix and suffix of that accelerator around the text, then Go.
void TMDIChild::URLBoxKeyUp(int key, Qt::KeyboardModifiers shift) {
  if (key != 13)
    return;
  QString prefix, suffix;
  {
    TRegistry reg;
    reg.OpenKey(keys::Accelerators, false);
    if (shift & Qt::ControlModifier)
      reg.OpenKey(keys::Accelerators + QStringLiteral("\\Ctrl + Return"), false);
    else if (shift & Qt::ShiftModifier)
      reg.OpenKey(keys::Accelerators + QStringLiteral("\\Shift + Return"), false);
    else if (shift & Qt::AltModifier)
      reg.OpenKey(keys::Accelerators + QStringLiteral("\\Alt + Return"), false);
    if (reg.HasCurrentKey()) {
      if (reg.ValueExists("Prefix"))
        prefix = reg.ReadString("Prefix");
      if (reg.ValueExists("Suffix"))
        suffix = reg.ReadString("Suffix");
    }
  }
  // The full text must be in the box before the click, because WebGoClick reads the address from
  // there.
  URLBox->setEditText(prefix + URLBox->currentText() + suffix);
  URLBox->repaint();
  WebGo->click();
}

void TMDIChild::WebGoClick() {
  // Copied at the start, since a progress event may put the control's location into the box later.
  const QString address = URLBox->currentText();
  if (address.isEmpty())
    return;
  const QString goWav = programFile(QStringLiteral("go.wav"));
  if (SettingsForm.Checked(&TSettingsForm::SoundCheckBox) && QFileInfo::exists(goWav)) {
    // A go sound that cannot be played is shown; the navigation goes on.
    guarded([&] { MainForm->playSound(goWav); });
  }
  // A failed navigation is reported and ends here, so the connection check and the steps after it
  // still run.
  try {
    WebBrowser1->Navigate(address);
  } catch (...) {
    ShowMessage(QStringLiteral("Some error has occured while connecting to: ") + address);
  }
  MainForm->IPWatcher->setActive(true);
  MainForm->IPWatcher->ForceCheck();
  // Stamped once, while it is still 0; FormCloseQuery later logs it as the start of the
  // connection.
  if (ConnectionStart == 0 && MainForm->IPWatcher->IsOnline())
    ConnectionStart = Now();
  if (SettingsForm.Checked(&TSettingsForm::SaveURLCheckBox))
    URLBox->addItem(address);
  webCaptorForm.NavigationStarted(WebBrowser1->LocationURL());
}

void TMDIChild::WebGoMouseMove() { WebGo->setToolTip(goButtonHint(URLBox->currentText())); }

// Below 400 the window becomes 401 wide. That no longer meets the test, so the resize event this
// causes does not resize again.
void TMDIChild::FormResize() {
  if (SettingsForm.Checked(&TSettingsForm::WindowCheckBox) && windowWidth() < 400)
    setWindowWidth(401);
}

void TMDIChild::FormKeyUp(int key) {
  if (key == 27)
    Execute(MainForm->AbortAction);
}

// Replaces the caMinimize of defaultCloseAction, so that a close frees the window instead of
// minimizing it.
void TMDIChild::FormClose(TCloseAction& action) { action = TCloseAction::caFree; }

// ---- control events ----

void TMDIChild::WebBrowser1ProgressChange(int progress, int progressMax) {
  // An error in these displays is dropped, and the ready state and LastProgress below are still
  // updated.
  swallowed([&] {
    // -1 and a progress equal to the maximum both count as finished, and the bar then returns to
    // 0, not to 100.
    if (progress == -1 || progress == progressMax) {
      MainForm->ProgressBar->setValue(0);
      URLBox->setEditText(WebBrowser1->LocationURL());
      MainForm->StatusBar->setPanelText(2, QStringLiteral("Document completely loaded."));
    } else {
      int percent = 0;
      // When no percentage can be given, the bar and the text keep what they show.
      if (progressPercent(progress, progressMax, percent)) {
        MainForm->ProgressBar->setValue(percent);
        MainForm->StatusBar->setPanelText(2, QStringLiteral("Loading in progress...  ") +
                                                 QString::number(percent) + QStringLiteral(" %"));
      }
    }
  });
  const QString state = readyStateText(WebBrowser1->ReadyState());
  LastProgress = progress;
  MainForm->StatusBar->setPanelText(1, state);
  MainForm->StatusBar->repaintNow();
}

void TMDIChild::WebBrowser1TitleChange(const QString& text) { setCaption(text); }

void TMDIChild::WebBrowser1DownloadBegin() {
  // Both start at 0, so the first tick measures from the start of this download and not from a
  // value left by an earlier one.
  PrevProgress = 0;
  LastProgress = 0;
  DownTimer->setEnabled(true);
}

void TMDIChild::WebBrowser1DownloadComplete() {
  DownTimer->setEnabled(false);
  MainForm->StatusBar->repaintNow();
}

void TMDIChild::DownTimerTimer() {
  const QString text = speedText(LastProgress, PrevProgress, DownTimer->Interval());
  // Moved up only after the text is made; before it, the difference would be 0.
  PrevProgress = LastProgress;
  MainForm->StatusBar->setPanelText(4, text);
}

void TMDIChild::WebBrowser1CommandStateChange(int command, bool enable) {
  switch (command) {
  // Here enable is ignored, and the control's own Busy() decides.
  case CSC_UPDATECOMMANDS: MainForm->AbortAction->setEnabled(WebBrowser1->Busy()); break;
  case CSC_NAVIGATEFORWARD: MainForm->GoForwardAction->setEnabled(enable); break;
  case CSC_NAVIGATEBACK: MainForm->GoBackAction->setEnabled(enable); break;
  default: break;
  }
}

void TMDIChild::WebBrowser1NavigateComplete2() {
  if (SettingsForm.Checked(&TSettingsForm::SoundCheckBox))
    Beep();
  if (SettingsForm.Checked(&TSettingsForm::SaveURLCheckBox)) {
    // The caption is one literal key name; an empty one is replaced by the location.
    const QString name = pageKeyName(Caption(), WebBrowser1->LocationURL());
    RegistryTransaction record; // the key with both its values, or nothing
    TRegistry reg;
    // The exception also skips the status update and the analyser call below.
    if (!reg.OpenKeyLiteral(keys::URL, name, true))
      throw ERegistryException("Failed to set data for 'DateTime'");
    reg.WriteDateTime("DateTime", Now());
    reg.WriteString("URL", URLBox->currentText());
    record.Commit();
  }
  UpdateBrowserStatus();
  AnalyserForm.PageLoaded(WebBrowser1->LocationURL());
}

void TMDIChild::FormActivate() { UpdateBrowserStatus(); }

void UpdateBrowserStatus() {
  TMDIChild* child = MainForm->ActiveMDIChild();
  if (!child)
    return;
  TWebBrowser* wb = child->WebBrowser1;
  MainForm->Getoffline1->setChecked(wb->Offline());
  const bool online = MainForm->IPWatcher->IsOnline();
  MainForm->StatusBar->setPanelText(2, online ? QStringLiteral("On the Internet") : QStringLiteral("Local computer"));
  MainForm->LineStatus->setIcon(TImageList::icon(online ? 47 : 46));
  MainForm->LineStatus->setToolTip(online ? QStringLiteral("You are connected") : QStringLiteral("You are disconnected"));
  MainForm->StatusBar->setPanelText(3, isSecureLocation(wb->LocationURL()) ? QStringLiteral("Secure") : QString());
  // A window without a caption leaves the panel as it is; a type that cannot be read gives the
  // fallback text.
  if (SettingsForm.Checked(&TSettingsForm::DocInfoCheckBox) && !child->Caption().isEmpty()) {
    QString type;
    if (!swallowed([&] { type = wb->Type(); }))
      type = QStringLiteral("Unknown document");
    MainForm->StatusBar->setPanelText(1, type);
  }
  // The engine sends no later event to correct these, so they come from the real history.
  MainForm->GoBackAction->setEnabled(wb->CanGoBack());
  MainForm->GoForwardAction->setEnabled(wb->CanGoForward());
  // A later CSC_UPDATECOMMANDS event sets this again from Busy().
  MainForm->AbortAction->setEnabled(false);
}
