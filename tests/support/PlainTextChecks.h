#pragma once
// Text from outside the program must show literally and fit on the screen: hostile texts,
// what Qt shows of a hint or label text, the tool tip a resting pointer brings up, and the
// next message box as it stands on the screen.
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace testsupport {

struct HostileText {
  const char* name;
  QString text;
};

// No image source here points at a real file: a regression must not load one.
inline std::vector<HostileText> hostileTexts() {
  return {
      {"bold markup", QStringLiteral("<b>x</b>")},
      {"image markup", QStringLiteral("a://h/<img src=\"/nonexistent/picture.png\">")},
      {"entities", QStringLiteral("&amp; &lt;b&gt;x&lt;/b&gt;")},
      {"10,000-character title", QString(10000, u'T')},
      {"255-character name", QStringLiteral("<i>") + QString(252, u'n')},
      {"CR LF", QStringLiteral("one\r\ntwo\rthree\nfour")},
      {"braces and backslashes", QStringLiteral("{ } \\ {\\rtf1\\b x}")},
      {"non-ASCII", QStringLiteral("\u00e9t\u00e9 \u2022 \u65e5\u672c\u8a9e \U0001F600")},
      {"ampersand, tab, placeholder", QStringLiteral("Tom & Jerry\t[*] %1")},
  };
}

inline QString lineBreaksAsLF(QString s) {
  return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// `shown` is `original` whole, or its two ends around one ellipsis within `max` characters.
inline void expectWholeOrBothEnds(const QString& shown, const QString& original, int max) {
  if (original.size() <= max) {
    EXPECT_EQ(shown, original);
    return;
  }
  EXPECT_EQ(shown.size(), max);
  EXPECT_EQ(shown.count(QChar(0x2026)), 1);
  const qsizetype cut = shown.indexOf(QChar(0x2026));
  EXPECT_TRUE(original.startsWith(shown.left(cut)));
  EXPECT_TRUE(original.endsWith(shown.mid(cut + 1)));
  EXPECT_GT(cut, max / 3);
  EXPECT_GT(shown.size() - cut, max / 3);
}

// Puts `text` into `edit` as a user would: typed when it can be typed, else pasted.
inline void enterText(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  // Ctrl+A belongs to the frame (the accelerators editor): select with Home, Shift+End.
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  bool typable = text.size() <= 300;
  for (QChar c : text)
    typable = typable && c.unicode() >= 0x20 && c.unicode() < 0x7f;
  if (typable) {
    QTest::keyClicks(edit, text);
  } else {
    edit->insert(text);
  }
}

// What Qt shows of a text given to a tool tip or to a label left to detect its format: it
// reads the text as rich text once it looks like markup. The invisible break points are left
// out of `text`; `image` tells whether the shown text would hold a picture.
struct ShownByQt {
  QString text;
  bool image = false;
};

inline ShownByQt shownByQt(const QString& given) {
  ShownByQt shown;
  if (!Qt::mightBeRichText(given)) {
    shown.text = given;
  } else {
    QTextDocument doc;
    doc.setHtml(given);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        shown.image = shown.image || it.fragment().charFormat().isImageFormat();
    shown.text = doc.toPlainText();
  }
  shown.text.remove(QChar(0x200B));
  return shown;
}

inline QRect screenArea(const QWidget* w) {
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s->availableGeometry();
}

// Moves the pointer onto `w` and lets it rest there: the tool tip Qt then shows, or null.
inline QLabel* hoverTip(QWidget* w) {
  const QPoint at = w->rect().center();
  QTest::mouseMove(w, at);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  QHelpEvent rest(QEvent::ToolTip, at, w->mapToGlobal(at));
  QCoreApplication::sendEvent(w, &rest);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
      return qobject_cast<QLabel*>(top);
  return nullptr;
}

// Enters each hostile text into `edit`, rests the pointer on `button` and checks the tool tip
// that shows: `hint` of the entered text, literally, without a picture, within the screen.
inline void expectHintsShowEnteredTextsLiterally(QLineEdit* edit, QWidget* button,
                                                 const std::function<QString(const QString&)>& hint, int maxChars) {
  for (const auto& h : hostileTexts()) {
    SCOPED_TRACE(h.name);
    enterText(edit, h.text);
    QLabel* tip = hoverTip(button);
    ASSERT_NE(tip, nullptr);
    const ShownByQt shown = shownByQt(tip->text());
    EXPECT_FALSE(shown.image);
    expectWholeOrBothEnds(shown.text, lineBreaksAsLF(hint(edit->text())), maxChars);
    EXPECT_LE(tip->width(), screenArea(tip).width());
    EXPECT_LE(tip->height(), screenArea(tip).height());
    QToolTip::hideText();
  }
}

// The next message box as it stood on the screen; it is answered with `answer`.
struct BoxSeen {
  bool shown = false;
  Qt::TextFormat format = Qt::AutoText;
  QString text; // without the invisible break points
  QSize size;
  QRect screen;
  bool buttonsInside = false;
};

inline std::shared_ptr<BoxSeen> inspectNextBox(QMessageBox::StandardButton answer) {
  auto seen = std::make_shared<BoxSeen>();
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [seen, poll, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    QCoreApplication::processEvents();
    seen->shown = true;
    seen->format = box->textFormat();
    seen->text = box->text().remove(QChar(0x200B));
    seen->size = box->frameGeometry().size();
    seen->screen = screenArea(box);
    seen->buttonsInside = !box->buttons().isEmpty();
    for (QAbstractButton* b : box->buttons())
      seen->buttonsInside = seen->buttonsInside && b->isVisible() &&
                            box->rect().contains(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
    if (QAbstractButton* b = box->button(answer))
      b->click();
    else
      box->done(0);
    poll->deleteLater();
  });
  poll->start();
  return seen;
}

} // namespace testsupport
