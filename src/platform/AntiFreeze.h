#pragma once
// Keeps window messages flowing while a network call blocks the user-interface thread:
// installs a pump into the UDP client that the client calls between its wait slices.
namespace platform {
class TIdAntiFreeze {
public:
  TIdAntiFreeze();
  ~TIdAntiFreeze();
  TIdAntiFreeze(const TIdAntiFreeze&) = delete;
  TIdAntiFreeze& operator=(const TIdAntiFreeze&) = delete;
};
}
