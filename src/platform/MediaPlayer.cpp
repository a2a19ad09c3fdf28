// Synchronous wave playback through Qt Multimedia's default audio output.
#include "platform/MediaPlayer.h"
#include "platform/sound/WaveOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QtEndian>

namespace platform {

namespace {

// Play() reads this at each call, so a change takes effect at the next sound, even for a file
// already open.
TMediaPlayer::Backend g_backend = nullptr;

[[noreturn]] void fail(const QString& text) { throw EMCIDeviceError(text.toStdString()); }

QString shown(const QString& file) { return QDir::toNativeSeparators(file); }

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

// The audio stack (Qt Multimedia, the sound server's client, codecs) is mapped only when a
// sound is played: it lives in a module of its own, beside the program or where it was built.
TarvoloPlayWave playbackModule(QString& why) {
  // The search runs once per process. Its outcome, a failure included, is kept in these statics
  // and given to every later call.
  static TarvoloPlayWave entry = nullptr;
  static QString failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    QStringList places;
    if (QCoreApplication::instance())
      places << QCoreApplication::applicationDirPath() + QStringLiteral("/" TARVOLO_SOUND_MODULE_NAME);
    places << QStringLiteral(TARVOLO_SOUND_MODULE_PATH);
    for (const QString& place : std::as_const(places)) {
      // A place that does not exist leaves no failure text, so the "was not found" message below
      // appears only when no place gave an error of its own.
      if (!QFileInfo::exists(place))
        continue;
      // QLibrary does not unload the module when this local object is destroyed, so the kept entry
      // pointer stays valid.
      QLibrary module(place);
      entry = reinterpret_cast<TarvoloPlayWave>(module.resolve("tarvolo_play_wave"));
      if (entry)
        break;
      failure = module.errorString();
    }
    if (!entry && failure.isEmpty())
      failure = QStringLiteral("the playback module %1 was not found").arg(QStringLiteral(TARVOLO_SOUND_MODULE_NAME));
  }
  // The text can be non-empty even on success, when the first place failed and the second worked.
  // Callers must test the returned pointer, not `why`.
  why = failure;
  return entry;
}

void playOnDefaultOutput(const QString& file, double seconds) {
  // The header is read anew because the module needs its fields. A file removed since Open()
  // therefore raises here, before the module is looked for.
  const TMediaPlayer::WaveInfo w = TMediaPlayer::readWaveHeader(file);
  if (!QCoreApplication::instance())
    fail(QStringLiteral("Cannot play \"%1\": the sound device is not available.").arg(shown(file)));
  QString why;
  const TarvoloPlayWave play = playbackModule(why);
  if (!play)
    fail(QStringLiteral("Cannot play \"%1\": the sound device is not available (%2).").arg(shown(file), why));
  QString error;
  if (!play(file, w, seconds, error))
    fail(error);
}

} // namespace

TMediaPlayer::WaveInfo TMediaPlayer::readWaveHeader(const QString& file) {
  // fail() throws, so this never returns to its caller, and the code after each check may rely on
  // what was checked.
  auto notWave = [&](const char* why) {
    fail(QStringLiteral("Cannot play \"%1\": it is not a wave file (%2).")
             .arg(shown(file), QLatin1String(why)));
  };
  QFileInfo info(file);
  if (file.isEmpty() || !info.exists() || info.isDir())
    fail(QStringLiteral("Cannot play \"%1\": the file was not found.").arg(shown(file)));
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    fail(QStringLiteral("Cannot play \"%1\": the file cannot be opened.").arg(shown(file)));
  const qint64 fileSize = f.size();
  const QByteArray riff = f.read(12);
  if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
    notWave("no RIFF/WAVE header");

  WaveInfo w;
  bool haveFormat = false;
  bool haveData = false;
  qint64 pos = 12;
  // Walks the chunks in whatever order they come and stops once both are known. Each turn needs a
  // whole 8-byte chunk head.
  while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
    if (!f.seek(pos))
      break;
    const QByteArray head = f.read(8);
    if (head.size() < 8)
      break;
    const QByteArray id = head.left(4);
    // Held in 64 bits, an unsigned 32-bit size cannot turn negative, so `pos` moves forward on
    // every turn and the loop ends.
    const qint64 size = le32(head.constData() + 4);
    const qint64 body = pos + 8;
    if (id == "fmt ") {
      if (size < 16)
        notWave("format chunk too short");
      const QByteArray fmt = f.read(qMin<qint64>(size, 40));
      if (fmt.size() < 16)
        notWave("format chunk cut short");
      w.formatTag = le16(fmt.constData());
      w.channels = le16(fmt.constData() + 2);
      w.sampleRate = int(le32(fmt.constData() + 4));
      w.blockAlign = le16(fmt.constData() + 12);
      w.bitsPerSample = le16(fmt.constData() + 14);
      if (w.formatTag == 0xFFFE) {
        if (fmt.size() < 26)
          notWave("extensible format chunk too short");
        w.formatTag = le16(fmt.constData() + 24); // first bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (id == "data") {
      w.dataOffset = body;
      // With 1000 bytes in the file, a body at 44 and a stated size of 4000, this gives 956. The
      // loop condition keeps `body` within the file, so the result is not negative.
      w.dataSize = qMin(size, fileSize - body); // a cut file plays what it holds
      haveData = true;
    }
    // Chunks start at even distances: an odd size is followed by a pad byte. A 17-byte chunk at 12
    // has its body at 20, and the next chunk starts at 20 + 17 + 1 = 38.
    pos = body + size + (size & 1);
  }
  if (!haveFormat)
    notWave("no format chunk");
  if (!haveData)
    notWave("no data chunk");
  const bool pcm = w.formatTag == 1 &&
                   (w.bitsPerSample == 8 || w.bitsPerSample == 16 || w.bitsPerSample == 24 ||
                    w.bitsPerSample == 32);
  const bool flt = w.formatTag == 3 && w.bitsPerSample == 32;
  if (!pcm && !flt)
    notWave("a sample format other than PCM or float");
  // 16-bit stereo must have a block of 2 * (16 / 8) = 4 bytes. A rate too large for int has become
  // negative and is refused here too.
  if (w.channels < 1 || w.channels > 32 || w.sampleRate < 1 || w.sampleRate > 768000 ||
      w.blockAlign != w.channels * (w.bitsPerSample / 8))
    notWave("inconsistent format chunk");
  return w;
}

void TMediaPlayer::setBackend(Backend b) { g_backend = b; }

void TMediaPlayer::Open() {
  // Cleared first, so when the header check raises, Play() refuses and Length() is 0 instead of
  // describing the previous file.
  m_open = false;
  m_seconds = 0;
  const WaveInfo w = readWaveHeader(FileName);
  m_seconds = w.seconds();
  // Play() uses this copy, so changing FileName has no effect until the next Open().
  m_openFile = FileName;
  m_open = true;
}

void TMediaPlayer::Play() {
  if (!m_open)
    fail(QStringLiteral("The sound device is not open."));
  // Playback is always synchronous: the program waits for every sound it plays.
  if (g_backend)
    g_backend(m_openFile, m_seconds);
  else
    playOnDefaultOutput(m_openFile, m_seconds);
}

} // namespace platform
