// Wave playback through Qt Multimedia's default audio output. Built as a module of its own
// and loaded on the first sound, so a run that plays none never maps the audio stack.
#include "platform/sound/WaveOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

namespace {

using platform::TMediaPlayer;

// How long past the sound's own length playback may take before it is given up.
constexpr int kMarginMs = 2000;

struct Failure {
  QString text;
};

[[noreturn]] void fail(const QString& text) { throw Failure{text}; }

QString shown(const QString& file) { return QDir::toNativeSeparators(file); }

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

void playOnDefaultOutput(const QString& file, const TMediaPlayer::WaveInfo& w, double seconds) {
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

extern "C" bool tarvolo_play_wave(const QString& file, const platform::TMediaPlayer::WaveInfo& wave, double seconds,
                                  QString& error) {
  // Nothing is thrown across the module's edge.
  try {
    playOnDefaultOutput(file, wave, seconds);
    return true;
  } catch (const Failure& f) {
    error = f.text;
  } catch (const std::exception& e) {
    error = QStringLiteral("Cannot play \"%1\": %2").arg(shown(file), QString::fromLocal8Bit(e.what()));
  }
  return false;
}
