#include "platform/Controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QCompleter>
#include <QHeaderView>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QtMath>
#include <algorithm>
#include <optional>

namespace platform {

// ---- TListView ----

TListView::TListView(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAllColumnsShowFocus(true);
}

void TListView::setGridLines(bool on) {
  m_grid = on;
  viewport()->update();
}

void TListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  if (!m_grid)
    return;
  // Drawn over the row the platform has painted, so a selected row keeps its colours.
  QStyleOptionViewItem opt = option;
  const QColor colour = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
  const QHeaderView* h = header();
  const QRect r = option.rect;
  int right = r.left();
  painter->save();
  painter->setPen(colour);
  for (int i = 0; i < h->count(); ++i) {
    const int c = h->logicalIndex(i);
    if (h->isSectionHidden(c))
      continue;
    const int x = h->sectionViewportPosition(c) + h->sectionSize(c) - 1;
    painter->drawLine(x, r.top(), x, r.bottom());
    right = std::max(right, x);
  }
  painter->drawLine(r.left(), r.bottom(), right, r.bottom());
  painter->restore();
}

// ---- TPageControl ----

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {}

void TPageControl::setStyle(Style s) {
  m_style = s;
  setDocumentMode(s == Style::FlatButtons);
  // The flat buttons' sheet waits for the showing: the first style sheet loads the style
  // sheet engine, which a form made at start and never opened need not.
  m_styleApplied = false;
  if (isVisible())
    applyStyle();
}

void TPageControl::showEvent(QShowEvent* e) {
  if (!m_styleApplied)
    applyStyle();
  QTabWidget::showEvent(e);
}

void TPageControl::applyStyle() {
  m_styleApplied = true;
  if (m_style == Style::Tabs) {
    if (!tabBar()->styleSheet().isEmpty())
      tabBar()->setStyleSheet(QString());
  } else {
    tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid transparent; padding: 4px 10px; margin: 2px;"
        " background: transparent; }"
        "QTabBar::tab:selected { border: 1px solid palette(mid); background: palette(button); }"
        "QTabBar::tab:hover { border: 1px solid palette(dark); }"));
  }
}

// ---- TComboBox ----

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  setMinimumContentsLength(8);
}

bool TComboBox::popupMade() const {
  if (m_list)
    return true;
  const QObjectList& inside = children();
  return std::any_of(inside.begin(), inside.end(),
                     [](const QObject* c) { return c->inherits("QComboBoxPrivateContainer"); });
}

bool TComboBox::listShown() const { return popupMade() && view()->isVisible(); }

void TComboBox::takePopup() {
  if (m_list)
    return;
  m_list = view(); // makes Qt's popup when it is not made yet
  // The window's layout gives the box its width: Qt would otherwise measure every entry,
  // which for a history of thousands of addresses costs more than making the window.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_list->installEventFilter(this);
  if (m_fontForList) {
    // What Qt does on each new font of the box once its list exists.
    m_fontForList = false;
    m_list->parentWidget()->setFont(font());
    m_list->doItemsLayout();
  }
}

void TComboBox::setEditable(bool editable) {
  if (!editable || isEditable() || popupMade()) {
    QComboBox::setEditable(editable);
    return;
  }
  // Qt's switch, less the list's scroll arrows it sets up: an editable box's list has none.
  auto* edit = new QLineEdit(this);
  edit->setPalette(palette());
  setLineEdit(edit);
  if (!testAttribute(Qt::WA_Resized))
    adjustSize();
}

QSize TComboBox::measuredHint() const {
  // Qt's measure for a box that adjusts to its minimum contents length with an icon: the
  // entries are not measured, however many there are.
  const QFontMetrics fm = fontMetrics();
  const QSize icon = iconSize();
  QSize sh;
  if (minimumContentsLength() > 0) {
    const qint64 width = qint64(minimumContentsLength()) * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4;
    if (width <= QWIDGETSIZE_MAX)
      sh.setWidth(std::max(sh.width(), int(width)));
  }
  if (!placeholderText().isEmpty())
    sh.setWidth(std::max(sh.width(), fm.boundingRect(placeholderText()).width()));
  sh.setHeight(std::max(qCeil(QFontMetricsF(fm).height()), 14) + 2);
  sh.setHeight(std::max(sh.height(), icon.height() + 2));
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, sh, this);
}

// Both hints are kept until Qt would measure its own again, list or no list: the size hint
// until a new font, style, icon size or contents length, the minimum until a new style.
QSize TComboBox::sizeHint() const {
  if (!m_sizeHint.isValid() || m_hintIconSize != iconSize() || m_hintContentsLength != minimumContentsLength()) {
    m_sizeHint = measuredHint();
    m_hintIconSize = iconSize();
    m_hintContentsLength = minimumContentsLength();
  }
  return m_sizeHint;
}

QSize TComboBox::minimumSizeHint() const {
  if (!m_minimumSizeHint.isValid())
    m_minimumSizeHint = measuredHint();
  return m_minimumSizeHint;
}

void TComboBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::StyleChange)
    m_minimumSizeHint = QSize();
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
    m_sizeHint = QSize();
  if (e->type() == QEvent::FontChange && !popupMade()) {
    // Qt would make the list here to give it the font; it takes the font when it is made.
    m_fontForList = true;
    QResizeEvent same(size(), size());
    QComboBox::resizeEvent(&same); // the text field's place, as Qt sets it on a new font
    QWidget::changeEvent(e);
    return;
  }
  QComboBox::changeEvent(e);
}

void TComboBox::childEvent(QChildEvent* e) {
  QComboBox::childEvent(e);
  // Qt makes the list by itself too (a keyboard search, a new style): it is taken once made.
  if (e->added() && !m_list && e->child()->isWidgetType())
    QMetaObject::invokeMethod(
        this, [this] { if (!m_list && popupMade()) takePopup(); }, Qt::QueuedConnection);
}

void TComboBox::setAutoComplete(bool on) {
  m_autoComplete = on;
  if (isEditable()) {
    if (on) {
      auto* c = new QCompleter(model(), this);
      c->setCaseSensitivity(Qt::CaseInsensitive);
      c->setCompletionMode(QCompleter::InlineCompletion);
      setCompleter(c);
    } else {
      setCompleter(nullptr);
    }
    if (lineEdit())
      lineEdit()->installEventFilter(this);
  }
}

void TComboBox::setText(const QString& text) {
  if (isEditable()) {
    setEditText(text);
  } else {
    setCurrentIndex(findText(text, Qt::MatchFixedString));
  }
}

QStringList TComboBox::Items() const {
  QStringList l;
  for (int i = 0; i < count(); ++i)
    l << itemText(i);
  return l;
}

void TComboBox::setItems(const QStringList& items) {
  const QString text = currentText();
  blockSignals(true);
  clear();
  addItems(items);
  if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(-1);
  blockSignals(false);
}

namespace {
// A key that types a character (no command key held).
bool typesCharacter(const QKeyEvent* e) {
  return !e->text().isEmpty() && e->text().at(0).isPrint() &&
         !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

int TComboBox::matchTyped(const QString& text) {
  // Characters typed in quick succession extend the search; a pause starts a new one.
  if (!m_typed.isEmpty() && m_typedClock.elapsed() < QApplication::keyboardInputInterval())
    m_typed += text;
  else
    m_typed = text;
  m_typedClock.start();
  return findText(m_typed, Qt::MatchStartsWith);
}

void TComboBox::keyPressEvent(QKeyEvent* e) {
  const bool typed = typesCharacter(e);
  if (typed && !isEditable()) {
    // A pick-only list selects by typing only while auto-complete is on.
    if (m_autoComplete) {
      const int i = matchTyped(e->text());
      if (i >= 0 && i != currentIndex()) {
        setCurrentIndex(i);
        emit activated(i);
        emit textActivated(itemText(i));
      }
    }
    e->accept();
  } else {
    QComboBox::keyPressEvent(e);
  }
  if (m_autoDrop && typed && count() > 0 && !listShown())
    showPopup();
}

void TComboBox::focusInEvent(QFocusEvent* e) {
  m_typed.clear(); // typing after the focus comes back starts a new search
  QComboBox::focusInEvent(e);
}

void TComboBox::completeInline() {
  // The text does not complete by itself while the list holds the focus.
  QCompleter* c = completer();
  QLineEdit* edit = lineEdit();
  if (!c || !edit || c->completionMode() != QCompleter::InlineCompletion || edit->hasSelectedText())
    return;
  const QString typed = edit->text();
  if (typed.isEmpty() || edit->cursorPosition() != typed.size())
    return;
  c->setCompletionPrefix(typed);
  const QString match = c->currentCompletion();
  if (match.size() > typed.size() && match.startsWith(typed, Qt::CaseInsensitive)) {
    edit->setText(typed + match.mid(typed.size()));
    edit->setSelection(typed.size(), int(match.size() - typed.size()));
  }
}

void TComboBox::closeKeepingText() {
  // Qt puts the list's current item into the text as it closes the list.
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int start = edit->selectionStart(), length = edit->selectedText().size(), cursor = edit->cursorPosition();
  hidePopup();
  if (edit->text() != text)
    edit->setText(text);
  if (start >= 0 && length > 0)
    edit->setSelection(start, length);
  else
    edit->setCursorPosition(cursor);
}

void TComboBox::showPopup() {
  takePopup();
  m_pickedInList = false;
  QLineEdit* edit = lineEdit();
  if (!edit) {
    QComboBox::showPopup();
    return;
  }
  // The list takes the focus; the text keeps its cursor and its completed part selected.
  const int start = edit->selectionStart(), length = edit->selectedText().size(), cursor = edit->cursorPosition();
  QComboBox::showPopup();
  if (start >= 0 && length > 0)
    edit->setSelection(start, length);
  else
    edit->setCursorPosition(cursor);
}

bool TComboBox::eventFilter(QObject* o, QEvent* e) {
  if (o == lineEdit() && e->type() == QEvent::KeyPress && m_autoDrop) {
    if (typesCharacter(static_cast<QKeyEvent*>(e)) && count() > 0 && !listShown())
      QMetaObject::invokeMethod(this, [this] { showPopup(); }, Qt::QueuedConnection);
  }
  if (o == m_list && isEditable() &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride)) {
    // While the list of an editable box is shown the typing goes on in its text; the arrows
    // pick in the list, and Return takes the picked item or else the typed text.
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      m_pickedInList = m_pickedInList || e->type() == QEvent::KeyPress;
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      break;
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (m_pickedInList && k->key() != Qt::Key_Escape)
        break;
      if (e->type() == QEvent::ShortcutOverride)
        return true; // the list would take its current item already here
      if (m_list->isVisible())
        closeKeepingText();
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        QCoreApplication::sendEvent(lineEdit(), e);
      return true;
    default:
      if (e->type() == QEvent::ShortcutOverride)
        break;
      QCoreApplication::sendEvent(lineEdit(), e);
      if (e->type() == QEvent::KeyPress && typesCharacter(k))
        completeInline();
      return true;
    }
  }
  if (o == m_list && e->type() == QEvent::KeyPress && !isEditable() && typesCharacter(static_cast<QKeyEvent*>(e))) {
    // The open list of a pick-only box goes on with the same search, or with none.
    if (m_autoComplete) {
      const int i = matchTyped(static_cast<QKeyEvent*>(e)->text());
      if (i >= 0)
        m_list->setCurrentIndex(model()->index(i, modelColumn(), rootModelIndex()));
    }
    return true;
  }
  return QComboBox::eventFilter(o, e);
}

// ---- TStatusBar ----

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(fontMetrics().height() + 8);
}

namespace {
// A panel shows as much of its text as fits, cut at the end rather than on both sides, and
// centred like a text that fits.
class PanelLabel : public QLabel {
public:
  using QLabel::QLabel;
protected:
  void paintEvent(QPaintEvent* e) override {
    const QRect r = contentsRect().adjusted(2, 0, -2, 0);
    const QString full = text();
    const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, r.width());
    if (shown == full) {
      QLabel::paintEvent(e);
      return;
    }
    QFrame::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, alignment(), shown);
  }
};
} // namespace

void TStatusBar::addPanel(int width, Bevel bevel) {
  auto* l = new PanelLabel(this);
  l->setAlignment(Qt::AlignCenter);
  l->setTextFormat(Qt::PlainText);
  switch (bevel) {
  case Bevel::None: l->setFrameStyle(QFrame::NoFrame); break;
  case Bevel::Lowered: l->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
  case Bevel::Raised: l->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
  }
  m_panels.push_back({l, width});
  layoutPanels();
}

QString TStatusBar::panelText(int i) const { return m_panels.at(size_t(i)).label->text(); }

void TStatusBar::setPanelText(int i, const QString& text) { m_panels.at(size_t(i)).label->setText(text); }

int TStatusBar::panelWidth(int i) const {
  if (i == panelCount() - 1)
    return m_panels.at(size_t(i)).label->width();
  return m_panels.at(size_t(i)).width;
}

void TStatusBar::setPanelWidth(int i, int width) {
  m_panels.at(size_t(i)).width = width;
  layoutPanels();
}

void TStatusBar::repaintNow() { repaint(); }

void TStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutPanels();
}

void TStatusBar::layoutPanels() {
  int x = 0;
  const int h = height();
  for (size_t i = 0; i < m_panels.size(); ++i) {
    const bool last = i + 1 == m_panels.size();
    const int w = last ? std::max(0, width() - x) : m_panels[i].width;
    m_panels[i].label->setGeometry(x, 0, w, h);
    x += w;
  }
}

// ---- TImageList ----

namespace {
struct IconDef {
  const char* theme;
  QColor colour;
  const char* glyph;
};
// Index -> icon; the indexes the windows name: 15 window menu, 30/43/45 settings pages,
// 34 tools menu, 46/47 line status.
const IconDef kIcons[] = {
    {"document-new", QColor(70, 110, 180), "N"},        // 0 new
    {"document-open", QColor(200, 150, 40), "O"},       // 1 open
    {"document-save", QColor(60, 120, 60), "S"},        // 2 save
    {"document-save-as", QColor(60, 120, 60), "A"},     // 3 save as
    {"document-print", QColor(90, 90, 90), "P"},        // 4 print
    {"document-properties", QColor(90, 90, 140), "i"},  // 5 properties
    {"edit-copy", QColor(120, 120, 120), "C"},          // 6 copy
    {"edit-select-all", QColor(120, 120, 120), "*"},    // 7 select all
    {"go-previous", QColor(40, 120, 200), "<"},         // 8 back
    {"go-next", QColor(40, 120, 200), ">"},             // 9 forward
    {"process-stop", QColor(200, 40, 40), "x"},         // 10 abort
    {"view-refresh", QColor(40, 160, 80), "R"},         // 11 refresh
    {"go-home", QColor(160, 90, 40), "H"},              // 12 home
    {"edit-find", QColor(120, 80, 160), "?"},           // 13 search
    {"window-close", QColor(150, 60, 60), "X"},         // 14 close
    {"window-new", QColor(70, 110, 180), "W"},          // 15 window menu
    {"view-grid", QColor(70, 110, 180), "#"},           // 16 cascade
    {"view-split-top-bottom", QColor(70, 110, 180), "="}, // 17 tile horizontally
    {"view-split-left-right", QColor(70, 110, 180), "|"}, // 18 tile vertically
    {"go-down", QColor(70, 110, 180), "_"},             // 19 minimize all
    {"view-sort-ascending", QColor(70, 110, 180), "a"}, // 20 arrange all
    {"window-close", QColor(150, 60, 60), "L"},         // 21 close all
    {"go-previous-view", QColor(40, 120, 200), "["},    // 22 previous window
    {"go-next-view", QColor(40, 120, 200), "]"},        // 23 next window
    {"bookmark-new", QColor(220, 170, 0), "+"},         // 24 add to favourites
    {"bookmarks", QColor(220, 170, 0), "F"},            // 25 favourites
    {"mail-send", QColor(60, 100, 160), "M"},           // 26 mail
    {"internet-group-chat", QColor(60, 140, 140), "T"}, // 27 chat
    {"network-workgroup", QColor(40, 100, 140), "D"},   // 28 DNS lookup
    {"preferences-system", QColor(100, 100, 100), "s"}, // 29 settings
    {"preferences-desktop", QColor(100, 100, 100), "G"}, // 30 general page
    {"x-office-calendar", QColor(100, 60, 60), "h"},    // 31 history
    {"text-x-generic", QColor(100, 60, 60), "l"},       // 32 log book
    {"help-about", QColor(60, 60, 160), "!"},           // 33 about
    {"applications-system", QColor(90, 90, 90), "t"},   // 34 tools menu
    {"help-contents", QColor(60, 60, 160), "?"},        // 35 help
    {"web-browser", QColor(40, 120, 200), "U"},         // 36 URL analyser
    {"utilities-system-monitor", QColor(160, 60, 40), "m"}, // 37 meter
    {"input-keyboard", QColor(90, 90, 90), "k"},        // 38 accelerators
    {"system-search", QColor(120, 80, 160), "e"},       // 39 search engines
    {"preferences-system-network", QColor(40, 100, 140), "o"}, // 40 internet options
    {"go-jump", QColor(40, 160, 80), "g"},              // 41 go
    {"list-add", QColor(40, 160, 80), "+"},             // 42 add
    {"document-open-recent", QColor(100, 60, 60), "H"}, // 43 history page
    {"list-remove", QColor(200, 40, 40), "-"},          // 44 remove
    {"accessories-text-editor", QColor(100, 60, 60), "B"}, // 45 log book page
    {"network-offline", QColor(160, 40, 40), "o"},      // 46 disconnected
    {"network-transmit-receive", QColor(40, 160, 40), "c"}, // 47 connected
};

QIcon drawnIcon(const IconDef& def) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(def.colour);
  p.setPen(def.colour.darker(140));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(def.glyph));
  return QIcon(pm);
}
} // namespace

int TImageList::count() { return int(sizeof(kIcons) / sizeof(kIcons[0])); }

QIcon TImageList::icon(int index) {
  static std::vector<QIcon> cache = [] {
    // Without a desktop session Qt looks only at "hicolor", which holds no action icons.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QStringLiteral("hicolor"))
      QIcon::setThemeName(QStringLiteral("Adwaita"));
    return std::vector<QIcon>(size_t(count()));
  }();
  if (index < 0 || index >= count())
    return {};
  QIcon& c = cache[size_t(index)];
  if (c.isNull()) {
    const IconDef& def = kIcons[index];
    // As QIcon::fromTheme with a fallback, but the fallback is drawn only when it is used.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(def.theme));
    c = themed.isNull() || themed.availableSizes().isEmpty() ? drawnIcon(def) : themed;
  }
  return c;
}

// ---- icons of the style, loaded when first drawn ----

namespace {

class StyleIconEngine : public QIconEngine {
public:
  explicit StyleIconEngine(QStyle::StandardPixmap which) : m_which(which) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  // The style's icons are square, drawn at sizes up to 128: any smaller square fits exactly.
  // A button asks this to lay itself out, long before it is shown.
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (m_icon || size.width() != size.height() || size.width() > 128)
      return icon().actualSize(size, mode, state);
    return size;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  QString key() const override { return QStringLiteral("TarvoloStyleIcon"); }
  QIconEngine* clone() const override { return new StyleIconEngine(*this); }
  bool isNull() override { return false; }

private:
  QIcon& icon() {
    if (!m_icon)
      m_icon = QApplication::style()->standardIcon(m_which);
    return *m_icon;
  }
  QStyle::StandardPixmap m_which;
  std::optional<QIcon> m_icon;
};

} // namespace

QIcon styleIcon(QStyle::StandardPixmap which) { return QIcon(new StyleIconEngine(which)); }

// ---- text colours ----

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, colour);
  widget->setPalette(p);
}

// ---- fonts given on the first showing ----

namespace {

class FontWhenShown : public QObject {
public:
  FontWhenShown(QWidget* widget, const QFont& font) : QObject(widget), m_font(font) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      auto* widget = static_cast<QWidget*>(watched);
      widget->setFont(m_font);
      // A widget with a style sheet of its own took its font from its parent when the sheet
      // was set, and does not follow the parent's later changes: it takes the sheet again.
      const QList<QWidget*> inside = widget->findChildren<QWidget*>();
      for (QWidget* w : inside)
        if (w->testAttribute(Qt::WA_StyleSheet) && !w->styleSheet().isEmpty())
          w->setStyleSheet(w->styleSheet());
      deleteLater();
    }
    return false;
  }

private:
  QFont m_font;
};

} // namespace

void setFontWhenShown(QWidget* widget, const QFont& font) {
  if (widget->isVisible()) {
    widget->setFont(font);
    return;
  }
  // A second call replaces the first.
  const QObjectList children = widget->children();
  for (QObject* child : children)
    if (auto* earlier = dynamic_cast<FontWhenShown*>(child))
      delete earlier; // its filter goes with it
  new FontWhenShown(widget, font);
}

} // namespace platform
