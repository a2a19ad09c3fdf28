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
  static void setBackend(Backend b);
private:
  double m_seconds = 0;
  bool m_open = false;
};

} // namespace platform
