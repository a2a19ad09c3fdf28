#pragma once
// A browser child window: address box with accelerators, Go button and the web control.
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/WebBrowser.h"

#include <QFrame>
#include <QToolButton>

class TMDIChild;

// Shared by every browser window: the last progress value and the one at the last speed tick.
extern int LastProgress;
extern int PrevProgress;

// The ready-state text of status panel 1.
QString readyStateText(int readyState);
// The loading percentage; false when it cannot be computed or is above 100 (no display).
bool progressPercent(int progress, int progressMax, int& percent);
// "Speed= " ... " Kb/s" for a progress growth over one tick of `intervalMs`.
QString speedText(int lastProgress, int prevProgress, int intervalMs);
// Whether a location is secure: its first 8 characters upper-cased are "HTTPS://".
bool isSecureLocation(const QString& location);
// The Go button's hint for the address box's text.
QString goButtonHint(const QString& address);
// Refreshes the main window's displays from the active browser window.
void UpdateBrowserStatus();

class TMDIChild : public platform::TForm {
  Q_OBJECT
public:
  TMDIChild();
  ~TMDIChild() override;

  QFrame* Bevel1 = nullptr;
  QFrame* Bevel2 = nullptr;
  platform::TComboBox* URLBox = nullptr;
  QToolButton* WebGo = nullptr;
  platform::TWebBrowser* WebBrowser1 = nullptr;
  platform::TTimer* DownTimer = nullptr;

  void setCaption(const QString& caption) override;
  int windowWidth() const;
  void setWindowWidth(int w);

  // Handlers.
  void URLBoxKeyUp(int key, Qt::KeyboardModifiers shift);
  void WebGoClick();
  void WebGoMouseMove();
  void FormResize();
  void FormKeyUp(int key);
  void WebBrowser1ProgressChange(int progress, int progressMax);
  void WebBrowser1TitleChange(const QString& text);
  void WebBrowser1DownloadBegin();
  void WebBrowser1DownloadComplete();
  void DownTimerTimer();
  void WebBrowser1CommandStateChange(int command, bool enable);
  void WebBrowser1NavigateComplete2();

protected:
  void FormActivate() override;
  void FormClose(platform::TCloseAction& action) override;
  platform::TCloseAction defaultCloseAction() const override { return platform::TCloseAction::caMinimize; }
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

private:
  void windowKeyUp(QKeyEvent* e);
};
