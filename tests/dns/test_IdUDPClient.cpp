// The UDP client on its own: one exchange per socket, replies only from the server.
#include "dns/IdUDPClient.h"
#include "dns/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A new client names no server and has a negative timeout, so the tests that talk to a responder
// set Host and Port first.
TEST(UdpClient, Defaults)
{
    TIdUDPClient client;
    EXPECT_EQ(client.Host, "");
    EXPECT_EQ(client.Port, 0);
    EXPECT_EQ(client.BufferSize, 8192);
    EXPECT_LT(client.ReceiveTimeout, 0); // no limit
}

TEST(UdpClient, ReturnsTheServersDatagramAndItsSender)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        // The stray reply has to go out first: sent second, it would arrive after ReceiveString
        // had already returned, and the filtering by sender would go untested.
        s.sendFromOtherPort(d.from, "not this");
        s.sendTo(d.from, "echo:" + d.bytes);
    });
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    // Three seconds turn a lost reply into a failed test; the default would wait without end.
    client.ReceiveTimeout = 3000;
    // The explicit length keeps the NUL inside the text. The reply is then 5 bytes of "echo:" plus
    // these 6, which gives the 11 below.
    client.Send(std::string("ping\0!", 6));
    std::string ip;
    uint16_t port = 0;
    EXPECT_EQ(client.ReceiveString(IdTimeoutDefault, &ip, &port), std::string("echo:ping\0!", 11));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, server.port());
}

TEST(UdpClient, LongDatagramsAreCutToBufferSize)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendTo(d.from, std::string(300, 'x'));
    });
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.ReceiveTimeout = 3000;
    client.BufferSize = 100;
    client.Send("q");
    EXPECT_EQ(client.ReceiveString(), std::string(100, 'x'));
}

// UDP allows a datagram of no bytes, so this one does arrive. The client reports it as an error,
// not as an empty string.
TEST(UdpClient, EmptyDatagramFromTheServerRaises)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendTo(d.from, std::string());
    });
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.ReceiveTimeout = 3000;
    client.Send("q");
    EXPECT_THROW(client.ReceiveString(), EIdSocketError);
}

// The timeout is still unlimited here, so the error must come from the missing exchange; a real
// wait would hang the test.
TEST(UdpClient, WaitingWithoutASendRaises)
{
    TIdUDPClient client;
    EXPECT_THROW(client.ReceiveString(), EIdSocketError);
}

TEST(UdpClient, EachExchangeUsesItsOwnSocket)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendTo(d.from, d.bytes);
    });
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.ReceiveTimeout = 3000;
    for (const char* text : {"one", "two"}) {
        client.Send(text);
        EXPECT_EQ(client.ReceiveString(), text);
    }
    const auto seen = server.datagrams();
    ASSERT_EQ(seen.size(), 2u);
    // The second exchange's socket is bound while the first is still open, so its port differs;
    // the first one is closed, so a datagram to its port is refused by the system rather than
    // queued for later.
    ASSERT_NE(seen[0].fromPort(), seen[1].fromPort());
    // Connecting the probe matters: the system reports a refused port only to a connected UDP
    // socket, as ECONNREFUSED on a later call.
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in first = seen[0].from;
    ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&first), sizeof first), 0);
    ::send(probe, "late", 4, 0);
    char byte;
    timeval tv{1, 0};
    ::setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // A timeout also gives -1, so only errno tells a closed port from one that is open and silent.
    EXPECT_EQ(::recv(probe, &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    ::close(probe);
}

TEST(UdpClient, UnlimitedWaitEndsWithTheReplyAndPumpsMeanwhile)
{
    ScriptedResponder slow([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        std::this_thread::sleep_for(600ms);
        s.sendTo(d.from, "late but fine");
    });
    int pumped = 0;
    // The pump is shared by the whole class and refers to a local counter, so it must be cleared
    // before this test returns.
    TIdUDPClient::setPump([&pumped] { ++pumped; });
    TIdUDPClient client;
    client.Host = "127.0.0.1";
    client.Port = slow.port();
    client.Send("q");
    EXPECT_EQ(client.ReceiveString(), "late but fine");
    TIdUDPClient::setPump({});
    // Two calls within the 600 ms delay show that the wait is cut into slices.
    EXPECT_GE(pumped, 2);
}

} // namespace
