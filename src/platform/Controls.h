#pragma once
// Controls with the properties the program's windows use that Qt's own do not offer:
// list views with grid lines, page controls with a flat-button style, combo boxes with
// auto-complete and automatic drop-down, a status bar of fixed-width panels, an image list.
#include <QComboBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

namespace platform {

class TListView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TListView(QWidget* parent = nullptr);
  bool GridLines() const { return m_grid; }
  void setGridLines(bool on);
protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
private:
  bool m_grid = false;
};

class TPageControl : public QTabWidget {
  Q_OBJECT
public:
  enum class Style { Tabs, FlatButtons };
  explicit TPageControl(QWidget* parent = nullptr);
  Style style() const { return m_style; }
  void setStyle(Style s);
  int ActivePageIndex() const { return currentIndex(); }
  void setActivePageIndex(int i) { setCurrentIndex(i); }
protected:
  void showEvent(QShowEvent* e) override;
private:
  void applyStyle();
  Style m_style = Style::Tabs;
  bool m_styleApplied = true;
};

// Auto-complete: an editable box completes its text from its list, a pick-only box selects
// by typing; neither does while it is off. Automatic drop-down: a typed character shows the
// list, and the typing goes on (in the text of an editable box).
class TComboBox : public QComboBox {
  Q_OBJECT
public:
  explicit TComboBox(QWidget* parent = nullptr);
  bool AutoComplete() const { return m_autoComplete; }
  void setAutoComplete(bool on);
  bool AutoDropDown() const { return m_autoDrop; }
  void setAutoDropDown(bool on) { m_autoDrop = on; }
  QString Text() const { return isEditable() ? currentText() : (currentIndex() >= 0 ? currentText() : QString()); }
  void setText(const QString& text);
  QStringList Items() const;
  void setItems(const QStringList& items); // replaces the list, keeps the text
  void showPopup() override;
  // Qt's own switch to an editable box makes the list; this one leaves it to its first use.
  void setEditable(bool editable);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void childEvent(QChildEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
private:
  // The list (Qt's popup and its item view) is made when it is first shown or used: a box
  // that is never opened holds no item view, and the program loads none at start.
  bool popupMade() const;
  bool listShown() const;
  void takePopup();
  QSize measuredHint() const;
  mutable QSize m_sizeHint, m_minimumSizeHint;
  mutable QSize m_hintIconSize;
  mutable int m_hintContentsLength = -1;
  QPointer<QAbstractItemView> m_list;
  bool m_fontForList = false; // the box's font changed while it had no list
  // The first item that begins with the characters typed so far.
  int matchTyped(const QString& text);
  void completeInline();
  void closeKeepingText();
  bool m_autoComplete = true;
  bool m_autoDrop = false;
  QString m_typed;
  QElapsedTimer m_typedClock;
  bool m_pickedInList = false; // an arrow key moved in the shown list of an editable box
};

class TStatusBar : public QWidget {
  Q_OBJECT
public:
  enum class Bevel { None, Lowered, Raised };
  explicit TStatusBar(QWidget* parent = nullptr);
  void addPanel(int width, Bevel bevel);
  int panelCount() const { return int(m_panels.size()); }
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  int panelWidth(int i) const;
  void setPanelWidth(int i, int width); // the last panel always takes the rest
  void repaintNow();
protected:
  void resizeEvent(QResizeEvent* e) override;
private:
  void layoutPanels();
  struct Panel { QLabel* label; int width; };
  std::vector<Panel> m_panels;
};

// The program's icons, by index, from the desktop's icon theme with drawn fallbacks.
class TImageList {
public:
  static QIcon icon(int index);
  static int count();
};

// One of the style's standard icons, read from the style when it is first drawn: the forms
// made at start show most of theirs only much later, if ever.
QIcon styleIcon(QStyle::StandardPixmap which);

// Gives `widget` the font when it is first shown: a font of its own that a hidden widget
// measures (a list's rows, a tab bar's tabs) loads the font's face, and on this platform the
// classic families are substitutes that cost hundreds of kilobytes each. Until then the
// widget has its parent's font; nothing of it is seen before.
void setFontWhenShown(QWidget* widget, const QFont& font);

// Gives a control's text a colour of its own, as a style sheet's "color" would, without a
// style sheet: the first one loads the style sheet engine and restyles every widget made
// after it, a cost that stays for the whole run.
void setTextColour(QWidget* widget, const QColor& colour);

// A control made on its first use instead of with its form, read as a pointer to it: a
// text editor pulls in the whole text stack, which a form that is never opened, or that
// keeps the control hidden, need not load at start.
template <class T>
class TMadeOnUse {
public:
  explicit TMadeOnUse(std::function<T*()> make) : m_make(std::move(make)) {}
  TMadeOnUse(const TMadeOnUse&) = delete;
  TMadeOnUse& operator=(const TMadeOnUse&) = delete;
  T* get() const {
    if (!m_control)
      m_control = m_make();
    return m_control;
  }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  bool isMade() const { return m_control != nullptr; }

private:
  std::function<T*()> m_make;
  mutable T* m_control = nullptr;
};

} // namespace platform
