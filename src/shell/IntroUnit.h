#pragma once
// The splash window: shown modally half a second after start, it counts down and then
// shows the main window.
#include "platform/Forms.h"
#include <QLabel>

class TIntroForm : public platform::TForm {
  Q_OBJECT
public:
  TIntroForm();
  QWidget* Panel1 = nullptr;
  QLabel* logo = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Waiting = nullptr;
  platform::TTimer* IntroTimer = nullptr;
  platform::TTimer* WaitingTimer = nullptr;

  void IntroTimerTimer();
  void WaitingTimerTimer();
  static QPixmap logoPixmap(int w, int h);

protected:
  void FormActivate() override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  bool m_countdownStarted = false;
};

extern TIntroForm* IntroForm;
