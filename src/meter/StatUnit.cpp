/*
 * Tracks connection time against a prepaid amount of time and shows both in a small tool window.
 * One timer counts connected seconds, a second compares them with the plan and a third moves the
 * bar. They share the Forfait globals, which hold whole seconds, and ConnectionStart, where 0
 * means no connection. The plan survives a restart in the registry: the Set button writes it,
 * FormCreate reads it, and FormHide stores the use so far. The constructor clears the globals, so
 * FormCreate has to run after it.
 */
#include "meter/StatUnit.h"
#include "common/Globals.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

TStatForm* StatForm = nullptr;

// All five are in seconds. After a plan tick, elapsed is today plus consumed, and remaining is
// duration minus elapsed, but never below 0. Consumed holds the use from earlier runs and does not
// grow during a run.
int ForfaitDuration = 0;
int ForfaitConsumed = 0;
int ForfaitToday = 0;
int ForfaitElapsed = 0;
int ForfaitRemaining = 0;

namespace {

const QString kDuration = QStringLiteral("Duration");
const QString kConsumed = QStringLiteral("Consumed");
constexpr int kDefaultHintHidePause = 2500;

// Qt has no application-wide hint pause: while one is set that differs from the default,
// every hint of the program is shown for that long.
class HintPause : public QObject {
public:
  int pause = kDefaultHintHidePause;
  bool installed = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only widgets with a tip of their own are handled. Returning true stops the event there,
    // otherwise Qt would show the tip again with its own display time.
    if (pause != kDefaultHintHidePause && event->type() == QEvent::ToolTip && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (!w->toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), w->toolTip(), w, {}, pause);
        return true;
      }
    }
    return false;
  }
};
HintPause& hintPause() {
  static HintPause* p = new HintPause; // lives as long as the application
  return *p;
}

bool storedPlanExists() {
  TRegistry reg;
  return reg.OpenKey(keys::Meter, false) && reg.ValueExists(kDuration);
}

// A plan box: a whole number from 0 to its maximum. A key or a paste that would make the
// text no such number is refused, and the refusal shows at once (a beep and a hint at the
// box): nothing typed changes meaning unseen, so "150" in a box up to 100 never reads 15.
class PlanBox : public QSpinBox {
public:
  using QSpinBox::QSpinBox;

protected:
  QValidator::State validate(QString& input, int& pos) const override {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid) {
      auto* self = const_cast<PlanBox*>(this);
      // The refusal is queued because validate is const and runs in the middle of the box's text
      // handling; the hint appears once that is finished. With the box as context, Qt drops the
      // call if the box is destroyed first.
      QMetaObject::invokeMethod(self, [self] { guarded([self] { self->showRefusal(); }); }, Qt::QueuedConnection);
    }
    return state;
  }

private:
  void showRefusal() {
    Beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       QStringLiteral("Type a whole number from %1 to %2").arg(minimum()).arg(maximum()), this, {},
                       hintPause().pause);
  }
};

} // namespace

int hintHidePause() { return hintPause().pause; }

// The filter is installed once and then stays, letting events through while the pause is the
// default. A call made before the application object exists only stores the value, and a later
// call installs the filter.
void setHintHidePause(int ms) {
  auto& p = hintPause();
  p.pause = ms;
  if (!p.installed && qApp) {
    qApp->installEventFilter(&p);
    p.installed = true;
  }
}

// For example, 3725 seconds give 1 hour, 2 minutes and 5 seconds. Hours are not wrapped into days.
THourMinSec SecondsToHMS(std::uint32_t seconds) {
  THourMinSec t;
  t.Hours = int(seconds / 3600);
  t.Minutes = int((seconds % 3600) / 60);
  t.Seconds = int(seconds % 60);
  return t;
}

// The parts are not padded with zeros: 3725 reads 1:2:5 (h:m:s).
QString durationText(std::uint32_t seconds) {
  const THourMinSec t = SecondsToHMS(seconds);
  return QStringLiteral("%1:%2:%3 (h:m:s)").arg(t.Hours).arg(t.Minutes).arg(t.Seconds);
}

QString shareText(qint64 value, qint64 whole) {
  // The share in tenths of a percent, value x 1000 / whole, rounded half away from zero on
  // the exact integers: a double would put ties such as 28.75 a hair below and round down.
  const bool negative = (value < 0) != (whole < 0) && value != 0;
  // Both numbers are made positive so that the rounding below works on magnitudes. The caller must
  // not pass a whole of 0, which would divide by zero.
  const qint64 num = (value < 0 ? -value : value) * 1000;
  const qint64 den = whole < 0 ? -whole : whole;
  // Adding half the divisor before dividing does the rounding. For 23 of 80, num is 23000, and
  // (46000 + 80) / 160 gives 288 tenths, shown as 28.8.
  const qint64 tenths = (2 * num + den) / (2 * den);
  // The sign is left out when the share rounds to 0, so no "-0" appears.
  QString text = (negative && tenths != 0 ? QStringLiteral("-") : QString()) + QString::number(tenths / 10);
  // A whole percentage is shown without a decimal: 500 tenths read 50.
  if (tenths % 10 != 0)
    text += QLocale().decimalPoint() + QString::number(tenths % 10);
  return text;
}

// Recomputes the plan figures and returns true once more time is used than the plan has. With a
// duration of 3600, 3000 consumed and 700 today, elapsed is 3700 and remaining goes from -100 to
// 0. Using exactly 3600 leaves 0 as well but returns false.
bool computeForfaitTick() {
  ForfaitElapsed = 0;
  if (ForfaitDuration <= 0)
    return false;
  // Without a connection today's share is 0, whatever the seconds counter still holds.
  ForfaitToday = ConnectionStart > 0 ? ConnectedSeconds : 0;
  ForfaitElapsed = ForfaitToday + ForfaitConsumed;
  ForfaitRemaining = ForfaitDuration - ForfaitElapsed;
  if (ForfaitRemaining < 0) {
    ForfaitRemaining = 0;
    return true;
  }
  return false;
}

QString forfaitHint() {
  if (ForfaitDuration == 0)
    return QStringLiteral("No fixed price was defined, so no statistics available !");
  // The 64-bit type leaves room for the factors of 1000 and 2 in shareText.
  const qint64 d = ForfaitDuration;
  const QString br = QStringLiteral("\n\r");
  return QStringLiteral("Remaining time is ") + shareText(ForfaitRemaining, d) + QStringLiteral("% ") + br +
         QStringLiteral("Today you have consumed ") + shareText(ForfaitToday, d) + QStringLiteral("% ") + br +
         QStringLiteral("Total time consumed is ") + shareText(ForfaitElapsed, d) + QStringLiteral("% ");
}

// Builds the window in code: the bar at the left, three pages beside it, then the timers. Widgets
// get their parent here or from the layout or page control that takes them, so Qt deletes them
// with the form.
TStatForm::TStatForm()
    : TForm(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("StatForm"));
  setCaption(QStringLiteral(" Ruriv-ederu"));
  // The plan values belong to the run.
  ForfaitDuration = ForfaitConsumed = ForfaitToday = ForfaitElapsed = ForfaitRemaining = 0;
  setFramePos({267, 213});

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);

  ForfaitProgressBar = new QProgressBar(this);
  ForfaitProgressBar->setObjectName(QStringLiteral("ForfaitProgressBar"));
  ForfaitProgressBar->setOrientation(Qt::Vertical);
  ForfaitProgressBar->setTextVisible(false);
  ForfaitProgressBar->setRange(0, 100);
  ForfaitProgressBar->setValue(0);
  ForfaitProgressBar->setFixedWidth(18);
  // Without tracking, move events arrive only while a button is pressed, and the bar's hint would
  // not be refreshed by hovering.
  ForfaitProgressBar->setMouseTracking(true);
  ForfaitProgressBar->installEventFilter(this);
  outer->addWidget(ForfaitProgressBar);

  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setStyle(TPageControl::Style::FlatButtons);
  PageControl1->setMinimumSize(243, 160);
  outer->addWidget(PageControl1, 1);

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  auto* todayL = new QVBoxLayout(TabSheet1);
  Label1 = new QLabel(QStringLiteral("0"), TabSheet1);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setAlignment(Qt::AlignCenter);
  Label2 = new QLabel(TabSheet1);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label3 = new QLabel(TabSheet1);
  Label3->setObjectName(QStringLiteral("Label3"));
  for (QLabel* l : {Label1, Label2, Label3}) {
    l->setTextFormat(Qt::PlainText);
    todayL->addWidget(l);
  }
  todayL->addStretch();
  PageControl1->addTab(TabSheet1, QStringLiteral("Today"));

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* planL = new QFormLayout(TabSheet2);
  // Boxes start at 0 and stop at their limits. With 100, 59 and 59 the longest plan is 363599
  // seconds, which fits an int easily.
  const auto spin = [this](const char* name, int max) {
    auto* s = new PlanBox(TabSheet2);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setValue(0);
    s->setWrapping(false);
    return s;
  };
  LabeledEdit1 = spin("LabeledEdit1", 100);
  LabeledEdit2 = spin("LabeledEdit2", 59);
  LabeledEdit3 = spin("LabeledEdit3", 59);
  planL->addRow(QStringLiteral("Hours:"), LabeledEdit1);
  planL->addRow(QStringLiteral("Minutes:"), LabeledEdit2);
  planL->addRow(QStringLiteral("Seconds:"), LabeledEdit3);
  BitBtn1 = new QPushButton(QStringLiteral("Set"), TabSheet2);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setFont(bold);
  planL->addRow(BitBtn1);
  PageControl1->addTab(TabSheet2, QStringLiteral("Fixed-Price"));

  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  auto* statusL = new QVBoxLayout(TabSheet3);
  Label4 = new QLabel(QStringLiteral("0"), TabSheet3);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label5 = new QLabel(QStringLiteral("0"), TabSheet3);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label6 = new QLabel(QStringLiteral("0"), TabSheet3);
  Label6->setObjectName(QStringLiteral("Label6"));
  for (QLabel* l : {Label4, Label5, Label6})
    statusL->addWidget(l);
  statusL->addStretch();
  // This page must stay third: FormShow and statusPageOffered address it by index 2.
  PageControl1->addTab(TabSheet3, QStringLiteral("F-P status"));
  PageControl1->setCurrentIndex(0);
  setClientSize({275, 168});

  connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });

  // The timers run from start-up, shown or not.
  StatTimer = new TTimer(this, 1000, true);
  StatTimer->OnTimer = [this] { StatTimerTimer(); };
  UpdateProgressTimer = new TTimer(this, 1000, true);
  UpdateProgressTimer->OnTimer = [this] { UpdateProgressTimerTimer(); };
  ForfaitTimer = new TTimer(this, 2000, true);
  ForfaitTimer->OnTimer = [this] { ForfaitTimerTimer(); };
}

// The move is only observed. It still goes to the base class, so the bar handles it as usual.
bool TStatForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ForfaitProgressBar && event->type() == QEvent::MouseMove)
    guarded([this] { ForfaitProgressBarMouseMove(); });
  return TForm::eventFilter(watched, event);
}

// Loads the stored plan, if there is one. A missing use counts as 0, and a duration of 0 or less
// leaves the bar at its initial range.
void TStatForm::FormCreate() {
  {
    TRegistry reg;
    if (reg.OpenKey(keys::Meter, false) && reg.ValueExists(kDuration))
      ForfaitDuration = reg.ReadInteger(kDuration);
    ForfaitElapsed = 0;
    if (ForfaitDuration > 0) {
      // The bar is scaled in seconds of the plan, not in percent.
      ForfaitProgressBar->setMaximum(ForfaitDuration);
      ForfaitConsumed = reg.ValueExists(kConsumed) ? reg.ReadInteger(kConsumed) : 0;
      // A hide before the first plan tick stores this; 0 would wipe the stored use.
      ForfaitElapsed = ForfaitConsumed;
    }
  }
}

void TStatForm::StatTimerTimer() {
  if (!(ConnectionStart > 0))
    return;
  // The counter advances by one for each tick of this one-second timer. computeForfaitTick reads
  // it as today's use.
  ++ConnectedSeconds;
  Label2->setText(QStringLiteral("You've been connected for: ") + durationText(std::uint32_t(ConnectedSeconds)));
  Label3->setText(QStringLiteral("From: ") + TimeToStr(ConnectionStart) + QStringLiteral(" To: ") + TimeToStr(Now()));
}

void TStatForm::ForfaitTimerTimer() {
  // Repeated at each tick because the Set button changes the duration without touching the bar.
  if (ForfaitDuration > 0)
    ForfaitProgressBar->setMaximum(ForfaitDuration);
  if (computeForfaitTick()) {
    // Stopped before the question, since ticks during an open dialog would ask it again. The timer
    // stays off until a new plan is set.
    ForfaitTimer->setEnabled(false);
    if (AskYesNo(QStringLiteral("Warning !"),
                 QStringLiteral("Warning : The fixed-price you have set has expired !    Would you like to ignore "
                                "this fixed price ?"))) {
      TRegistry reg;
      // With the key gone, FormHide finds no duration and stores no use for the dropped plan.
      if (reg.KeyExists(keys::Meter))
        reg.DeleteKey(keys::Meter);
    }
  }
  Label4->setText(QStringLiteral("Fixed price duration : ") + durationText(std::uint32_t(ForfaitDuration)));
  Label5->setText(QStringLiteral("Elapsed : ") + durationText(std::uint32_t(ForfaitElapsed)));
  Label6->setText(QStringLiteral("Remain : ") + durationText(std::uint32_t(ForfaitRemaining)));
}

// The bar shows what is left, so it sinks as time is used: a plan of 3600 with 1200 used stands at
// 2400 of 3600.
void TStatForm::UpdateProgressTimerTimer() {
  // A position outside the range is held at its nearest end, as the bar of the platform does.
  ForfaitProgressBar->setValue(qBound(ForfaitProgressBar->minimum(), ForfaitRemaining, ForfaitProgressBar->maximum()));
}

void TStatForm::BitBtn1Click() {
  // The question comes only when a plan is stored. Answering no leaves the plan, the connection
  // and the timers as they are.
  if (storedPlanExists() &&
      !AskYesNo(QStringLiteral("A fixed price exists, overwrite ? !"),
                QStringLiteral("Warning : You have already set a fixed-price !    Would you like to ignore the old "
                               "fixed price and confirm the new one ?")))
    return;
  // Ends the counting of the current connection, so its seconds are not charged to the new plan:
  // at the next plan tick today's use is 0.
  ConnectionStart = 0;
  for (QSpinBox* s : {LabeledEdit1, LabeledEdit2, LabeledEdit3})
    s->interpretText(); // a valid number typed in the box counts
  // For example, 1 hour, 30 minutes and 15 seconds give 3600 + 1800 + 15 = 5415.
  ForfaitDuration = LabeledEdit1->value() * 3600 + LabeledEdit2->value() * 60 + LabeledEdit3->value();
  if (ForfaitDuration > 0) {
    TRegistry reg;
    reg.OpenKey(keys::Meter, true);
    reg.WriteInteger(kDuration, ForfaitDuration);
    // The stored use belongs to the old plan and would otherwise be loaded for the new one at the
    // next start.
    reg.WriteInteger(kConsumed, 0);
    ForfaitConsumed = 0;
    // A hide before the next plan tick stores this: the new plan has used nothing yet.
    ForfaitElapsed = 0;
    UpdateProgressTimer->setEnabled(true);
    StatTimer->setEnabled(true);
    // Needed after an expired plan, whose last tick switched this timer off.
    ForfaitTimer->setEnabled(true);
  }
}

// The text is rebuilt at each move, so the tip shows the figures of the latest plan tick.
void TStatForm::ForfaitProgressBarMouseMove() { ForfaitProgressBar->setToolTip(forfaitHint()); }

bool TStatForm::statusPageOffered() const { return PageControl1->isTabVisible(2); }

void TStatForm::FormShow() {
  // The old pause must be read before it is replaced, because FormClose puts this value back. The
  // ten seconds apply to the hints of the whole program while the window is open.
  m_keptHintHidePause = hintHidePause();
  setHintHidePause(10000);
  PageControl1->setCurrentIndex(0);
  // Visibility is decided at each show from the registry, not from the values in memory.
  PageControl1->setTabVisible(2, storedPlanExists());
}

void TStatForm::FormActivate() {
  // Set before DateToStr is called below, which formats the date for the label.
  setShortDateFormat(QStringLiteral("mmmmm dd yyyy"));
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
  // Qt counts Monday as 1 and Sunday as 7. Sunday gives 7 % 7 + 1 = 1, the first name, and
  // Wednesday gives 4. Saturday gives 7, which is past the six names and takes the other branch.
  const int weekday = toQDateTime(Now()).date().dayOfWeek() % 7 + 1; // 1 is Sunday
  const QString name = weekday >= 1 && weekday <= 6 ? QString::fromLatin1(kDays[weekday - 1]) : QStringLiteral("Saturday");
  Label1->setText(QStringLiteral("Today is: ") + name + QStringLiteral(" ") + DateToStr(Date()));
}

// Closing is never refused here; the moment is used to store the window position.
void TStatForm::FormCloseQuery(bool& canClose) {
  canClose = true;
  TRegistry reg;
  reg.OpenKey(keys::Setup, true);
  reg.WriteInteger(QStringLiteral("StatLeft"), FramePos().x());
  reg.WriteInteger(QStringLiteral("StatTop"), FramePos().y());
}

void TStatForm::FormClose(TCloseAction& action) {
  (void)action;
  setHintHidePause(m_keptHintHidePause);
}

void TStatForm::FormHide() {
  TRegistry reg;
  reg.OpenKey(keys::Meter, true);
  // ForfaitConsumed itself stays unchanged, so repeated hides do not count today twice. With 1000
  // consumed, a hide at 200 today stores 1200 and a later one at 300 stores 1300.
  if (reg.ValueExists(kDuration))
    reg.WriteInteger(kConsumed, ForfaitElapsed);
}
