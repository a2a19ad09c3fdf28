// A UDP client for one request/reply exchange at a time, on POSIX datagram sockets.
#pragma once

#include "dns/IdException.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <sys/socket.h>

// Time-out values for ReceiveString: take ReceiveTimeout, or wait without limit.
constexpr int IdTimeoutDefault = -1;
constexpr int IdTimeoutInfinite = -2;

class TIdUDPClient {
public:
    // Called between the wait's slices so the user interface keeps running during a wait.
    using Pump = std::function<void()>;
    static void setPump(Pump pump);
    // Longest wait between two calls of the pump, in milliseconds.
    static constexpr int PumpSliceMs = 250;

    TIdUDPClient();
    virtual ~TIdUDPClient();
    TIdUDPClient(const TIdUDPClient&) = delete;
    TIdUDPClient& operator=(const TIdUDPClient&) = delete;

    // Server: a dotted address (or an IPv6 literal) or a host name, looked up at each Send.
    std::string Host;
    uint16_t Port = 0;
    // Milliseconds; negative waits without limit.
    int ReceiveTimeout = IdTimeoutInfinite;
    // Largest datagram received; longer ones are cut to it.
    int BufferSize = 8192;
    bool Active = false;
    bool BroadcastEnabled = false;

    // Starts an exchange: a socket never used before (so a fresh local port), one datagram to
    // Host:Port. Host, Port and ReceiveTimeout are taken now; later changes apply to the next
    // exchange.
    void Send(const std::string& data);

    // Waits for the reply of the exchange Send started. Only a datagram from the address and
    // port it was sent to is taken; others are dropped and the wait goes on to the same end.
    // Returns the datagram's bytes, or an empty text when the time-out passed first. An empty
    // datagram and socket errors raise EIdSocketError. The exchange's socket is never read
    // again; it is closed during the next exchange's wait, or by Close.
    // timeoutMs: IdTimeoutDefault takes ReceiveTimeout as it was at Send.
    std::string ReceiveString(int timeoutMs = IdTimeoutDefault, std::string* peerIp = nullptr,
                              uint16_t* peerPort = nullptr);

    // Closes every socket of the client.
    void Close();

private:
    // Opening, binding and closing sockets are slow system calls: they are done while the
    // server works on the query, not before the datagram goes out or after the reply came.
    void PrepareNextExchange();

    int fd_ = -1;        // the exchange under way
    int spareFd_ = -1;   // opened and bound for the next exchange, never used yet
    int spareFamily_ = 0;
    int retiredFd_ = -1; // the last exchange's, to be closed
    sockaddr_storage peer_{};
    socklen_t peerLen_ = 0;
    int exchangeTimeout_ = IdTimeoutInfinite;
    std::vector<char> buffer_;
};
