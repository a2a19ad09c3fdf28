// Synchronous wave playback through Qt Multimedia's default audio output.
#include "platform/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

namespace platform {

namespace {

TMediaPlayer::Backend g_backend = nullptr;

// How long past the sound's own length playback may take before it is given up.
constexpr int kMarginMs = 2000;

[[noreturn]] void fail(const QString& text) { throw EMCIDeviceError(text.toStdString()); }

QString shown(const QString& file) { return QDir::toNativeSeparators(file); }

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }

// 24-bit samples widened to 32 bits, which every audio output takes.
QByteArray widen24(const QByteArray& in) {
  const qsizetype frames = in.size() / 3;
  QByteArray out(frames * 4, Qt::Uninitialized);
  const char* s = in.constData();
  char* d = out.data();
  for (qsizetype i = 0; i < frames; ++i) {
    d[4 * i] = 0;
    d[4 * i + 1] = s[3 * i];
    d[4 * i + 2] = s[3 * i + 1];
    d[4 * i + 3] = s[3 * i + 2];
  }
  return out;
}

void playOnDefaultOutput(const QString& file, double seconds) {
  const TMediaPlayer::WaveInfo w = TMediaPlayer::readWaveHeader(file);
  if (!QCoreApplication::instance())
    fail(QStringLiteral("Cannot play \"%1\": the sound device is not available.").arg(shown(file)));
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull())
    fail(QStringLiteral("Cannot play \"%1\": there is no sound output device.").arg(shown(file)));

  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(w.dataOffset))
    fail(QStringLiteral("Cannot play \"%1\": the file cannot be read.").arg(shown(file)));
  QByteArray pcm = f.read(w.dataSize);
  f.close();

  QAudioFormat format;
  format.setSampleRate(w.sampleRate);
  format.setChannelCount(w.channels);
  if (w.formatTag == 3)
    format.setSampleFormat(QAudioFormat::Float);
  else if (w.bitsPerSample == 8)
    format.setSampleFormat(QAudioFormat::UInt8);
  else if (w.bitsPerSample == 16)
    format.setSampleFormat(QAudioFormat::Int16);
  else
    format.setSampleFormat(QAudioFormat::Int32);
  if (w.formatTag != 3 && w.bitsPerSample == 24)
    pcm = widen24(pcm);
  if (!device.isFormatSupported(format))
    fail(QStringLiteral("Cannot play \"%1\": the sound device does not take its format.").arg(shown(file)));

  QBuffer buffer(&pcm);
  buffer.open(QIODevice::ReadOnly);
  QAudioSink sink(device, format);
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&](QAudio::State s) {
    if (s == QAudio::IdleState || s == QAudio::StoppedState)
      loop.quit();
  });
  sink.start(&buffer);
  if (sink.error() == QAudio::OpenError || sink.error() == QAudio::FatalError)
    fail(QStringLiteral("Cannot play \"%1\": the sound device cannot be opened.").arg(shown(file)));
  if (sink.state() == QAudio::ActiveState) {
    deadline.start(int(seconds * 1000) + kMarginMs);
    // Window input waits until the sound has ended, as a blocking play made it wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  const QAudio::Error err = sink.error();
  sink.stop();
  if (err == QAudio::OpenError || err == QAudio::IOError || err == QAudio::FatalError)
    fail(QStringLiteral("Cannot play \"%1\": the sound device failed.").arg(shown(file)));
}

} // namespace

TMediaPlayer::WaveInfo TMediaPlayer::readWaveHeader(const QString& file) {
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
  while (pos + 8 <= fileSize && !(haveFormat && haveData)) {
    if (!f.seek(pos))
      break;
    const QByteArray head = f.read(8);
    if (head.size() < 8)
      break;
    const QByteArray id = head.left(4);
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
      w.dataSize = qMin(size, fileSize - body); // a cut file plays what it holds
      haveData = true;
    }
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
  if (w.channels < 1 || w.channels > 32 || w.sampleRate < 1 || w.sampleRate > 768000 ||
      w.blockAlign != w.channels * (w.bitsPerSample / 8))
    notWave("inconsistent format chunk");
  return w;
}

void TMediaPlayer::setBackend(Backend b) { g_backend = b; }

void TMediaPlayer::Open() {
  m_open = false;
  m_seconds = 0;
  const WaveInfo w = readWaveHeader(FileName);
  m_seconds = w.seconds();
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
