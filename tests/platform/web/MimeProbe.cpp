// Prints, as JSON, the program's type description next to QMimeDatabase's for each name given,
// under each locale of --locales (the environment's own locale when none is given). Run in a
// child process so that the MIME directories can be set before anything reads them.
#include "platform/WebBrowserLogic.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QStringList locales{QString()};
  if (args.size() >= 2 && args.first() == QLatin1String("--locales")) {
    locales = args.at(1).split(QLatin1Char(','));
    args = args.mid(2);
  }
  const QMimeDatabase db;
  QJsonArray out;
  for (const QString& locale : std::as_const(locales)) {
    if (!locale.isEmpty())
      QLocale::setDefault(QLocale(locale));
    for (const QString& arg : std::as_const(args)) {
      // A name may carry characters a command line cannot: it comes percent-encoded.
      const QString typed = QString::fromUtf8(QByteArray::fromPercentEncoding(arg.toUtf8()));
      const QString name = typed.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
      const QMimeType type = db.mimeTypeForName(name);
      out.append(QJsonObject{{QStringLiteral("locale"), locale},
                             {QStringLiteral("name"), typed},
                             {QStringLiteral("ours"), platform::webbrowser::mimeDescription(typed)},
                             {QStringLiteral("qt"), type.isValid() ? type.comment() : name}});
    }
  }
  const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
  std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
  return 0;
}
