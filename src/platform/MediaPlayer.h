#pragma once
// Synchronous wave playback: Play() returns when the sound has ended (at most its duration
// plus a margin) and raises when the file cannot be opened or played.
#include <QString>
#include <stdexcept>

namespace platform {

class EMCIDeviceError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TMediaPlayer {
public:
  QString FileName;
  bool Wait = false;
  void Open();   // reads and checks the wave header; raises EMCIDeviceError
  void Play();   // plays; with Wait, returns only when done; raises EMCIDeviceError
  // Tests replace playback (the machine may have no audio device).
  using Backend = void (*)(const QString& file, double seconds);
  // Null restores playback through the default audio output.
  static void setBackend(Backend b);
  // Seconds of sound in the open file (0 before Open).
  double Length() const { return m_seconds; }

  // The facts of a wave header that playback needs.
  struct WaveInfo {
    int formatTag = 0;     // 1 PCM, 3 IEEE float (extensible files give their sub-format)
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    qint64 dataOffset = 0;
    qint64 dataSize = 0;
    double seconds() const {
      return sampleRate > 0 && blockAlign > 0 ? double(dataSize) / (double(sampleRate) * blockAlign) : 0;
    }
  };
  // Reads and checks the RIFF/WAVE header with its "fmt " and "data" chunks; raises
  // EMCIDeviceError when the file is missing or is not a wave that can be played.
  static WaveInfo readWaveHeader(const QString& file);
private:
  double m_seconds = 0;
  bool m_open = false;
  QString m_openFile;
};

} // namespace platform
