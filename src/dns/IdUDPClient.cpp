/*
 * Runs one datagram exchange at a time: Send resolves the server and sends from an unused socket,
 * and ReceiveString waits on that socket for the answer. ReceiveString needs a Send before it, and
 * each wait uses up the socket, so the two calls alternate. Sockets move through three slots: the
 * spare becomes the current one in Send, the current one is retired when the wait ends, and the
 * next wait closes the retired one. The wait is cut into slices so that a pump, shared by all
 * clients under a mutex, can run between them.
 */
#include "dns/IdUDPClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace {

std::mutex pumpMutex;
TIdUDPClient::Pump installedPump;

void runPump()
{
    // The pump is copied under the lock and called after it is released, so a slow pump blocks no
    // other thread and a pump may itself call setPump without a deadlock.
    TIdUDPClient::Pump pump;
    {
        std::lock_guard<std::mutex> lock(pumpMutex);
        pump = installedPump;
    }
    if (pump)
        pump();
}

[[noreturn]] void raiseErrno(const std::string& what)
{
    // errno is saved first because building the message can change it.
    const int code = errno;
    throw EIdSocketError("Socket Error # " + std::to_string(code) + " " + what + ": " +
                             std::strerror(code),
                         code);
}

// Fills addr with Host:Port; numeric addresses skip the resolver library.
void resolveHost(const std::string& host, uint16_t port, sockaddr_storage& addr, socklen_t& len)
{
    if (host.empty())
        throw EIdSocketError("Socket Error # 0 No host to send to", 0);
    // inet_pton fills in only the address bytes, so the zeroing gives every other field, such as
    // the IPv6 flow label and scope, a defined value.
    std::memset(&addr, 0, sizeof addr);
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        len = sizeof(sockaddr_in);
        return;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        len = sizeof(sockaddr_in6);
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found)
        throw EIdSocketError("Socket Error # " + std::to_string(rc) + " Host not found: " + host +
                                 " (" + gai_strerror(rc) + ")",
                             rc);
    // Servers are mostly given as IPv4; prefer such an address when the name has one.
    const addrinfo* pick = found;
    for (const addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            pick = a;
            break;
        }
    std::memcpy(&addr, pick->ai_addr, pick->ai_addrlen);
    len = static_cast<socklen_t>(pick->ai_addrlen);
    // The chosen address was copied above, so the list can be freed. No service was passed to
    // getaddrinfo, so the port is still to be filled in.
    freeaddrinfo(found);
    if (addr.ss_family == AF_INET)
        v4->sin_port = htons(port);
    else
        v6->sin6_port = htons(port);
}

// Ports and addresses are compared as stored, both sides in network byte order. A family other
// than IPv4 or IPv6 matches nothing.
bool samePeer(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

// Either output may be null when the caller does not want it. An unknown family gives an empty
// address and port 0.
void describePeer(const sockaddr_storage& a, std::string* ip, uint16_t* port)
{
    char text[INET6_ADDRSTRLEN] = {};
    uint16_t p = 0;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &x.sin_addr, text, sizeof text);
        p = ntohs(x.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &x.sin6_addr, text, sizeof text);
        p = ntohs(x.sin6_port);
    }
    if (ip)
        *ip = text;
    if (port)
        *port = p;
}

} // namespace

void TIdUDPClient::setPump(Pump pump)
{
    std::lock_guard<std::mutex> lock(pumpMutex);
    installedPump = std::move(pump);
}

TIdUDPClient::TIdUDPClient() = default;

TIdUDPClient::~TIdUDPClient()
{
    Close();
}

void TIdUDPClient::Close()
{
    // Each slot is set back to -1 after closing, so a second Close, or the destructor after a
    // Close, does nothing.
    for (int* fd : {&fd_, &spareFd_, &retiredFd_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void TIdUDPClient::PrepareNextExchange()
{
    if (retiredFd_ >= 0) {
        ::close(retiredFd_);
        retiredFd_ = -1;
    }
    // One spare is enough, and before the first Send there is no peer whose family could be
    // copied.
    if (spareFd_ >= 0 || peer_.ss_family == 0)
        return;
    const int family = peer_.ss_family;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return; // the next Send opens one itself
    // The all-zero address with port 0 lets the system choose the local interface and a free port.
    sockaddr_storage any{};
    any.ss_family = static_cast<sa_family_t>(family);
    const socklen_t len = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), len) != 0) {
        ::close(fd);
        return;
    }
    spareFd_ = fd;
    spareFamily_ = family;
}

void TIdUDPClient::Send(const std::string& data)
{
    // A socket kept from an earlier exchange could still receive that exchange's late reply:
    // each exchange gets one that was never used.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Stored per exchange, so that ReceiveString uses the value that was current when the query
    // went out.
    exchangeTimeout_ = ReceiveTimeout;
    resolveHost(Host, Port, peer_, peerLen_);
    // A spare of the other family cannot reach this peer. It stays in its slot for a later Send,
    // and a new socket is opened here.
    if (spareFd_ >= 0 && spareFamily_ == peer_.ss_family) {
        fd_ = spareFd_;
        spareFd_ = -1;
    } else {
        fd_ = ::socket(peer_.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            raiseErrno("socket");
    }
    ssize_t sent;
    do
        sent = ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
                        peerLen_);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // close can overwrite errno, so the code from sendto is put back before raiseErrno reads
        // it.
        const int saved = errno;
        ::close(fd_);
        fd_ = -1;
        errno = saved;
        raiseErrno("sendto");
    }
}

std::string TIdUDPClient::ReceiveString(int timeoutMs, std::string* peerIp, uint16_t* peerPort)
{
    if (fd_ < 0)
        throw EIdSocketError("Socket Error # 0 Nothing was sent to wait a reply for", 0);
    // However the wait ends, this socket is done with.
    struct Retire {
        // The destructor runs on a reply, a time-out and an exception alike. With fd_ at -1
        // afterwards, a second ReceiveString without a new Send raises an error.
        TIdUDPClient* self;
        ~Retire()
        {
            if (self->retiredFd_ >= 0)
                ::close(self->retiredFd_);
            self->retiredFd_ = self->fd_;
            self->fd_ = -1;
        }
    } retire{this};
    PrepareNextExchange();

    using Clock = std::chrono::steady_clock;
    // Only -1 selects the stored value. Any other negative number, or a negative stored value,
    // means no limit.
    const int timeout = timeoutMs == IdTimeoutDefault ? exchangeTimeout_ : timeoutMs;
    const bool unlimited = timeout < 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(unlimited ? 0 : timeout);
    Clock::time_point nextPump = start + std::chrono::milliseconds(PumpSliceMs);
    // The buffer has at least one byte even when BufferSize is 0 or negative, and it is kept
    // between calls.
    buffer_.resize(static_cast<size_t>(BufferSize > 0 ? BufferSize : 1));

    for (;;) {
        Clock::time_point now = Clock::now();
        const Clock::time_point until = unlimited ? nextPump : std::min(deadline, nextPump);
        // Rounding up keeps poll from waking just before the end and spinning: 0.3 ms left becomes
        // 1 ms, not 0. With a time-out of 4000 the first wait is 250 ms, the pump slice.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno != EINTR)
            raiseErrno("poll");
        if (ready > 0) {
            // One wake-up may stand for several datagrams, so the queue is read until it is empty
            // or the peer's datagram turns up. MSG_DONTWAIT keeps recvfrom from blocking if poll
            // reported data that is gone by now.
            for (;;) {
                sockaddr_storage from{};
                socklen_t fromLen = sizeof from;
                const ssize_t n = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &fromLen);
                if (n < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                        break;
                    // An ICMP error of an earlier datagram is no reply; keep waiting.
                    if (errno == ECONNREFUSED)
                        continue;
                    raiseErrno("recvfrom");
                }
                if (!samePeer(from, peer_))
                    continue;
                // An empty result already means time-out, so an empty datagram has to be reported
                // as an error.
                if (n == 0)
                    throw EIdSocketError("Socket Error # 0 Empty datagram received", 0);
                describePeer(from, peerIp, peerPort);
                return std::string(buffer_.data(), static_cast<size_t>(n));
            }
        }
        now = Clock::now();
        if (!unlimited && now >= deadline)
            return std::string();
        if (now >= nextPump) {
            runPump();
            // Counted from the end of the pump call, so a slow pump is not called again at once.
            nextPump = Clock::now() + std::chrono::milliseconds(PumpSliceMs);
        }
    }
}
