#pragma once
// The web browser control: an adapter over QWebEngineView that offers the properties,
// events and commands of the classic control the browser windows are written against.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

class QWebEngineView;
class QWebEnginePage;
class QPrinter;

namespace platform {

class EWebBrowserError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Command identifiers of the classic control (OLE command ids) and status bits.
enum OleCmd { OLECMDID_SAVE = 3, OLECMDID_SAVEAS = 4, OLECMDID_PRINT = 6, OLECMDID_PAGESETUP = 8,
              OLECMDID_PROPERTIES = 10, OLECMDID_COPY = 12, OLECMDID_SELECTALL = 17 };
enum OleCmdf { OLECMDF_SUPPORTED = 1, OLECMDF_ENABLED = 2 };
// Command state change ids.
enum CscCmd { CSC_UPDATECOMMANDS = -1, CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

class TWebBrowser : public QWidget {
  Q_OBJECT
public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  ~TWebBrowser() override;

  // Navigation. Navigate takes an address as typed (Qt's user-input rule: "www.example.org"
  // means http) or a local file path; an address that cannot be parsed shows the control's
  // "Invalid syntax error" page, a load that fails shows its "Cannot find server" page, a
  // refused certificate its "Certificate error" page. While an error page is shown (the
  // engine's own included) LocationURL is the error page's location,
  // "res://tarvolo/<page>.htm#" and the failed address (as typed for a syntax error); given
  // to Navigate, such a location asks for the failed address again. GoBack and GoForward
  // raise EWebBrowserError when the history has no such page.
  void Navigate(const QString& address);
  void GoBack();
  void GoForward();
  void GoHome();    // the Internet settings' start page
  void GoSearch();  // the Internet settings' search page
  void Refresh(); // on the answer to a form sent with POST, asks before sending it again
  void Stop();

  // Properties.
  QString LocationURL() const;
  QString LocationName() const;
  QString Type() const;            // description of the document's MIME type ("" before any)
  bool Busy() const;
  int ReadyState() const;          // 0..4
  bool Offline() const;
  void setOffline(bool on);
  bool Silent() const;
  void setSilent(bool on);
  bool CanGoBack() const;
  bool CanGoForward() const;

  // Commands: status (OLECMDF_* bits, 3 = supported and enabled) and execution. Copy is
  // enabled while the page has a selection; print and page setup not while a print runs.
  // Executing a command whose status is not 3 raises EWebBrowserError, as does save as into
  // a folder that cannot be written. Print and save as finish in the background.
  int QueryStatusWB(int cmdId) const;
  void ExecWB(int cmdId, int option = 0);

  QWebEngineView* view() const;
  QWebEnginePage* page() const;

  // The printer shared by print and page setup.
  static QPrinter& sharedPrinter();

  // Tests answer the dialogs the commands show (file name for save as / downloads, accept
  // for print and page setup), and the prompts of pages outside silent mode. Empty = show
  // the real dialog. Shared by every control of the program.
  enum class ScriptDialog { Alert, Confirm, Prompt };
  struct DialogHooks {
    std::function<QString(const QString& suggested)> saveFileName;
    std::function<bool()> printDialog;       // true = print
    std::function<bool()> pageSetupDialog;   // true = accept
    std::function<void(QWidget* dialog)> propertiesDialog; // called with the shown dialog
    // A page's alert, confirm or prompt outside silent mode: the answer (true = OK) and,
    // for a prompt, the text (preset to the page's default).
    std::function<bool(ScriptDialog kind, const QString& message, QString* text)> scriptDialog;
    // A log-in request outside silent mode: true with the user name and password to send.
    std::function<bool(const QString& url, const QString& realm, QString* user, QString* password)> logIn;
    // A certificate error outside silent mode: true = go on to the page anyway.
    std::function<bool(const QString& url, const QString& description)> certificateError;
  };
  static void setDialogHooks(DialogHooks hooks);

  // A page's request for a new window that the user made (a link with a target, a middle or
  // Ctrl+click, a window.open run by a click) opens in the control the provider returns, the
  // page's script holding that window: the program registers one that makes its new browser
  // window. Navigations asked of that control before it is returned are dropped, so a home
  // page does not take the requested page's place. nullptr refuses the request. Without a
  // provider the control opens a window of its own. Pop-ups no user gesture asked for are
  // refused (window.open returns null).
  using NewWindowProvider = std::function<TWebBrowser*()>;
  static void setNewWindowProvider(NewWindowProvider provider);

signals:
  // One top-level load: DownloadBegin, CommandStateChange(CSC_UPDATECOMMANDS), progress
  // pairs, then ProgressChange(-1, ...), DownloadComplete, NavigateComplete2 (when a document
  // or an error page is shown: not for a load stopped before anything arrived, nor one that
  // became a file download), the back and forward states and CSC_UPDATECOMMANDS again.
  // Frames are not reported apart. Progress is the bytes received so far (at least the
  // percentage), progressMax such that progress * 100 / progressMax is the engine's load
  // percentage; Busy and ReadyState are already up to date when each event comes.
  void ProgressChange(int progress, int progressMax);
  void CommandStateChange(int command, bool enable);
  void DownloadBegin();
  void DownloadComplete();
  void TitleChange(const QString& text);
  void NavigateComplete2(const QString& url);

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The layer's own Internet settings, kept in the store under
// "\Software\Kembrak\Tarvolo\Internet" ("Start Page", "Search Page"; default "about:blank").
struct InternetSettings {
  static QString startPage();
  static QString searchPage();
  static void setStartPage(const QString& url);
  static void setSearchPage(const QString& url);
  // Shows the layer's dialog for them (modal).
  static void showDialog(QWidget* parent);
};

} // namespace platform
