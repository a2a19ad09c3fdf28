#pragma once
// A label that shows an address underlined, turns blue under the pointer, shows a pointing
// hand and has the shell open its address when clicked.
#include <QCursor>
#include <QLabel>
#include <QString>

enum class TURLType : unsigned char { utHTTP, utFTP, utMailTo };

// The scheme a click puts in front of a caption that lacks it.
QString urlTypePrefix(TURLType type);
// The address a click opens: the caption itself when it holds the prefix anywhere (letter
// case ignored), otherwise the prefix followed by the caption.
QString urlLabelAddress(const QString& caption, TURLType type);

// The program's custom screen cursors, by number.
constexpr int crURLCursor = 512;
void setScreenCursor(int index, const QCursor& cursor);
QCursor screenCursor(int index);
// The 32 x 32 monochrome hand with the index finger up, hot spot at the fingertip (5, 0).
QCursor makeURLCursor();

class TURLLabel : public QLabel {
  Q_OBJECT
public:
  explicit TURLLabel(QWidget* owner = nullptr);

  TURLType URLType = TURLType::utHTTP;

  QString Caption() const { return text(); }
  void setCaption(const QString& caption);
  bool AutoSize() const { return m_autoSize; }
  void setAutoSize(bool on);

  // The click: the shell opens the address; its result is not examined.
  virtual void Click();
  void CMMouseEnter();
  void CMMouseLeave();

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  bool m_autoSize = true;
  bool m_pressed = false;
};
