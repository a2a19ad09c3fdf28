// The web browser control over Qt WebEngine.
//
// One load of the engine's main frame is one load of the classic control: it opens with
// DownloadBegin and a progress pair, is sampled while it runs (the page's resource timing
// gives the bytes received; the document's readyState gives the ready state), and closes
// with progress -1, DownloadComplete, NavigateComplete2 (when a document was shown) and the
// command states. Every event is sent with the control's state already updated, and an
// event handler that starts a new load ends the events of the old one.
#include "WebBrowser.h"

#include "Application.h"
#include "Messages.h"
#include "Registry.h"
#include "WebBrowserDialogs.h"
#include "WebBrowserLogic.h"
#include "WebBrowserPage.h"
#include "WebBrowserWindows.h"
#include "WebDownloads.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

using namespace webbrowser;

namespace {

TWebBrowser::DialogHooks& hooks() {
  static TWebBrowser::DialogHooks h;
  return h;
}

// One profile for the whole program: off the record, so nothing of a session is left on disk.
QWebEngineProfile* sharedProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile)
    profile = new QWebEngineProfile(QCoreApplication::instance());
  return profile;
}

// The print engine is asynchronous and the printer is shared: one print at a time. The
// engine paints the pages into the printer on a thread of its own, which goes on even when
// the control that asked is closed; so the printer's own state counts too.
bool g_printing = false;

bool printerBusy() { return g_printing || TWebBrowser::sharedPrinter().printerState() == QPrinter::Active; }

// The PDF file a printer writes, or "" for a printer that prints on paper.
QString pdfFileOf(const QPrinter& printer) {
  const QString file = printer.outputFileName();
  if (file.isEmpty())
    return {};
  if (printer.outputFormat() == QPrinter::PdfFormat || file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
    return file;
  return {};
}

// Told from the event loop, as the engine or a closing window may be where it is noticed.
void tellPrintFailed(const QString& text) {
  QTimer::singleShot(0, QCoreApplication::instance(), [text] { guarded([&] { ShowErrorBox(text); }); });
}

QString notPrintedText(const QString& file) {
  return QStringLiteral("The page could not be printed to %1").arg(QDir::toNativeSeparators(file));
}

// Whether a file can be written at `target` (its folder exists and takes it).
bool canWriteAt(const QFileInfo& target) {
  const QFileInfo dir(target.absolutePath());
  return dir.isDir() && dir.isWritable() && !(target.exists() && (target.isDir() || !target.isWritable()));
}

// Runs in the page's own world: a world of our own would cost every renderer half a
// megabyte. The page can thus change what it reads, but only about itself (its ready state,
// type and sizes); each part is read apart, so a part that throws leaves the others, and the
// values are bounded on our side. The document is told apart by its time origin.
const char* const kOrigin = "performance.timeOrigin";
const char* const kSample = R"JS((function () {
  function size(e) {
    if (!(e.responseEnd > 0)) return 0;
    var v = [e.transferSize, e.encodedBodySize, e.decodedBodySize];
    for (var i = 0; i < 3; ++i) if (v[i] > 0 && v[i] < 1e12) return v[i];
    return 0;
  }
  var r = { origin: 0, blank: false, state: '', type: '', bytes: 0, size: 0 };
  try { r.origin = +performance.timeOrigin; } catch (e) {}
  try { r.blank = String(location.href) === 'about:blank'; } catch (e) {}
  try { r.state = String(document.readyState); } catch (e) {}
  try { r.type = String(document.contentType || ''); } catch (e) {}
  try {
    var nav = performance.getEntriesByType('navigation')[0];
    var doc = nav ? size(nav) : 0;
    // While the document still streams in, its timing has no size yet: count what is parsed.
    if (!doc && document.documentElement) doc = document.documentElement.outerHTML.length;
    var res = 0, list = performance.getEntriesByType('resource');
    for (var i = 0; i < list.length; ++i) res += size(list[i]);
    r.bytes = doc + res;
    r.size = (nav && nav.decodedBodySize > 0 && nav.decodedBodySize < 1e12) ? nav.decodedBodySize : doc;
  } catch (e) {}
  return r;
})())JS";

const char* const kSelection = R"JS((function () {
  var s = window.getSelection();
  if (!s || s.rangeCount === 0 || s.isCollapsed) return null;
  var box = document.createElement('div');
  for (var i = 0; i < s.rangeCount; ++i) box.appendChild(s.getRangeAt(i).cloneContents());
  return { text: s.toString(), html: box.innerHTML };
})())JS";

// A closed page frees megabytes of heap in pieces that glibc keeps mapped for reuse; a second
// after the last close they go back to the system.
void releaseFreedHeapSoon() {
#ifdef __GLIBC__
  static bool pending = false;
  if (pending || !QCoreApplication::instance())
    return;
  pending = true;
  QTimer::singleShot(1000, QCoreApplication::instance(), [] {
    pending = false;
    malloc_trim(0);
  });
#endif
}

constexpr int kSampleIntervalMs = 250;
constexpr int kMaxTypeLength = 255; // a MIME type is at most 127 + 1 + 127 characters
constexpr int kStartWaitMs = 50;     // a network load whose request is not seen by then opens anyway
constexpr int kFinishWaitMs = 10000; // a renderer that long busy gets its events without the last sample

} // namespace

const TWebBrowser::DialogHooks& webBrowserDialogHooks() { return hooks(); }

struct TWebBrowser::Impl {
  TWebBrowser* q = nullptr;
  QWebEngineView* view = nullptr;
  WebBrowserPage* page = nullptr;
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  bool loading = false;
  int readyState = 0;
  quint64 loadSeq = 0;
  int percent = 0;
  qint64 bytes = 0;
  ProgressPair lastPair;
  bool pairSent = false;
  bool progressQueued = false;
  bool sampleInFlight = false;
  bool finishing = false;
  bool startPending = false; // the opening events wait for the request to go
  QTimer sampler;
  QTimer startWait;
  QTimer finishWait;

  // How the engine ended the load, kept while the last sample is taken.
  QWebEngineLoadingInfo::LoadStatus endStatus = QWebEngineLoadingInfo::LoadSucceededStatus;
  int endCode = 0;
  bool endIsErrorPage = false;
  bool endHttpStatus = false; // failed by its HTTP status: the server's answer is shown
  QUrl endUrl;

  // The time origin of the document a load leaves (0 = not known): a sample with it still
  // comes from that document.
  double leftOrigin = 0;
  // No load had ended in this page when this one began: the document it leaves is the
  // engine's initial empty one.
  bool anyLoadEnded = false;
  bool leavesInitial = true;
  bool loadsBlank = false; // the load asks for about:blank itself

  QString contentType;
  qint64 documentSize = -1;
  QString title;
  bool titleSent = false;
  int backState = -1, forwardState = -1;
  bool printingHere = false;
  QString pdfPrinting; // the file a running print writes, "" for paper
  quint64 printSeq = 0;

  // The control's own pages shown with setHtml: the address each stands for.
  struct OwnPage {
    QString address;
    QString title;
  };
  std::optional<OwnPage> pendingOwnPage;
  QList<QPair<QUrl, QString>> ownPageAddresses; // each with the location it reports

  // The engine's document is an error page for a failed load (the failed address keeps its
  // history entry): the document's url and the location the control reports for it.
  struct ErrorDocument {
    QUrl url;
    QString location;
  };
  std::optional<ErrorDocument> errorDocument;

  // True while the load that was running at `seq` is still the current one and the
  // control is alive: events after a handler started a new load (or deleted the control)
  // would describe a load that is over.
  // (Static, as `self` may be gone: it is only looked at while the guard holds.)
  static bool current(const Impl* self, quint64 seq, const std::weak_ptr<int>& guard) {
    return !guard.expired() && seq == self->loadSeq;
  }

  void onLoadingChanged(const QWebEngineLoadingInfo& info);
  void beginLoad(const QWebEngineLoadingInfo& info);
  bool sendStart();
  bool releaseStart();
  void endLoad(const QWebEngineLoadingInfo& info);
  void finish(const QVariantMap& sample);
  void sample();
  void takeSample(const QVariantMap& map);
  bool fromNewDocument(const QVariantMap& map) const;
  void takeDocument(const QVariantMap& map);
  void queueProgress();
  void sendProgress();
  void sendTitle(const QString& text);
  void sendHistoryStates(bool always);
  void showOwnPage(const QString& address, const QString& pageTitle);
  void adoptOwnPage(const QUrl& url);
  bool hasDocument() const { return loading || !page->url().isEmpty(); }
  void download(QWebEngineDownloadRequest* request);
  void copy();
  void saveAs();
  void print();
  void printToPdf(const QString& path);
  void endPrint();
  void properties();
};

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
  d->q = this;
  d->view = new QWebEngineView(this);
  d->page = new WebBrowserPage(sharedProfile(), d->view);
  d->view->setPage(d->page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(d->view);
  setFocusProxy(d->view);

  d->sampler.setInterval(kSampleIntervalMs);
  connect(&d->sampler, &QTimer::timeout, this, [this] { d->sample(); });
  d->finishWait.setSingleShot(true);
  d->finishWait.setInterval(kFinishWaitMs);
  connect(&d->finishWait, &QTimer::timeout, this, [this] { d->finish({}); });
  d->startWait.setSingleShot(true);
  d->startWait.setInterval(kStartWaitMs);
  connect(&d->startWait, &QTimer::timeout, this, [this] { d->releaseStart(); });
  connect(d->page, &WebBrowserPage::mainFrameRequestSent, this, [this] { d->releaseStart(); });
  noteNewWebBrowser(this);

  connect(d->page, &QWebEnginePage::loadingChanged, this,
          [this](const QWebEngineLoadingInfo& info) { d->onLoadingChanged(info); });
  connect(d->page, &QWebEnginePage::loadProgress, this, [this](int p) {
    if (d->loading && !d->finishing) {
      d->percent = p;
      d->queueProgress();
    }
  });
  connect(d->page, &QWebEnginePage::titleChanged, this, [this](const QString& t) { d->sendTitle(t); });
  connect(d->page, &QWebEnginePage::urlChanged, this, [this](const QUrl&) { d->sendHistoryStates(false); });
  connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
    // A dead renderer answers no more samples; the load ends as a stopped one.
    if (d->loading) {
      d->endStatus = QWebEngineLoadingInfo::LoadStoppedStatus;
      d->endCode = -3;
      d->endIsErrorPage = false;
      d->endHttpStatus = false;
      d->finish({});
    }
  });
  connect(d->view, &QWebEngineView::printFinished, this, [this](bool) { d->endPrint(); });
  connect(d->page, &QWebEnginePage::renderProcessTerminated, this, [this] {
    // The engine never answers for a PDF whose renderer died.
    if (!d->pdfPrinting.isEmpty()) {
      tellPrintFailed(notPrintedText(d->pdfPrinting));
      d->endPrint();
    }
  });
  connect(sharedProfile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* r) {
    if (r->page() == d->page && !r->isSavePageDownload() && r->state() == QWebEngineDownloadRequest::DownloadRequested)
      d->download(r);
  });
}

TWebBrowser::~TWebBrowser() {
  d->alive.reset();
  d->sampler.stop();
  d->finishWait.stop();
  d->startWait.stop();
  // The engine drops a PDF it has not handed over when its page goes.
  if (!d->pdfPrinting.isEmpty())
    tellPrintFailed(QStringLiteral("Printing to %1 stopped: its window was closed")
                        .arg(QDir::toNativeSeparators(d->pdfPrinting)));
  d->endPrint();
  QObject::disconnect(d->page, nullptr, this, nullptr);
  QObject::disconnect(d->view, nullptr, this, nullptr);
  if (QWebEngineProfile* profile = d->page->profile())
    QObject::disconnect(profile, nullptr, this, nullptr);
  delete d->view; // and its page with it, while the state its callbacks check still exists
  d->view = nullptr;
  d->page = nullptr;
  releaseFreedHeapSoon();
}

// ---- loads -------------------------------------------------------------------------------

void TWebBrowser::Impl::onLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
    beginLoad(info);
  else
    endLoad(info);
}

void TWebBrowser::Impl::beginLoad(const QWebEngineLoadingInfo& info) {
  if (loading) {
    // The engine folds a load it abandons into the next one; end the old one's events.
    endStatus = QWebEngineLoadingInfo::LoadStoppedStatus;
    endCode = -3;
    endIsErrorPage = false;
    endHttpStatus = false;
    const std::weak_ptr<int> before = alive;
    finish({});
    if (before.expired())
      return;
  }
  const quint64 seq = ++loadSeq;
  const std::weak_ptr<int> guard = alive;
  loading = true;
  finishing = false;
  readyState = 1;
  percent = 0;
  bytes = 0;
  lastPair = {};
  pairSent = false;
  sampleInFlight = false;
  adoptOwnPage(info.url());
  leavesInitial = !anyLoadEnded;
  loadsBlank = info.url() == QUrl(QStringLiteral("about:blank"));
  // Until the new document commits, scripts still run in the one being left. The engine's
  // initial empty document has no script context until one runs in it, and the renderer
  // keeps what that costs: it is told apart by its address instead.
  if (!leavesInitial) {
    page->runJavaScript(QString::fromLatin1(kOrigin), QWebEngineScript::MainWorld, [this, seq, guard](const QVariant& v) {
      const double origin = v.toDouble();
      if (current(this, seq, guard) && loading && origin > 0)
        leftOrigin = origin;
    });
  }
  sampler.start();
  // The window paints its answer to the opening events (status bar, buttons) at once, and on
  // a slow display that paint would hold up the engine's step that sends the request: a
  // network load opens when its request has gone.
  if (isNetworkScheme(info.url().scheme())) {
    startPending = true;
    startWait.start();
    return;
  }
  sendStart();
}

// The opening events of the load; false when a handler has ended it (or the control).
bool TWebBrowser::Impl::sendStart() {
  startPending = false;
  startWait.stop();
  const quint64 seq = loadSeq;
  const std::weak_ptr<int> guard = alive;
  emit q->DownloadBegin();
  if (!current(this, seq, guard))
    return false;
  emit q->CommandStateChange(CSC_UPDATECOMMANDS, true);
  if (!current(this, seq, guard))
    return false;
  queueProgress();
  return true;
}

// Sends the opening events if they still wait: every other event of a load comes after them.
bool TWebBrowser::Impl::releaseStart() { return !(loading && startPending) || sendStart(); }

void TWebBrowser::Impl::endLoad(const QWebEngineLoadingInfo& info) {
  if (!loading || finishing)
    return;
  finishing = true;
  sampler.stop();
  endStatus = info.status();
  endCode = info.errorCode();
  endIsErrorPage = info.isErrorPage();
  endHttpStatus = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
  endUrl = info.url();
  // The last sample gives the final size and the document's type before the events go out.
  const quint64 seq = loadSeq;
  const std::weak_ptr<int> guard = alive;
  finishWait.start();
  page->runJavaScript(QString::fromLatin1(kSample), QWebEngineScript::MainWorld, [this, seq, guard](const QVariant& v) {
    if (guard.expired())
      return;
    if (seq == loadSeq && loading && finishing) {
      finish(v.toMap());
    } else if (seq == loadSeq && !loading) {
      // The load was ended without it (timeout): the type may still be put right.
      const QVariantMap map = v.toMap();
      if (fromNewDocument(map))
        contentType = map.value(QStringLiteral("type")).toString().left(kMaxTypeLength);
      takeDocument(map);
    }
  });
}

void TWebBrowser::Impl::finish(const QVariantMap& map) {
  if (!loading || !releaseStart())
    return;
  finishWait.stop();
  sampler.stop();
  const quint64 seq = loadSeq;
  const std::weak_ptr<int> guard = alive;
  const bool fresh = fromNewDocument(map);
  anyLoadEnded = true;
  const bool succeeded = endStatus == QWebEngineLoadingInfo::LoadSucceededStatus;
  takeDocument(map);
  if (!map.isEmpty() && (fresh || succeeded)) {
    contentType = map.value(QStringLiteral("type")).toString().left(kMaxTypeLength);
    bytes = qMax(bytes, map.value(QStringLiteral("bytes")).toLongLong());
    documentSize = map.value(QStringLiteral("size")).toLongLong();
  }

  // What the user sees: a document, the engine's error page (turned into ours), or nothing
  // new (stopped before anything arrived, or turned into a file download).
  bool shown = succeeded || fresh ||
               (endStatus == QWebEngineLoadingInfo::LoadFailedStatus && (endIsErrorPage || endHttpStatus));
  std::optional<OwnPage> ownPage;
  if (shown)
    errorDocument.reset();
  if (endStatus == QWebEngineLoadingInfo::LoadFailedStatus) {
    const QString errorTitle = errorPageTitle(endCode, page->offline());
    const QString address = endUrl.toString();
    if (endIsErrorPage && !endHttpStatus) // an HTTP status comes with the server's answer
      errorDocument = ErrorDocument{page->url(), errorPageLocation(errorTitle, address)};
    if (!errorTitle.isEmpty()) {
      if (endIsErrorPage) {
        page->runJavaScript(errorPageScript(errorTitle, address, page->offline()), QWebEngineScript::ApplicationWorld);
        contentType = QStringLiteral("text/html");
        documentSize = -1;
        sendTitle(errorTitle);
        if (!current(this, seq, guard))
          return;
      } else {
        ownPage = OwnPage{address, errorTitle};
        shown = false;
      }
    }
  }

  // A page of ours asked for while this load ran has taken this load's place.
  if (pendingOwnPage && page->url().scheme() == QLatin1String("data"))
    adoptOwnPage(page->url());
  loading = false;
  finishing = false;
  readyState = 4;
  emit q->ProgressChange(-1, pairSent ? lastPair.progressMax : 0);
  if (!current(this, seq, guard))
    return;
  emit q->DownloadComplete();
  if (!current(this, seq, guard))
    return;
  if (shown) {
    emit q->NavigateComplete2(q->LocationURL());
    if (!current(this, seq, guard))
      return;
  }
  sendHistoryStates(true);
  if (!current(this, seq, guard))
    return;
  emit q->CommandStateChange(CSC_UPDATECOMMANDS, true);
  if (!current(this, seq, guard))
    return;
  if (ownPage)
    showOwnPage(ownPage->address, ownPage->title);
}

void TWebBrowser::Impl::sample() {
  if (!loading || finishing) {
    sampler.stop();
    return;
  }
  if (sampleInFlight)
    return;
  sampleInFlight = true;
  const quint64 seq = loadSeq;
  const std::weak_ptr<int> guard = alive;
  page->runJavaScript(QString::fromLatin1(kSample), QWebEngineScript::MainWorld, [this, seq, guard](const QVariant& v) {
    if (guard.expired() || seq != loadSeq)
      return;
    sampleInFlight = false;
    if (loading && !finishing)
      takeSample(v.toMap());
  });
}

void TWebBrowser::Impl::takeSample(const QVariantMap& map) {
  if (!fromNewDocument(map))
    return;
  // The new document has arrived.
  const QString state = map.value(QStringLiteral("state")).toString();
  readyState = qMax(readyState, state == QLatin1String("loading") ? 2 : 3);
  contentType = map.value(QStringLiteral("type")).toString().left(kMaxTypeLength);
  bytes = qMax(bytes, map.value(QStringLiteral("bytes")).toLongLong());
  queueProgress();
}

// A sample whose origin cannot be read counts as the new document's, as one the page broke
// tells nothing of the old one either.
bool TWebBrowser::Impl::fromNewDocument(const QVariantMap& map) const {
  if (map.isEmpty())
    return false;
  if (leavesInitial && !loadsBlank && map.value(QStringLiteral("blank")).toBool())
    return false;
  const double origin = map.value(QStringLiteral("origin")).toDouble();
  return !(origin > 0) || !(leftOrigin > 0) || origin != leftOrigin;
}

// The document shown at the end of a load is the one the next load leaves.
void TWebBrowser::Impl::takeDocument(const QVariantMap& map) {
  const double origin = map.value(QStringLiteral("origin")).toDouble();
  if (origin > 0)
    leftOrigin = origin;
}

void TWebBrowser::Impl::queueProgress() {
  if (progressQueued)
    return;
  progressQueued = true;
  // Sent from the event loop, so whoever else follows the engine's percentage has seen it.
  QTimer::singleShot(0, q, [this] {
    progressQueued = false;
    sendProgress();
  });
}

void TWebBrowser::Impl::sendProgress() {
  if (!loading || finishing || startPending || percent >= 100) // 100 waits for the end of the load (-1)
    return;
  const ProgressPair pair = progressPair(bytes, percent, lastPair.progress);
  if (pairSent && pair.progress == lastPair.progress && pair.progressMax == lastPair.progressMax)
    return;
  lastPair = pair;
  pairSent = true;
  emit q->ProgressChange(pair.progress, pair.progressMax);
}

void TWebBrowser::Impl::sendTitle(const QString& text) {
  if (titleSent && text == title)
    return;
  if (startPending) {
    const std::weak_ptr<int> guard = alive;
    releaseStart();
    if (guard.expired())
      return;
  }
  title = text;
  titleSent = true;
  emit q->TitleChange(text);
}

void TWebBrowser::Impl::sendHistoryStates(bool always) {
  const std::weak_ptr<int> guard = alive;
  const int back = page->history()->canGoBack() ? 1 : 0;
  const int forward = page->history()->canGoForward() ? 1 : 0;
  if ((always || back != backState || forward != forwardState) && startPending) {
    releaseStart();
    if (guard.expired())
      return;
  }
  if (always || back != backState) {
    backState = back;
    emit q->CommandStateChange(CSC_NAVIGATEBACK, back != 0);
    if (guard.expired())
      return;
  }
  if (always || forward != forwardState) {
    forwardState = forward;
    emit q->CommandStateChange(CSC_NAVIGATEFORWARD, forward != 0);
  }
}

// The load of a requested own page has begun (or another load took its place).
void TWebBrowser::Impl::adoptOwnPage(const QUrl& url) {
  if (!pendingOwnPage)
    return;
  if (url.scheme() == QLatin1String("data")) {
    const auto known = std::find_if(ownPageAddresses.begin(), ownPageAddresses.end(),
                                    [&](const auto& p) { return p.first == url; });
    const QString location = errorPageLocation(pendingOwnPage->title, pendingOwnPage->address);
    if (known == ownPageAddresses.end())
      ownPageAddresses.append({url, location});
    else
      known->second = location;
  }
  pendingOwnPage.reset();
}

void TWebBrowser::Impl::showOwnPage(const QString& address, const QString& pageTitle) {
  pendingOwnPage = OwnPage{address, pageTitle};
  page->setHtml(errorPageHtml(pageTitle, address, page->offline()));
}

// ---- navigation --------------------------------------------------------------------------

void TWebBrowser::Navigate(const QString& text) {
  if (awaitsRequestedPage(this))
    return; // the page a request for a new window asked for comes instead
  // The location of an error page (in the address box, a favourite, the history) asks for
  // the address that failed once more.
  QString address = text;
  for (auto failed = errorPageAddress(address); failed; failed = errorPageAddress(address))
    address = *failed;
  const ParsedAddress parsed = parseAddress(address);
  if (!parsed.valid) {
    d->showOwnPage(address, QString::fromLatin1(kInvalidSyntax));
    return;
  }
  d->pendingOwnPage.reset();
  d->page->load(parsed.url);
}

void TWebBrowser::GoBack() {
  if (!d->page->history()->canGoBack())
    throw EWebBrowserError("There is no previous page");
  d->page->triggerAction(QWebEnginePage::Back);
}

void TWebBrowser::GoForward() {
  if (!d->page->history()->canGoForward())
    throw EWebBrowserError("There is no next page");
  d->page->triggerAction(QWebEnginePage::Forward);
}

void TWebBrowser::GoHome() { Navigate(InternetSettings::startPage()); }
void TWebBrowser::GoSearch() { Navigate(InternetSettings::searchPage()); }
void TWebBrowser::Refresh() { d->page->triggerAction(QWebEnginePage::Reload); }
void TWebBrowser::Stop() { d->page->triggerAction(QWebEnginePage::Stop); }

// ---- properties --------------------------------------------------------------------------

QString TWebBrowser::LocationURL() const {
  if (d->pendingOwnPage)
    return errorPageLocation(d->pendingOwnPage->title, d->pendingOwnPage->address);
  const QUrl url = d->page->url();
  if (d->errorDocument && d->errorDocument->url == url)
    return d->errorDocument->location;
  for (const auto& [pageUrl, address] : d->ownPageAddresses)
    if (pageUrl == url)
      return address;
  return url.toString();
}

QString TWebBrowser::LocationName() const { return d->titleSent ? d->title : d->page->title(); }
QString TWebBrowser::Type() const { return mimeDescription(d->contentType); }
bool TWebBrowser::Busy() const { return d->loading; }
int TWebBrowser::ReadyState() const { return d->readyState; }
bool TWebBrowser::Offline() const { return d->page->offline(); }
void TWebBrowser::setOffline(bool on) { d->page->setOffline(on); }
bool TWebBrowser::Silent() const { return d->page->silent(); }
void TWebBrowser::setSilent(bool on) { d->page->setSilent(on); }
bool TWebBrowser::CanGoBack() const { return d->page->history()->canGoBack(); }
bool TWebBrowser::CanGoForward() const { return d->page->history()->canGoForward(); }
QWebEngineView* TWebBrowser::view() const { return d->view; }
QWebEnginePage* TWebBrowser::page() const { return d->page; }

// ---- commands ----------------------------------------------------------------------------

int TWebBrowser::QueryStatusWB(int cmdId) const {
  bool enabled;
  switch (cmdId) {
  case OLECMDID_SAVE:
  case OLECMDID_SAVEAS:
  case OLECMDID_PROPERTIES:
  case OLECMDID_SELECTALL:
    enabled = d->hasDocument();
    break;
  case OLECMDID_PRINT:
    enabled = d->hasDocument() && !printerBusy();
    break;
  case OLECMDID_PAGESETUP:
    enabled = !printerBusy(); // the printer must not change under a running print
    break;
  case OLECMDID_COPY:
    enabled = d->page->hasSelection();
    break;
  default:
    return 0;
  }
  return OLECMDF_SUPPORTED | (enabled ? OLECMDF_ENABLED : 0);
}

void TWebBrowser::ExecWB(int cmdId, int option) {
  (void)option; // every command shows its dialog, as the default option asks
  if (QueryStatusWB(cmdId) != (OLECMDF_SUPPORTED | OLECMDF_ENABLED))
    throw EWebBrowserError(QStringLiteral("The command %1 is not available").arg(cmdId).toStdString());
  switch (cmdId) {
  case OLECMDID_SAVE:
  case OLECMDID_SAVEAS:
    d->saveAs();
    break;
  case OLECMDID_PRINT:
    d->print();
    break;
  case OLECMDID_PAGESETUP:
    if (hooks().pageSetupDialog) {
      hooks().pageSetupDialog();
    } else {
      QPageSetupDialog dialog(&sharedPrinter(), this);
      dialog.exec();
    }
    break;
  case OLECMDID_PROPERTIES:
    d->properties();
    break;
  case OLECMDID_COPY:
    d->copy();
    break;
  case OLECMDID_SELECTALL:
    // Also while the focus is elsewhere (the address box): the engine's own action only
    // acts on a focused page.
    d->page->runJavaScript(QStringLiteral("document.execCommand('selectAll');"), QWebEngineScript::ApplicationWorld);
    break;
  }
}

void TWebBrowser::Impl::copy() {
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == view || view->isAncestorOf(focus))) {
    page->triggerAction(QWebEnginePage::Copy);
    return;
  }
  // The engine copies only from a focused page; the window's command also runs while the
  // address box has the focus, so the selection is fetched and put on the clipboard here.
  const std::weak_ptr<int> guard = alive;
  page->runJavaScript(QString::fromLatin1(kSelection), QWebEngineScript::ApplicationWorld, [guard](const QVariant& v) {
    const QVariantMap map = v.toMap();
    if (guard.expired() || map.isEmpty())
      return;
    auto* data = new QMimeData;
    data->setText(map.value(QStringLiteral("text")).toString());
    data->setHtml(map.value(QStringLiteral("html")).toString());
    QGuiApplication::clipboard()->setMimeData(data);
  });
}

void TWebBrowser::Impl::saveAs() {
  static const QString htmlOnly = QStringLiteral("Web page, HTML only (*.htm *.html)");
  static const QString archive = QStringLiteral("Web archive, single file (*.mht *.mhtml)");
  static const QString complete = QStringLiteral("Web page, complete (*.htm *.html)");
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString suggested = QDir(folder).filePath(suggestedFileName(q->LocationName(), QStringLiteral(".htm")));
  QString filter = htmlOnly;
  const QString path = hooks().saveFileName
                           ? hooks().saveFileName(suggested)
                           : QFileDialog::getSaveFileName(q, QStringLiteral("Save Web Page"), suggested,
                                                          htmlOnly + QStringLiteral(";;") + archive +
                                                              QStringLiteral(";;") + complete,
                                                          &filter);
  if (path.isEmpty())
    return;
  const QFileInfo target(path);
  if (!canWriteAt(target))
    throw EWebBrowserError(QStringLiteral("Cannot save the page as %1").arg(QDir::toNativeSeparators(path)).toStdString());
  const QString suffix = target.suffix().toLower();
  QWebEngineDownloadRequest::SavePageFormat format = QWebEngineDownloadRequest::SingleHtmlSaveFormat;
  if (suffix == u"mht" || suffix == u"mhtml")
    format = QWebEngineDownloadRequest::MimeHtmlSaveFormat;
  else if (filter == complete)
    format = QWebEngineDownloadRequest::CompleteHtmlSaveFormat;
  page->save(target.absoluteFilePath(), format);
}

void TWebBrowser::Impl::print() {
  QPrinter& printer = sharedPrinter();
  bool accepted;
  if (hooks().printDialog) {
    accepted = hooks().printDialog();
  } else {
    QPrintDialog dialog(&printer, q);
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (!accepted || printerBusy())
    return;
  if (const QString pdf = pdfFileOf(printer); !pdf.isEmpty()) {
    printToPdf(pdf);
    return;
  }
  g_printing = true;
  printingHere = true;
  view->print(&printer);
}

// The engine writes a PDF itself, its text kept as text (painting it into the printer would
// make it a picture of the page), with the printer's page size, orientation and margins.
void TWebBrowser::Impl::printToPdf(const QString& path) {
  const QFileInfo target(path);
  if (!canWriteAt(target))
    throw EWebBrowserError(QStringLiteral("Cannot print to %1")
                               .arg(QDir::toNativeSeparators(target.absoluteFilePath()))
                               .toStdString());
  const QPrinter& printer = sharedPrinter();
  const QPageRanges ranges = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
  const QString file = target.absoluteFilePath();
  g_printing = true;
  printingHere = true;
  pdfPrinting = file;
  const quint64 seq = ++printSeq;
  const std::weak_ptr<int> guard = alive;
  page->printToPdf(
      [this, guard, file, seq](const QByteArray& pdf) {
        guarded([&] {
          if (guard.expired() || seq != printSeq || pdfPrinting.isEmpty())
            return; // its end has been told already (window closed, renderer gone)
          const QString where = QDir::toNativeSeparators(file);
          QString error;
          if (pdf.isEmpty()) {
            error = notPrintedText(file);
          } else {
            // Whole or not at all: an earlier file of that name stays as it was on a failure.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
              error = QStringLiteral("Cannot print to %1: %2").arg(where, out.errorString());
          }
          endPrint();
          if (!error.isEmpty())
            tellPrintFailed(error);
        });
      },
      printer.pageLayout(), ranges);
}

void TWebBrowser::Impl::endPrint() {
  if (printingHere) {
    printingHere = false;
    g_printing = false;
  }
  pdfPrinting.clear();
}

void TWebBrowser::Impl::properties() {
  WebPageProperties p;
  p.title = q->LocationName();
  p.address = q->LocationURL();
  p.type = q->Type();
  // Judged by the location: an error page came over no connection, and its size is not
  // the size of a page.
  const bool errorPage = errorPageAddress(p.address).has_value();
  const QUrl url = page->url();
  p.security = QUrl(p.address).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Encrypted connection (HTTPS)")
                   : QStringLiteral("Not encrypted");
  qint64 size = errorPage ? -1 : documentSize;
  if (!errorPage && url.isLocalFile())
    size = QFileInfo(url.toLocalFile()).size();
  p.size = size > 0 ? QStringLiteral("%1 bytes").arg(QLocale().toString(size)) : QStringLiteral("Not available");
  showWebPagePropertiesDialog(q, p);
}

void TWebBrowser::Impl::download(QWebEngineDownloadRequest* request) { startDownload(request, q); }

QPrinter& TWebBrowser::sharedPrinter() {
  static QPrinter* printer = nullptr;
  if (!printer) {
    printer = new QPrinter(QPrinter::HighResolution);
    // Freed while the application object still exists, as its print engine may need it;
    // a print still being painted into it is waited for (and the printer left alone if it
    // does not end).
    qAddPostRoutine([] {
      QElapsedTimer waited;
      waited.start();
      while (printer->printerState() == QPrinter::Active && waited.elapsed() < 60000)
        QThread::msleep(20);
      if (printer->printerState() != QPrinter::Active)
        delete printer;
      printer = nullptr;
    });
  }
  return *printer;
}

void TWebBrowser::setDialogHooks(DialogHooks h) { hooks() = std::move(h); }

// ---- Internet settings -------------------------------------------------------------------

namespace {

const QString kInternetKey = QStringLiteral("\\Software\\Kembrak\\Tarvolo\\Internet");
const QString kBlank = QStringLiteral("about:blank");

QString readPage(const QString& name) {
  TRegistry reg;
  if (!reg.OpenKey(kInternetKey, false) || !reg.ValueExists(name))
    return kBlank;
  const QString value = reg.ReadString(name).trimmed();
  return value.isEmpty() ? kBlank : value;
}

void writePage(const QString& name, const QString& url) {
  TRegistry reg;
  if (!reg.OpenKey(kInternetKey, true))
    throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name).toStdString());
  reg.WriteString(name, url);
}

} // namespace

QString InternetSettings::startPage() { return readPage(QStringLiteral("Start Page")); }
QString InternetSettings::searchPage() { return readPage(QStringLiteral("Search Page")); }
void InternetSettings::setStartPage(const QString& url) { writePage(QStringLiteral("Start Page"), url); }
void InternetSettings::setSearchPage(const QString& url) { writePage(QStringLiteral("Search Page"), url); }

} // namespace platform
