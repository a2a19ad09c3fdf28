/*
 * Builds the about box in code with fixed places and sizes, and centres it before each showing.
 * The constructor makes one page with a white panel of labels and two links, and puts the OK
 * button below the page control. The OK click sets the modal result of the form, which callers
 * open with the page already chosen.
 */
#include "shell/InfoUnit.h"
#include "shell/URLLabel.h"
#include "platform/Application.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using namespace platform;

TFormOnUse<TInfoForm> InfoForm;

namespace {
// A bevel drawn only as the sunken line along its right edge.
class RightEdgeBevel : public QFrame {
public:
  using QFrame::QFrame;
protected:
  // With the width of 116 set below, x is 114: the dark line is at 114 and the light one at 115,
  // the last column. QFrame's own painting is not called, so no other edge appears.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int x = width() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 0, x, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 0, x + 1, height() - 1);
  }
};

// Plain text format keeps Qt from reading the text as markup. The place is in the parent's
// coordinates, and the parent owns and deletes the label.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->setGeometry(place);
  return l;
}
} // namespace

TInfoForm::TInfoForm()
    : TForm(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("InfoForm"));
  setCaption(QStringLiteral("Info..."));
  // The page control takes the upper 191 pixels; the button, 25 high at 192, ends at 217 and so
  // fits within 219.
  setFixedSize(385, 219);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFontWhenShown(this, f);

  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 385, 191);
  PageControl1->setStyle(TPageControl::Style::FlatButtons);
  AboutTabSheet = new QWidget;
  AboutTabSheet->setObjectName(QStringLiteral("AboutTabSheet"));
  PageControl1->addTab(AboutTabSheet, TImageList::icon(33), QStringLiteral("About"));

  Panel1 = new QFrame(AboutTabSheet);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child widget does not fill its background by default, so without this the white set below
  // would not be painted.
  Panel1->setAutoFillBackground(true);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(white);
  // The layout stretches the panel over the whole page, while the labels inside it keep their
  // fixed places.
  auto* fill = new QVBoxLayout(AboutTabSheet);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(Panel1);

  Label1 = makeLabel(Panel1, "Label1", QStringLiteral("Tarvolini"), QRect(9, 13, 101, 19));
  // Copies of f are changed, so its 11 pixels carry over to bold and italic; title then sets its
  // own 16.
  QFont bold = f;
  bold.setBold(true);
  QFont title = bold;
  title.setPixelSize(16);
  Label1->setFont(title);
  QPalette navy = Label1->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Label1->setPalette(navy);

  Label4 = makeLabel(Panel1, "Label4", QStringLiteral("Version 1.0"), QRect(5, 35, 108, 16));
  QFont italic = f;
  italic.setItalic(true);
  Label4->setFont(italic);
  QPalette black = Label4->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Label4->setPalette(black);

  Bevel1 = new RightEdgeBevel(Panel1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(5, 5, 116, 106);

  Label7 = makeLabel(Panel1, "Label7",
                     QStringLiteral("Tarvolini, the browser of Kembrak. "
                                    "Please visit website for info and update:"),
                     QRect(126, 15, 250, 51));
  Label7->setFont(bold);
  Label7->setWordWrap(true);
  Label7->setCursor(Qt::PointingHandCursor);

  URLLabel1 = new TURLLabel(Panel1);
  URLLabel1->setObjectName(QStringLiteral("URLLabel1"));
  URLLabel1->URLType = TURLType::utHTTP;
  URLLabel1->setCaption(QStringLiteral("www.kembrak.example/tarvolini"));
  URLLabel1->move(159, 72);

  URLLabel2 = new TURLLabel(Panel1);
  URLLabel2->setObjectName(QStringLiteral("URLLabel2"));
  URLLabel2->URLType = TURLType::utMailTo;
  URLLabel2->setCaption(QStringLiteral("tarvolini@kembrak.example"));
  URLLabel2->move(206, 92);

  BitBtn3 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setFont(bold);
  BitBtn3->setCursor(Qt::PointingHandCursor);
  BitBtn3->setGeometry(161, 192, 64, 25);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
}

void TInfoForm::BitBtn3Click() { setModalResult(1); }

void TInfoForm::Show() {
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    // Before the first showing the frame's size may not be known yet; expandedTo keeps it from
    // being smaller than the window.
    const QSize frame = frameGeometry().size().expandedTo(size());
    // A frame of 385 by 219 on an area of 1920 by 1040 at the origin goes to (767, 410), since the
    // division drops the half.
    move(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2);
  }
  TForm::Show();
}
