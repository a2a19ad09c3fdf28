#pragma once
// The connection meter: counts the run's connected seconds and tracks a fixed-price plan
// (a number of connected seconds bought, of which earlier runs' use is stored).
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <cstdint>

struct THourMinSec {
  int Hours = 0;
  int Minutes = 0;
  int Seconds = 0;
};
THourMinSec SecondsToHMS(std::uint32_t seconds);
// "1:2:5 (h:m:s)": no leading zeros, hours unbounded.
QString durationText(std::uint32_t seconds);
// The share value / whole in percent with the pattern "##0.#" (at most one decimal, a half
// rounding away from zero, the locale's decimal separator); `whole` is not 0.
QString shareText(qint64 value, qint64 whole);

// The plan, in seconds; 0 at start-up.
extern int ForfaitDuration;
extern int ForfaitConsumed;
extern int ForfaitToday;
extern int ForfaitElapsed;
extern int ForfaitRemaining;

// One plan tick's arithmetic over the values above and the connection clock; true when the
// plan has just run out (the remainder is then 0). No plan: only the elapsed time is cleared.
bool computeForfaitTick();
// The progress bar's hint for the current values.
QString forfaitHint();

// How long a hint stays up, program-wide, in milliseconds (2500 unless a window changes it).
int hintHidePause();
void setHintHidePause(int ms);

class TStatForm : public platform::TForm {
  Q_OBJECT
public:
  TStatForm();

  QProgressBar* ForfaitProgressBar = nullptr;
  platform::TPageControl* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  // Each labelled edit carries its own up-down arrows and range.
  QSpinBox* LabeledEdit1 = nullptr;
  QSpinBox* LabeledEdit2 = nullptr;
  QSpinBox* LabeledEdit3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  platform::TTimer* StatTimer = nullptr;
  platform::TTimer* UpdateProgressTimer = nullptr;
  platform::TTimer* ForfaitTimer = nullptr;

  void StatTimerTimer();
  void ForfaitTimerTimer();
  void UpdateProgressTimerTimer();
  void BitBtn1Click();
  void ForfaitProgressBarMouseMove();

  // The status page's button is offered.
  bool statusPageOffered() const;

  // Bound to the window's events; public so the behaviour can be driven directly.
  void FormCreate() override;
  void FormShow() override;
  void FormActivate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(platform::TCloseAction& action) override;
  void FormHide() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int m_keptHintHidePause = 2500;
};

extern TStatForm* StatForm;
