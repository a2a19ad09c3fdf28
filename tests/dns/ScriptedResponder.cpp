/*
 * Answers UDP queries from a thread of its own: run waits on the main socket and an eventfd,
 * stores and counts each datagram, then calls the script, which can reply through one of three
 * sockets. The constructor opens the sockets and the eventfd before it starts the thread; the
 * destructor wakes run, joins it and only then closes them. datagrams_ is shared under mutex_, and
 * received_ is atomic. replyTo builds a ready answer for scripts.
 */
#include "dns/ScriptedResponder.h"
#include "dns/DnsWire.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

// A wanted port of 0 lets the kernel choose, and getsockname reads back its choice. The address is
// in host byte order.
int boundLoopbackSocket(uint16_t* port, uint32_t address = INADDR_LOOPBACK, uint16_t wanted = 0)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("responder: socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(wanted);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("responder: bind failed");
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (port)
        *port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

ScriptedResponder::ScriptedResponder(Script script) : script_(std::move(script))
{
    fd_ = boundLoopbackSocket(&port_);
    otherFd_ = boundLoopbackSocket(nullptr);
    otherAddressFd_ = boundLoopbackSocket(nullptr, INADDR_LOOPBACK + 1, port_);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
}

ScriptedResponder::~ScriptedResponder()
{
    // Makes wakeFd_ readable, so poll returns even when no datagram comes.
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
    ::close(fd_);
    ::close(otherFd_);
    ::close(otherAddressFd_);
    ::close(wakeFd_);
}

std::vector<ScriptedResponder::Datagram> ScriptedResponder::datagrams() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return datagrams_;
}

bool ScriptedResponder::waitForReceived(int n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received() < n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ScriptedResponder::sendTo(const sockaddr_in& to, const std::string& bytes)
{
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void ScriptedResponder::sendFromOtherAddress(const sockaddr_in& to, const std::string& bytes)
{
    ::sendto(otherAddressFd_, bytes.data(), bytes.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void ScriptedResponder::sendFromOtherPort(const sockaddr_in& to, const std::string& bytes)
{
    ::sendto(otherFd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

void ScriptedResponder::run()
{
    // Larger than the largest UDP payload, so recvfrom cuts nothing.
    std::string buffer(65536, '\0');
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before the socket, so datagrams still queued at shutdown are dropped.
        if (fds[1].revents)
            return;
        Datagram d;
        socklen_t len = sizeof d.from;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&d.from), &len);
        if (n < 0)
            continue;
        d.bytes.assign(buffer.data(), static_cast<size_t>(n));
        {
            // The lock ends before the script runs, so a script may call datagrams. The count
            // rises after the push: once waitForReceived(n) is true, datagrams returns at least n
            // entries.
            std::lock_guard<std::mutex> lock(mutex_);
            datagrams_.push_back(d);
        }
        ++received_;
        if (script_)
            script_(*this, d);
    }
}

std::string replyTo(const std::string& query, const std::vector<std::string>& addresses,
                    unsigned rcode)
{
    Wire w;
    // The casts keep bytes of 0x80 and more from becoming negative. A query too short to hold an
    // Id gets 0.
    const unsigned id = query.size() >= 2
                            ? (static_cast<unsigned char>(query[0]) << 8 |
                               static_cast<unsigned char>(query[1]))
                            : 0;
    w.header(id, 0x8180 | rcode, 1, static_cast<unsigned>(addresses.size()), 0, 0);
    w.raw(query.size() > 12 ? std::string_view(query).substr(12) : std::string_view());
    for (const std::string& address : addresses) {
        in_addr a{};
        inet_pton(AF_INET, address.c_str(), &a);
        // Offset 12 is the question's name, right after the header; 1, 1 and 60 are type A, class
        // IN and the TTL.
        w.ptr(12).rr(1, 1, 60, std::string_view(reinterpret_cast<const char*>(&a), 4));
    }
    return w;
}
