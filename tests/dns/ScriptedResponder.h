// A UDP responder on 127.0.0.1 run by a thread of the test: each datagram it receives is handed
// to a script that decides what goes back, from which port and when.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedResponder {
public:
    struct Datagram {
        std::string bytes;
        sockaddr_in from{};
        uint16_t fromPort() const { return ntohs(from.sin_port); }
    };
    // Runs on the responder's thread, once per datagram, in order of arrival.
    using Script = std::function<void(ScriptedResponder&, const Datagram&)>;

    explicit ScriptedResponder(Script script);
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    uint16_t port() const { return port_; }
    // Datagrams received so far.
    int received() const { return received_.load(); }
    std::vector<Datagram> datagrams() const;
    // Waits up to timeoutMs until at least n datagrams have arrived.
    bool waitForReceived(int n, int timeoutMs) const;

    // For scripts: send from the server's own port, or from a second socket on another port.
    void sendTo(const sockaddr_in& to, const std::string& bytes);
    void sendFromOtherPort(const sockaddr_in& to, const std::string& bytes);
    // From 127.0.0.2 on the server's own port number.
    void sendFromOtherAddress(const sockaddr_in& to, const std::string& bytes);

private:
    void run();

    Script script_;
    int fd_ = -1;
    int otherFd_ = -1;
    int otherAddressFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> received_{0};
    mutable std::mutex mutex_;
    std::vector<Datagram> datagrams_;
    std::thread thread_;
};

// A reply to a query of one question: the query's Id and question, RCODE, then the answers,
// each an A record for the question's name (a pointer to it) with the given address.
std::string replyTo(const std::string& query, const std::vector<std::string>& addresses,
                    unsigned rcode = 0);
