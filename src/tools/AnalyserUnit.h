#pragma once
// The URL analyser: splits the address in its box and lists the parts its boxes select,
// followed by the address with its backslashes turned into slashes.
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVector>
#include <array>
#include <optional>

class QTableWidget;

// The grid lines of one parse: the ticked parts in the fixed order (protocol, host, path,
// document, port, bookmark), then "UNIX Format", which is always there.
using AnalyserLines = QVector<QPair<QString, QString>>;
AnalyserLines analyseAddress(const QString& address, const std::array<bool, 6>& ticked);

class TAnalyserForm : public platform::TForm {
  Q_OBJECT
public:
  TAnalyserForm();

  platform::TComboBox* URLsComboBox = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  platform::TMadeOnUse<QTableWidget> ValueEditor{[this] { return makeValueEditor(); }};
  platform::TCheckBox* ProtocolCB = nullptr;
  platform::TCheckBox* HostCB = nullptr;
  platform::TCheckBox* PathCB = nullptr;
  platform::TCheckBox* DocumentCB = nullptr;
  platform::TCheckBox* PortCB = nullptr;
  platform::TCheckBox* BookmarkCB = nullptr;

  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton2MouseMove();
  // A finished page load: its address becomes the box's text and joins its list.
  void takeLoadedAddress(const QString& address);

  // The grid's lines as key and value (the one empty line before the first parse included).
  AnalyserLines gridLines() const;

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::array<platform::TCheckBox*, 6> partBoxes() const;
  void setGrid(const AnalyserLines& lines);
  QTableWidget* makeValueEditor();

  QWidget* m_gridPlace = nullptr; // holds the grid's room until it is made
};

// The analyser is made when first opened. Its stored place and boxes are still read at start,
// and the page loads before it is made are kept in order: it takes both when made.
class TAnalyserOnUse : public platform::TFormOnUse<TAnalyserForm> {
public:
  // At start, in the forms' order: an error ends the reading and is shown; what was read
  // before it is kept.
  void ReadStore();
  // Goes straight to the form once made.
  void PageLoaded(const QString& address);

private:
  friend class TAnalyserForm;
  void forgetKept() override;
  platform::TKeptPlace m_place;
  std::array<std::optional<bool>, 6> m_boxes;
};

extern TAnalyserOnUse AnalyserForm;
