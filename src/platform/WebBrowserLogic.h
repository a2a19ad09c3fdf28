#pragma once
// The web browser control's rules that need no engine: how a typed address becomes a
// request, which load failures get the control's own error page, how bytes and the
// engine's percentage become the classic progress pair, and the error page itself.
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace platform::webbrowser {

// A typed address: the request to make, or none when the address cannot be parsed.
struct ParsedAddress {
  bool valid = false;
  QUrl url;
};
// Qt's user-input rule ("www.example.org" means http, an absolute path means a local file),
// except that text naming a scheme must parse as it stands: "http://host:99999/" or
// "http://exa mple.org" are not quietly turned into a request to a host named "http".
ParsedAddress parseAddress(const QString& address);

// Schemes whose requests go to the network; off-line mode blocks them.
bool isNetworkScheme(const QString& scheme);

inline constexpr const char* kCannotFindServer = "Cannot find server";
inline constexpr const char* kInvalidSyntax = "Invalid syntax error";
inline constexpr const char* kCertificateError = "Certificate error";

// The title of the control's own error page for a failed top-level load (the engine's
// network error code, negative), or an empty text where the engine's page stays.
QString errorPageTitle(int netErrorCode, bool offline);

// The error page shown for `address` under `title` (a whole document, for setHtml).
QString errorPageHtml(const QString& title, const QString& address, bool offline);
// A script that turns the document in place into that page (for the engine's own error
// page, so the failed address keeps its history entry and its location).
QString errorPageScript(const QString& title, const QString& address, bool offline);

// The location the control reports while an error page (its own or the engine's) stands for
// a failed or refused load of `address`: an address of the control's own, as the classic
// control's error pages have, so that nothing reads the refused page as the one asked for
// (an https address there would pass for a secure page). The failed address follows the '#'.
QString errorPageLocation(const QString& title, const QString& address);
// The failed address that such a location stands for; none for any other text.
std::optional<QString> errorPageAddress(const QString& location);

// The classic progress pair for `bytes` received so far while the engine reports
// `percent` (0..99): progress * 100 / progressMax (64-bit, truncated) gives the percent,
// progress never drops below `floor` (the last one reported) and never equals progressMax
// (that pair would read as a finished load).
struct ProgressPair {
  int progress = 0;
  int progressMax = 0;
};
ProgressPair progressPair(qint64 bytes, int percent, qint64 floor = 0);

// A file name proposed for saving a page titled `title` ("page" when nothing is left).
QString suggestedFileName(const QString& title, const QString& suffix);

// The description of a MIME type from the shared MIME files ("HTML document" for
// text/html); the type itself when the database has no description, empty for none.
QString mimeDescription(const QString& mimeType);

} // namespace platform::webbrowser
