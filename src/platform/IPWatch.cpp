// The IP watcher: a look at the interfaces on the user-interface thread, every 500 ms once
// active and whenever asked.
#include "platform/IPWatch.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <stdexcept>

namespace platform {

namespace {
// One probe shared by every watcher; while it is empty, runProbe falls back to systemProbe.
TIdIPWatch::Probe& probeFn() {
  static TIdIPWatch::Probe fn;
  return fn;
}
QString runProbe() { return probeFn() ? probeFn()() : TIdIPWatch::systemProbe(); }
} // namespace

TIdIPWatch::TIdIPWatch(QObject* parent) : QObject(parent) {
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, &TIdIPWatch::check);
}

void TIdIPWatch::setActive(bool on) {
  if (on == m_active)
    return;
  m_active = on;
  // The first look comes 500 ms after the start, so IsOnline keeps its old value until then unless
  // ForceCheck runs.
  if (on)
    m_timer.start();
  else
    m_timer.stop();
}

void TIdIPWatch::ForceCheck() { check(); }

void TIdIPWatch::check() {
  try {
    // Probed into a local first, so a throw leaves the address and the online flag a matching
    // pair.
    const QString ip = runProbe();
    m_currentIP = ip;
    m_online = !ip.isEmpty();
  } catch (...) {
    // A failed look keeps what the last one found.
  }
}

// A fresh result is returned but not stored.
QString TIdIPWatch::LocalIP() const {
  try {
    return runProbe();
  } catch (...) {
    return m_currentIP;
  }
}

void TIdIPWatch::setProbe(Probe probe) { probeFn() = std::move(probe); }

QString TIdIPWatch::systemProbe() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    throw std::runtime_error("Cannot list the network interfaces");
  QString found;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
      continue;
    const unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
      continue;
    const in_addr addr = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(addr.s_addr) >> 24) == 127)
      continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &addr, text, sizeof text)) {
      found = QString::fromLatin1(text);
      // The first match wins; break, unlike a return here, still reaches freeifaddrs.
      break;
    }
  }
  ::freeifaddrs(list);
  return found;
}

} // namespace platform
