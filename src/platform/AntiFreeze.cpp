/*
 * Ties the UDP client's class-wide pump to this object's lifetime.
 */
#include "platform/AntiFreeze.h"
#include "dns/IdUDPClient.h"

#include <QCoreApplication>

namespace platform {

TIdAntiFreeze::TIdAntiFreeze() {
  // AllEvents includes user input, so handlers can run while the network call is still waiting.
  TIdUDPClient::setPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); });
}

TIdAntiFreeze::~TIdAntiFreeze() { TIdUDPClient::setPump({}); }

} // namespace platform
