#pragma once
// The IP watcher: on line means an interface that is up, running and not loopback holds an
// IPv4 address outside 127.0.0.0/8; that address is the current local address.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace platform {

class TIdIPWatch : public QObject {
  Q_OBJECT
public:
  explicit TIdIPWatch(QObject* parent = nullptr);
  bool Active() const { return m_active; }
  void setActive(bool on);              // once active, checks every 500 ms
  void ForceCheck();                    // check now, on this thread
  bool IsOnline() const { return m_online; }
  QString CurrentIP() const { return m_currentIP; }
  // The local address looked up at the moment of the call (the last known one when the
  // look-up fails).
  QString LocalIP() const;
  // The probe that finds the local address (empty when off line; it throws when it cannot
  // look); tests inject one.
  using Probe = std::function<QString()>;
  static void setProbe(Probe probe);    // empty restores the system probe
  static QString systemProbe();
private:
  void check();
  bool m_active = false;
  bool m_online = false;
  QString m_currentIP;
  QTimer m_timer;
};

} // namespace platform
