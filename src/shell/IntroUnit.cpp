#include "shell/IntroUnit.h"
#include "shell/MAIN.h"
#include "platform/Controls.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

using namespace platform;

TIntroForm* IntroForm = nullptr;

TIntroForm::TIntroForm() : TForm(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("IntroForm"));
  setCaption(QStringLiteral("Tarvolini"));
  setFixedSize(346, 175);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(12);
  setFont(f);

  Panel1 = new QWidget(this);
  Panel1->setGeometry(0, 0, 346, 175);
  Panel1->setAutoFillBackground(true);
  Panel1->setPalette(pal);

  logo = new QLabel(Panel1);
  logo->setGeometry(4, 3, 107, 84); // its picture is drawn while the splash is shown

  Label1 = new QLabel(QStringLiteral("Tarvolini 1.0"), Panel1);
  Label1->setGeometry(115, 9, 226, 19);
  Label1->setAlignment(Qt::AlignCenter);
  QFont tf(QStringLiteral("Arial"));
  tf.setPixelSize(16);
  tf.setBold(true);
  Label1->setFont(tf);
  setTextColour(Label1, QColor(0, 0, 128));

  Label6 = new QLabel(QStringLiteral("A multiple-document web browser with its own DNS lookup, "
                                     "URL analyser and connection meter."),
                      Panel1);
  QFont sf(QStringLiteral("Arial"));
  sf.setPixelSize(12);
  sf.setBold(true);
  Label6->setFont(sf);
  setTextColour(Label6, QColor(0, 0, 128));
  Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label6->setWordWrap(true);
  Label6->setGeometry(120, 39, 199, 120);

  Waiting = new QLabel(QStringLiteral("2"), Panel1);
  Waiting->setVisible(false);

  IntroTimer = new TTimer(this, 300, false);
  IntroTimer->OnTimer = [this] { IntroTimerTimer(); };
  WaitingTimer = new TTimer(this, 1000, false);
  WaitingTimer->OnTimer = [this] { WaitingTimerTimer(); };

  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect a = s->availableGeometry();
    move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
  }
}

QPixmap TIntroForm::logoPixmap(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A globe with a sail: browsing as sailing.
  const QRectF globe(6, 8, h - 16, h - 16);
  QLinearGradient g(globe.topLeft(), globe.bottomRight());
  g.setColorAt(0, QColor(90, 150, 230));
  g.setColorAt(1, QColor(20, 50, 130));
  p.setBrush(g);
  p.setPen(QPen(QColor(20, 40, 100), 1.5));
  p.drawEllipse(globe);
  p.setPen(QPen(QColor(255, 255, 255, 150), 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(globe.adjusted(globe.width() * 0.3, 0, -globe.width() * 0.3, 0));
  p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
  QPainterPath sail;
  sail.moveTo(w - 30, 10);
  sail.lineTo(w - 30, h - 22);
  sail.lineTo(w - 6, h - 22);
  sail.closeSubpath();
  p.setBrush(QColor(250, 250, 250));
  p.setPen(QPen(QColor(0, 0, 128), 1.5));
  p.drawPath(sail);
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(QRectF(w - 40, h - 20, 38, 6));
  return pm;
}

// The splash is seen for a moment at start: its picture is not kept for the rest of the run.
void TIntroForm::showEvent(QShowEvent* e) {
  if (logo->pixmap().isNull())
    logo->setPixmap(logoPixmap(logo->width(), logo->height()));
  TForm::showEvent(e);
}

void TIntroForm::hideEvent(QHideEvent* e) {
  TForm::hideEvent(e);
  logo->clear();
}

void TIntroForm::FormActivate() {
  // The splash counts down once per run: the focus coming back to it later (after an error
  // box, say) starts nothing again.
  if (m_countdownStarted)
    return;
  m_countdownStarted = true;
  Waiting->setText(QStringLiteral("2"));
  IntroTimer->setEnabled(true);
}

void TIntroForm::IntroTimerTimer() {
  IntroTimer->setEnabled(false);
  WaitingTimer->setEnabled(true);
}

void TIntroForm::WaitingTimerTimer() {
  const int counter = Waiting->text().toInt();
  if (counter > 0) {
    Waiting->setText(QString::number(counter - 1));
    return;
  }
  WaitingTimer->setEnabled(false);
  // The splash goes before the main window comes: an error box of the main window's first
  // activation then blocks the main window alone, and the focus returns to it, not to the
  // splash.
  setModalResult(1);
  Hide();
  MainForm->Show();
}
