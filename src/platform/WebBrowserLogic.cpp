#include "WebBrowserLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <limits>

namespace platform::webbrowser {

ParsedAddress parseAddress(const QString& address) {
  // A file's name may begin or end in blanks: a path that names a file goes unchanged.
  if (QDir::isAbsolutePath(address) && QFileInfo::exists(address))
    return {true, QUrl::fromLocalFile(address)};
  const QString text = address.trimmed();
  if (text.isEmpty())
    return {};
  if (QDir::isAbsolutePath(text))
    return {true, QUrl::fromLocalFile(text)};
  static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  const QRegularExpressionMatch m = schemePrefix.match(text);
  if (m.hasMatch()) {
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
      return {};
    if (isNetworkScheme(url.scheme()) && url.host().isEmpty())
      return {};
    return {true, url};
  }
  const QUrl url = QUrl::fromUserInput(text);
  if (!url.isValid())
    return {};
  if (isNetworkScheme(url.scheme()) && url.host().isEmpty())
    return {};
  return {true, url};
}

bool isNetworkScheme(const QString& scheme) {
  const QString s = scheme.toLower();
  return s == u"http" || s == u"https" || s == u"ws" || s == u"wss" || s == u"ftp";
}

QString errorPageTitle(int code, bool offline) {
  if (code == -3) // the load was stopped or turned into a file download
    return {};
  if (offline)
    return QString::fromLatin1(kCannotFindServer);
  if (code <= -200 && code > -300) // the certificate's errors: refused by the user or by silent mode
    return QString::fromLatin1(kCertificateError);
  switch (code) {
  case -300: // ERR_INVALID_URL
    return QString::fromLatin1(kInvalidSyntax);
  case -7:   // ERR_TIMED_OUT
  case -20:  // ERR_BLOCKED_BY_CLIENT: only the off-line filter blocks
  case -102: // ERR_CONNECTION_REFUSED
  case -104: // ERR_CONNECTION_FAILED
  case -105: // ERR_NAME_NOT_RESOLVED
  case -106: // ERR_INTERNET_DISCONNECTED
  case -109: // ERR_ADDRESS_UNREACHABLE
  case -118: // ERR_CONNECTION_TIMED_OUT
  case -130: // ERR_PROXY_CONNECTION_FAILED
  case -137: // ERR_NAME_RESOLUTION_FAILED
  case -312: // ERR_UNSAFE_PORT: the engine will not try such a port; the server stays unreached
    return QString::fromLatin1(kCannotFindServer);
  default:
    if (code <= -800 && code > -900) // the resolver's own errors
      return QString::fromLatin1(kCannotFindServer);
    return {};
  }
}

namespace {

struct ErrorText {
  QString heading;
  QString body;
};

ErrorText errorText(const QString& title, bool offline) {
  if (title == QLatin1String(kInvalidSyntax))
    return {QStringLiteral("The page cannot be displayed"),
            QStringLiteral("The address is not valid. Check the address and try again.")};
  if (title == QLatin1String(kCertificateError))
    return {QStringLiteral("There is a problem with this website's security certificate"),
            QStringLiteral("The security certificate of this website was not accepted, so the page was not "
                           "opened. The certificate may not be trusted, may not belong to this address, or may "
                           "have expired: someone could be trying to read or change what you exchange with "
                           "this server. Check the address, and go on only to a website you trust.")};
  if (offline)
    return {QStringLiteral("The page cannot be displayed"),
            QStringLiteral("You are working off line: the page cannot be fetched from the network. "
                           "Go on line and try again.")};
  return {QStringLiteral("The page cannot be displayed"),
          QStringLiteral("The server cannot be found or does not answer. It might be experiencing "
                         "technical difficulties, or the address might be wrong. "
                         "Check your connection and the address, and try again.")};
}

const char* const kStyle =
    "body{font-family:sans-serif;font-size:10pt;margin:2em;color:#000;background:#fff}"
    "h1{font-size:14pt}p.address{font-family:monospace;word-break:break-all}";

} // namespace

QString errorPageHtml(const QString& title, const QString& address, bool offline) {
  const ErrorText t = errorText(title, offline);
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>%2</style></head>"
                        "<body><h1>%3</h1><p>%4</p><p class=\"address\">%5</p></body></html>")
      .arg(title.toHtmlEscaped(), QString::fromLatin1(kStyle), t.heading.toHtmlEscaped(), t.body.toHtmlEscaped(),
           address.toHtmlEscaped());
}

QString errorPageScript(const QString& title, const QString& address, bool offline) {
  const ErrorText t = errorText(title, offline);
  QJsonObject o;
  o[QStringLiteral("title")] = title;
  o[QStringLiteral("style")] = QString::fromLatin1(kStyle);
  o[QStringLiteral("body")] = QStringLiteral("<h1>%1</h1><p>%2</p><p class=\"address\">%3</p>")
                                  .arg(t.heading.toHtmlEscaped(), t.body.toHtmlEscaped(), address.toHtmlEscaped());
  const QString data = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  // The title is set first and its element kept, so the title changes once, straight to ours.
  return QStringLiteral(
             "(function(e){"
             "document.title=e.title;"
             "var h=document.head;"
             "if(h){for(var n=h.firstChild;n;){var x=n.nextSibling;if(n.nodeName!=='TITLE')h.removeChild(n);n=x;}"
             "var s=document.createElement('style');s.textContent=e.style;h.appendChild(s);}"
             "if(document.body){document.body.removeAttribute('style');document.body.className='';document.body.innerHTML=e.body;}"
             "return document.title;})(%1)")
      .arg(data);
}

namespace {
const QString kErrorLocationPrefix = QStringLiteral("res://tarvolo/");
} // namespace

QString errorPageLocation(const QString& title, const QString& address) {
  QString page = QStringLiteral("neterror.htm"); // the engine's own error pages
  if (title == QLatin1String(kCannotFindServer))
    page = QStringLiteral("cannotfind.htm");
  else if (title == QLatin1String(kInvalidSyntax))
    page = QStringLiteral("syntax.htm");
  else if (title == QLatin1String(kCertificateError))
    page = QStringLiteral("certerror.htm");
  return kErrorLocationPrefix + page + QLatin1Char('#') + address;
}

std::optional<QString> errorPageAddress(const QString& location) {
  const QString text = location.trimmed();
  if (!text.startsWith(kErrorLocationPrefix, Qt::CaseInsensitive))
    return std::nullopt;
  const qsizetype hash = text.indexOf(QLatin1Char('#'));
  if (hash < 0)
    return std::nullopt;
  return text.mid(hash + 1); // the failed address may hold a '#' of its own
}

ProgressPair progressPair(qint64 bytes, int percent, qint64 floor) {
  constexpr qint64 intMax = std::numeric_limits<int>::max();
  const int p = qBound(0, percent, 99);
  qint64 v = qBound<qint64>(0, qMax(bytes, floor), intMax - 1);
  qint64 max;
  if (p == 0) {
    max = qMax<qint64>(100, 100 * v + 1);
  } else {
    // For v >= p the range (100v/(p+1), 100v/p] holds a whole number, and its top is it.
    v = qMax<qint64>(v, p);
    max = 100 * v / p;
  }
  // Beyond the 32-bit range the pair keeps the real byte count and gives up exactness.
  max = qMin(max, intMax);
  return {static_cast<int>(v), static_cast<int>(max)};
}

QString suggestedFileName(const QString& title, const QString& suffix) {
  QString name;
  for (const QChar c : title) {
    if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c))
      name += QLatin1Char('_');
    else
      name += c;
  }
  name = name.trimmed();
  while (name.startsWith(QLatin1Char('.')))
    name.remove(0, 1);
  if (name.size() > 120)
    name.truncate(120);
  if (name.isEmpty())
    name = QStringLiteral("page");
  return name + suffix;
}

namespace {

// A media type or its subtype as the MIME files name them. Names come from web servers and
// become part of a file path: only these characters, never a dot first, so never "." or "..".
bool isTypePart(QStringView part) {
  if (part.isEmpty() || part.size() > 127)
    return false;
  for (qsizetype i = 0; i < part.size(); ++i) {
    const char16_t c = part[i].unicode();
    const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!alnum && (i == 0 || !QStringView(u"!#$&-^_.+").contains(QChar(c))))
      return false;
  }
  return true;
}

// The MIME directories, the user's first; the first that has a name decides it.
QStringList mimeDirectories() {
  QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  for (QString& dir : dirs)
    dir += QStringLiteral("/mime/");
  return dirs;
}

// The canonical name of an alias from the first `aliases` file that lists it; `name` if none.
QString resolveAlias(const QStringList& dirs, const QString& name) {
  const QByteArray key = name.toUtf8() + ' ';
  for (const QString& dir : dirs) {
    QFile file(dir + QStringLiteral("aliases"));
    if (!file.open(QIODevice::ReadOnly))
      continue;
    while (!file.atEnd()) {
      const QByteArray line = file.readLine();
      if (line.startsWith(key))
        return QString::fromUtf8(line.mid(key.size()).trimmed());
    }
  }
  return name;
}

// The comments of a type's own file, by language ("default" for the untranslated one); a later
// comment of a language replaces an earlier one. False when the file is not that type's: files
// are named in lower case, while a type's name may have capitals and is matched exactly.
bool readComments(QFile& file, const QString& type, QHash<QString, QString>& comments) {
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.attributes().value(QLatin1String("type")) != type)
    return false;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("comment")) {
      xml.skipCurrentElement();
      continue;
    }
    QString lang = xml.attributes().value(QLatin1String("xml:lang")).toString();
    if (lang.isEmpty())
      lang = QStringLiteral("default");
    comments.insert(lang, xml.readElementText(QXmlStreamReader::IncludeChildElements));
  }
  return true;
}

// The comment for the user's languages in turn ("C" reads as en_US, "de_CH" falls back to
// "de"), the untranslated one last; empty when none has text.
QString commentForLocale(const QHash<QString, QString>& comments) {
  const QLocale locale;
  QStringList languages{locale.name()};
  languages += locale.uiLanguages();
  languages += QStringLiteral("default");
  for (QString lang : std::as_const(languages)) {
    if (lang == QLatin1String("C"))
      lang = QStringLiteral("en_US");
    QString comment = comments.value(lang);
    if (!comment.isEmpty())
      return comment;
    const qsizetype cut = lang.indexOf(QLatin1Char('_'));
    if (cut != -1) {
      comment = comments.value(lang.left(cut));
      if (!comment.isEmpty())
        return comment;
    }
  }
  return {};
}

QString lookUpDescription(const QString& name) {
  const QStringList dirs = mimeDirectories();
  const QString type = resolveAlias(dirs, name);
  const qsizetype slash = type.indexOf(QLatin1Char('/'));
  if (slash < 0 || !isTypePart(QStringView(type).left(slash)) || !isTypePart(QStringView(type).mid(slash + 1)))
    return name;
  for (const QString& dir : dirs) {
    QFile file(dir + type.toLower() + QStringLiteral(".xml"));
    QHash<QString, QString> comments;
    if (!file.open(QIODevice::ReadOnly) || !readComments(file, type, comments))
      continue;
    const QString comment = commentForLocale(comments);
    return comment.isEmpty() ? type : comment;
  }
  return name;
}

} // namespace

// Read from the type's own small file: the whole MIME database is not worth loading for one
// line per page type.
QString mimeDescription(const QString& mimeType) {
  const QString name = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
  if (name.isEmpty())
    return {};
  // The same few types come back on every page; a server's made-up names must not grow this.
  static struct {
    QLocale locale;
    QHash<QString, QString> descriptions;
  } cache;
  if (cache.locale != QLocale()) {
    cache.locale = QLocale();
    cache.descriptions.clear();
  }
  if (const auto found = cache.descriptions.constFind(name); found != cache.descriptions.cend())
    return *found;
  const QString description = lookUpDescription(name);
  if (name.size() <= 255) {
    if (cache.descriptions.size() >= 64)
      cache.descriptions.clear();
    cache.descriptions.insert(name, description);
  }
  return description;
}

} // namespace platform::webbrowser
