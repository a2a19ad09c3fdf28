// The web control's file downloads and its download window.
#include "WebDownloads.h"

#include "Application.h"
#include "PlainText.h"
#include "Shell.h"
#include "WebBrowserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <algorithm>
#include <list>

namespace platform {

using Request = QWebEngineDownloadRequest;

QString downloadFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!folder.isEmpty() && QFileInfo(folder).isDir())
    return folder;
  return QDir::homePath();
}

// The engine's reason for a body that ended before its announced length (no name in Qt).
constexpr int kContentLengthMismatch = 38;

QString downloadErrorText(int reason) {
  switch (reason) {
  case Request::FileNoSpace: return QStringLiteral("The disk is full.");
  case Request::FileAccessDenied: return QStringLiteral("The folder cannot be written to.");
  case Request::FileNameTooLong: return QStringLiteral("The file name is too long.");
  case Request::FileTooLarge: return QStringLiteral("The file is too large for the disk.");
  case Request::FileVirusInfected:
  case Request::FileBlocked:
  case Request::FileSecurityCheckFailed: return QStringLiteral("The file was blocked.");
  case Request::FileFailed:
  case Request::FileTransientError:
  case Request::FileTooShort:
  case Request::FileHashMismatch: return QStringLiteral("The file could not be written.");
  case Request::NetworkFailed:
  case Request::NetworkDisconnected:
  case kContentLengthMismatch: return QStringLiteral("The connection was lost.");
  case Request::NetworkTimeout: return QStringLiteral("The connection timed out.");
  case Request::NetworkServerDown:
  case Request::ServerUnreachable: return QStringLiteral("The server cannot be reached.");
  case Request::NetworkInvalidRequest: return QStringLiteral("The address cannot be downloaded.");
  case Request::ServerFailed: return QStringLiteral("The server failed to send the file.");
  case Request::ServerBadContent: return QStringLiteral("The server does not have the file.");
  case Request::ServerUnauthorized: return QStringLiteral("The server asks for a log-in.");
  case Request::ServerCertProblem: return QStringLiteral("The server's certificate is not valid.");
  case Request::ServerForbidden: return QStringLiteral("The server refuses to send the file.");
  case Request::UserCanceled: return QStringLiteral("Cancelled.");
  default: return QStringLiteral("The download failed.");
  }
}

namespace {

constexpr int kStallTicks = 5;

QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

// Where the engine writes a download until it is complete.
QString partialPath(const QString& path) { return path + QStringLiteral(".download"); }

// One download in the window.
class DownloadRow : public QFrame {
public:
  DownloadRow(Request* request, const QString& path, bool targetExisted, QWidget* parent);
  ~DownloadRow() override { endNow(); }
  // Cancels the download if it still runs and removes what it wrote.
  void endNow();

private:
  void refresh();
  void tick();
  void ended(Request::DownloadState state);
  void removePartial();
  void fail();

  QPointer<Request> m_request;
  QString m_path;
  bool m_targetExisted;
  bool m_ended = false;
  bool m_cancelAsked = false;
  QLabel* m_name;
  QLabel* m_figures;
  QLabel* m_state;
  QProgressBar* m_bar;
  QPushButton* m_cancel;
  QPushButton* m_openFolder;
  QTimer m_speedTimer;
  QElapsedTimer m_since;
  qint64 m_lastBytes = 0;
  qint64 m_received = 0;
  qint64 m_total = -1;
  qint64 m_speed = -1; // bytes a second; -1 until first measured
  int m_stalled = 0;   // ticks without a byte since the engine reported an interruption
};

// The download window: never modal, shown without taking the focus from the browsing.
class DownloadsWindow : public QWidget {
public:
  static DownloadsWindow* instance();
  void add(Request* request, const QString& path, bool targetExisted, QWidget* near);
  void endAll();

private:
  DownloadsWindow();
  QVBoxLayout* m_rows;
  std::list<QPointer<DownloadRow>> m_all;
};

DownloadRow::DownloadRow(Request* request, const QString& path, bool targetExisted, QWidget* parent)
    : QFrame(parent), m_request(request), m_path(path), m_targetExisted(targetExisted) {
  setObjectName(QStringLiteral("download"));
  setFrameShape(QFrame::StyledPanel);
  m_name = new QLabel(this);
  m_name->setObjectName(QStringLiteral("fileName"));
  QFont bold = m_name->font();
  bold.setBold(true);
  m_name->setFont(bold);
  SetPlainText(m_name, QFileInfo(path).fileName());
  m_name->setToolTip(PlainHint(QDir::toNativeSeparators(path)));
  m_figures = new QLabel(this);
  m_figures->setObjectName(QStringLiteral("figures"));
  m_state = new QLabel(this);
  m_state->setObjectName(QStringLiteral("state"));
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, 1000);
  m_bar->setTextVisible(false);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("cancel"));
  m_openFolder = new QPushButton(QStringLiteral("Open Folder"), this);
  m_openFolder->setObjectName(QStringLiteral("openFolder"));
  m_openFolder->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_state, 1);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_openFolder);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_name);
  layout->addWidget(m_bar);
  layout->addWidget(m_figures);
  layout->addLayout(buttons);

  SetPlainText(m_state, QStringLiteral("Saving to ") + QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    guarded([&] {
      if (m_request && !m_ended) {
        m_cancelAsked = true;
        m_request->cancel();
      }
    });
  });
  connect(m_openFolder, &QPushButton::clicked, this, [this] {
    guarded([&] { ShellOpen(QFileInfo(m_path).absolutePath()); });
  });
  connect(request, &Request::receivedBytesChanged, this, [this] { guarded([&] { refresh(); }); });
  connect(request, &Request::totalBytesChanged, this, [this] { guarded([&] { refresh(); }); });
  connect(request, &Request::stateChanged, this, [this](Request::DownloadState s) { guarded([&] { ended(s); }); });
  m_speedTimer.setInterval(1000);
  connect(&m_speedTimer, &QTimer::timeout, this, [this] { guarded([&] { tick(); }); });
  m_speedTimer.start();
  m_since.start();
  refresh();
  ended(request->state());
}

void DownloadRow::refresh() {
  // The engine counts a cancelled download as empty: its last figures stay.
  if (m_request && !m_cancelAsked && (!m_ended || m_request->state() == Request::DownloadCompleted)) {
    m_received = m_request->receivedBytes();
    m_total = m_request->totalBytes();
  }
  QString text = m_total > 0 ? QStringLiteral("%1 of %2").arg(sizeText(m_received), sizeText(m_total)) : sizeText(m_received);
  if (!m_ended && m_speed >= 0)
    text += QStringLiteral(" at %1/s").arg(sizeText(m_speed));
  m_figures->setText(text);
  if (m_total > 0)
    m_bar->setValue(int(qMin<qint64>(1000, m_received * 1000 / m_total)));
  else
    m_bar->setRange(0, m_ended ? 1000 : 0); // busy while the size is not known
}

void DownloadRow::tick() {
  if (!m_request || m_ended)
    return;
  const qint64 received = m_request->receivedBytes();
  const qint64 ms = qMax<qint64>(1, m_since.restart());
  m_speed = qMax<qint64>(0, received - m_lastBytes) * 1000 / ms;
  // The engine retries an interrupted download by itself; when that brings nothing, the
  // download stays "in progress" with the reason set and would never end.
  if (m_request->interruptReason() != Request::NoReason && received == m_lastBytes) {
    if (++m_stalled >= kStallTicks) {
      fail();
      return;
    }
  } else {
    m_stalled = 0;
  }
  m_lastBytes = received;
  refresh();
}

void DownloadRow::ended(Request::DownloadState state) {
  if (m_ended || state == Request::DownloadRequested || state == Request::DownloadInProgress)
    return;
  m_ended = true;
  m_speedTimer.stop();
  m_cancel->hide();
  if (state == Request::DownloadCompleted) {
    m_bar->setRange(0, 1000);
    m_bar->setValue(1000);
    m_state->setText(QStringLiteral("Download complete."));
    m_openFolder->show();
  } else {
    removePartial();
    const QString why = m_request ? downloadErrorText(m_request->interruptReason()) : QString();
    m_state->setText(state == Request::DownloadCancelled ? QStringLiteral("Download cancelled.")
                                                         : QStringLiteral("Download failed: ") + why);
  }
  refresh();
}

// Ends a download the engine gave up on without saying so: with the reason it gave.
void DownloadRow::fail() {
  const int reason = m_request->interruptReason();
  m_cancelAsked = true;
  m_request->cancel(); // no more retries
  ended(Request::DownloadCancelled);
  m_state->setText(QStringLiteral("Download failed: ") + downloadErrorText(reason));
}

void DownloadRow::endNow() {
  if (m_ended)
    return;
  if (m_request && m_request->state() == Request::DownloadCompleted) {
    ended(Request::DownloadCompleted);
    return;
  }
  m_ended = true;
  m_speedTimer.stop();
  if (m_request)
    m_request->cancel();
  removePartial();
}

// The engine removes its file when a download is cancelled or fails, but leaves it when the
// program ends during one; a file under the chosen name that the download made is incomplete too.
void DownloadRow::removePartial() {
  QFile::remove(partialPath(m_path));
  if (!m_targetExisted)
    QFile::remove(m_path);
}

DownloadsWindow* DownloadsWindow::instance() {
  static QPointer<DownloadsWindow> window;
  if (!window) {
    window = new DownloadsWindow;
    // A download still running when the program ends is cancelled and its file removed.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] {
      if (window)
        window->endAll();
    });
    qAddPostRoutine([] { delete window.data(); });
  }
  return window;
}

DownloadsWindow::DownloadsWindow() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("downloadsWindow"));
  setWindowTitle(QStringLiteral("Downloads"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* inner = new QWidget;
  m_rows = new QVBoxLayout(inner);
  m_rows->addStretch(1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  resize(420, 160);
}

void DownloadsWindow::add(Request* request, const QString& path, bool targetExisted, QWidget* near) {
  auto* row = new DownloadRow(request, path, targetExisted, this);
  m_rows->insertWidget(m_rows->count() - 1, row);
  m_all.remove_if([](const QPointer<DownloadRow>& r) { return r.isNull(); });
  m_all.push_back(row);
  // Shown in the lower right of the browser it came from, not wherever the window manager
  // finds room (the screen's top left, over the frame's menu).
  QWidget* frame = near ? near->window() : nullptr;
  if (!isVisible() && frame && frame->isVisible()) {
    const QRect f = frame->frameGeometry();
    move(std::max(f.left(), f.right() - width() - 24), std::max(f.top(), f.bottom() - height() - 48));
  }
  show();
  raise();
}

void DownloadsWindow::endAll() {
  for (const auto& row : m_all)
    if (row)
      row->endNow();
}

// (The release of the key that closes the dialog is kept from the address box by the
// frame's key rule, else the box would load the file again.)
QString askPath(QWidget* parent, const QString& suggested) {
  if (const auto& hook = webBrowserDialogHooks().saveFileName)
    return hook(suggested);
  return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggested);
}

void askAndStart(Request* request, QWidget* dialogParent) {
  QString name = request->suggestedFileName();
  if (name.isEmpty())
    name = request->downloadFileName();
  const QPointer<Request> alive(request);
  const QString path = askPath(dialogParent, QDir(downloadFolder()).filePath(name));
  if (!alive)
    return;
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  const QFileInfo target(path);
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  const QString chosen = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
  const bool existed = QFileInfo::exists(chosen);
  request->accept();
  DownloadsWindow::instance()->add(request, chosen, existed, dialogParent);
}

} // namespace

void startDownload(Request* request, QWidget* dialogParent) {
  guarded([&] { askAndStart(request, dialogParent); });
}

} // namespace platform
