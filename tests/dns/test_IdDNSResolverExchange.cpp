// Resolve over UDP against a scripted responder on 127.0.0.1: one datagram per lookup, the
// reply taken only from the server, time-outs, late replies, error precedence and the pump.
#include "dns/IdDNSResolver.h"
#include "dns/DnsWire.h"
#include "dns/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Some other reply to the same query: what a spoofer or a stray server would send.
const std::string ForeignAddress = "6.6.6.6";
// Both replies answer the same question, so this address in the A record is what shows which
// datagram was decoded.
const std::string ServerAddress = "192.0.2.1";

// Prepares one lookup with exactly one question. The bytes in ReplyPacket survive this, and the
// tests of refused queries depend on that: Resolve then decodes the old reply again.
void ask(TIdDNSResolver& resolver, uint16_t type, const std::string& name = "www.tarvolo.test")
{
    resolver.ClearResults();
    // Resolve leaves the reply's flags in Header (0x8180 after a plain lookup), so the query bits
    // are put back before the next one.
    resolver.Header.SetQR(false);
    resolver.Header.SetOpCode(0);
    resolver.Header.SetRD(true);
    resolver.Questions.Clear();
    TQuestionItem& q = resolver.Questions.Add();
    q.QName = name;
    q.QType = type;
    q.QClass = 1;
}

// Turns the outcome of Resolve into a string. Network errors get a prefix that sets them apart
// from resolver errors, whose text comes back unchanged; an exception of another type escapes and
// fails the test.
std::string resolveError(TIdDNSResolver& resolver)
{
    try {
        resolver.Resolve();
        return "(no error)";
    } catch (const EIdDnsResolverError& e) {
        return e.what();
    } catch (const EIdSocketError& e) {
        return std::string("socket error: ") + e.what();
    }
}

class Exchange : public ::testing::Test {
protected:
    // The pump is static, and the tests install lambdas that hold references to their locals. Left
    // in place, one would be called during the next test's wait, after those locals are gone.
    void TearDown() override { TIdUDPClient::setPump({}); }

    void aim(TIdDNSResolver& resolver, const ScriptedResponder& server, int timeoutMs = 3000)
    {
        resolver.Host = "127.0.0.1";
        resolver.Port = server.port();
        resolver.ReceiveTimeout = timeoutMs;
    }
};

// Answers every query at once with one A record.
ScriptedResponder::Script answering()
{
    return [](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendTo(d.from, replyTo(d.bytes, {ServerAddress}));
    };
}

// Keeps the replies of the previous exchange decodable: stamps the Id just drawn into them,
// as if the old reply happened to carry it.
class StampingResolver : public TIdDNSResolver {
public:
    void ClearResults() override
    {
        TIdDNSResolver::ClearResults();
        // The Id fills the first two bytes of a DNS message, high byte first: 0x1234 is stored as
        // 0x12, 0x34. Before the first reply there is nothing to stamp.
        if (ReplyPacket.size() >= 2) {
            ReplyPacket[0] = static_cast<char>(Header.Id >> 8);
            ReplyPacket[1] = static_cast<char>(Header.Id & 0xFF);
        }
    }
};

TEST_F(Exchange, OneQueryOneReplyDecoded)
{
    ScriptedResponder server(answering());
    TIdDNSResolver resolver;
    aim(resolver, server);
    ask(resolver, 1);
    resolver.Resolve();

    ASSERT_EQ(server.received(), 1);
    EXPECT_EQ(server.datagrams()[0].bytes, resolver.QueryPacket);
    ASSERT_EQ(resolver.Answers.Count(), 1);
    EXPECT_EQ(resolver.Answers[0].RRName, "www.tarvolo.test");
    EXPECT_EQ(resolver.Answers[0].RData.HostAddress, ServerAddress);
    EXPECT_EQ(resolver.Questions[0].QName, "www.tarvolo.test");
    // QR (0x8000), RD (0x0100) and RA (0x0080), with response code 0.
    EXPECT_EQ(resolver.Header.Flags, 0x8180);
    // The size is one more than the bytes read: a 50-byte reply decoded to its end gives 51.
    EXPECT_EQ(resolver.ReplyPacketSize, static_cast<int>(resolver.ReplyPacket.size()) + 1);
}

TEST_F(Exchange, TimeOutIsAnEmptyReplyWithoutRetry)
{
    ScriptedResponder silent(nullptr);
    TIdDNSResolver resolver;
    aim(resolver, silent, 300);
    ask(resolver, 1);
    // A time-out does not surface as a socket error: the reply stays empty and the decoder rejects
    // it for its length.
    EXPECT_EQ(resolveError(resolver), "Received Packet is too small. Less than 4 bytes 28");
    EXPECT_EQ(resolver.ReplyPacket, "");
    // Receipt is awaited first; the further 100 ms give a second datagram time to show up, or a
    // retry could slip past the count.
    ASSERT_TRUE(silent.waitForReceived(1, 2000));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(silent.received(), 1);
}

TEST_F(Exchange, DatagramsFromAnotherSenderAreIgnored)
{
    // Same Id and question: only the sender tells them apart.
    const std::function<void(ScriptedResponder&, const ScriptedResponder::Datagram&)> foreign[] = {
        [](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
            // The port is what differs here, so a comparison of addresses alone would not do.
            s.sendFromOtherPort(d.from, replyTo(d.bytes, {ForeignAddress}));
        },
        [](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
            s.sendFromOtherAddress(d.from, replyTo(d.bytes, {ForeignAddress}));
        },
    };
    for (const auto& sendForeign : foreign) {
        ScriptedResponder server([&sendForeign](ScriptedResponder& s,
                                                const ScriptedResponder::Datagram& d) {
            // Two foreign datagrams go out before the right one, and the pause keeps that order.
            // They must neither be taken as the reply nor use up the single datagram that an
            // exchange accepts.
            sendForeign(s, d);
            sendForeign(s, d);
            std::this_thread::sleep_for(30ms);
            s.sendTo(d.from, replyTo(d.bytes, {ServerAddress}));
        });
        TIdDNSResolver resolver;
        aim(resolver, server);
        ask(resolver, 1);
        resolver.Resolve();
        ASSERT_EQ(resolver.Answers.Count(), 1);
        EXPECT_EQ(resolver.Answers[0].RData.HostAddress, ServerAddress);
    }
}

TEST_F(Exchange, TheServersFirstDatagramIsTheReplyEvenWithAnotherId)
{
    // One exchange takes one datagram: a right reply after a wrong one is not looked at, and
    // does not reach the next exchange either.
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        std::string wrong = replyTo(d.bytes, {ForeignAddress});
        // Flipping the lowest bit of the Id's high byte makes it differ from the query's in every
        // case: 0x1234 becomes 0x1334.
        wrong[0] = static_cast<char>(wrong[0] ^ 0x01);
        s.sendTo(d.from, wrong);
        s.sendTo(d.from, replyTo(d.bytes, {ServerAddress}));
    });
    TIdDNSResolver resolver;
    aim(resolver, server);
    for (int exchange = 1; exchange <= 2; ++exchange) {
        ask(resolver, 1);
        const std::string error = resolveError(resolver);
        // The expected text is built after the lookup, from the Id that this round used.
        EXPECT_EQ(error, DNSErrorText(4, resolver.Header.Id)) << exchange;
        EXPECT_EQ(resolver.Answers.Count(), 0);
        EXPECT_EQ(server.received(), exchange);
    }
}

// Both tails push the datagram past 8192 bytes, so the stored packet has exactly that size in
// either case. What differs is whether the decoder needs the part that was cut off.
TEST_F(Exchange, DatagramsOver8192BytesAreCutBeforeDecoding)
{
    struct Case {
        const char* title;
        std::string tail;  // after the reply's one A record
        unsigned extraAnswers;
        std::string error; // empty: decodes
    };
    const Case cases[] = {
        // Bytes after the last section are not read.
        {"the cut falls after the last section", std::string(9000, '\0'), 0, ""},
        // A TXT record whose RDATA runs past the cut.
        {"the cut falls inside a record",
         Wire().ptr(12).rr(16, 1, 0, std::string(9000, 't')).str(), 1, DNSErrorText(2, 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedResponder server([&c](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
            std::string reply = replyTo(d.bytes, {ServerAddress});
            // Byte 7 is the low byte of the answer count. Raising it announces the TXT record in
            // the tail; in the first case nothing is added, so the tail belongs to no section.
            reply[7] = static_cast<char>(reply[7] + c.extraAnswers);
            s.sendTo(d.from, reply + c.tail);
        });
        TIdDNSResolver resolver;
        aim(resolver, server);
        ask(resolver, 1);
        const std::string error = resolveError(resolver);
        EXPECT_EQ(resolver.ReplyPacket.size(), 8192u);
        if (c.error.empty()) {
            EXPECT_EQ(error, "(no error)");
            ASSERT_EQ(resolver.Answers.Count(), 1);
            EXPECT_EQ(resolver.Answers[0].RData.HostAddress, ServerAddress);
            // The size covers what was decoded, not what was stored: header, question and one A
            // record stay under 100 bytes.
            EXPECT_LT(resolver.ReplyPacketSize, 100);
        } else {
            EXPECT_EQ(error, c.error);
            // The record that breaks off is already in the list when the decoder gives up, next to
            // the complete A record.
            EXPECT_EQ(resolver.Answers.Count(), 2);
        }
    }
}

TEST_F(Exchange, OnlyForeignDatagramsIsATimeOut)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendFromOtherPort(d.from, replyTo(d.bytes, {ForeignAddress}));
    });
    TIdDNSResolver resolver;
    aim(resolver, server, 300);
    ask(resolver, 1);
    EXPECT_EQ(resolveError(resolver), "Received Packet is too small. Less than 4 bytes 28");
    EXPECT_EQ(resolver.Answers.Count(), 0);
}

TEST_F(Exchange, LateReplyDoesNotSpoilTheNextQuery)
{
    // The first query is answered only when the second arrives, just before the second's reply.
    ScriptedResponder server([first = ScriptedResponder::Datagram()](
                                 ScriptedResponder& s, const ScriptedResponder::Datagram& d) mutable {
        // The mutable capture keeps the first query between calls; an empty byte string means that
        // none has come yet.
        if (first.bytes.empty()) {
            first = d;
            return;
        }
        // The stale reply carries the first query's Id and goes to that query's sender. If it
        // reached the second exchange, it would be taken as its one datagram and fail the Id
        // check; the pause lets it arrive first.
        s.sendTo(first.from, replyTo(first.bytes, {ForeignAddress}));
        std::this_thread::sleep_for(20ms);
        s.sendTo(d.from, replyTo(d.bytes, {ServerAddress}));
    });
    TIdDNSResolver resolver;
    aim(resolver, server, 300);
    ask(resolver, 1);
    EXPECT_EQ(resolveError(resolver), "Received Packet is too small. Less than 4 bytes 28");

    resolver.ReceiveTimeout = 3000;
    ask(resolver, 1);
    resolver.Resolve();
    ASSERT_EQ(resolver.Answers.Count(), 1);
    EXPECT_EQ(resolver.Answers[0].RData.HostAddress, ServerAddress);
    const auto sent = server.datagrams();
    ASSERT_EQ(sent.size(), 2u);
}

TEST_F(Exchange, ExactlyOneDatagramPerLookupAndNoneForRefusedQueries)
{
    ScriptedResponder server(answering());
    TIdDNSResolver resolver;
    aim(resolver, server);
    for (int i = 0; i < 3; ++i) {
        ask(resolver, 1);
        resolver.Resolve();
        ASSERT_TRUE(server.waitForReceived(i + 1, 2000));
        EXPECT_EQ(server.received(), i + 1);
    }
    const std::string label60(60, 'l');
    // Refused before sending: types 3, 4 and 254, labels of 64 characters where 63 is the limit,
    // and five 60-character labels, 304 characters with the dots, where a DNS name may take 255.
    const std::pair<uint16_t, std::string> refusals[] = {
        {3, "x.example"}, {4, "x.example"}, {254, "x.example"},
        {1, std::string(64, 'l') + ".example"}, {12, "1.2.3." + std::string(64, 'l')},
        {1, label60 + "." + label60 + "." + label60 + "." + label60 + "." + label60},
    };
    for (const auto& [type, name] : refusals) {
        ask(resolver, type, name);
        // The previous reply is decoded again and no longer matches the new Id.
        const std::string error = resolveError(resolver);
        EXPECT_EQ(error, DNSErrorText(4, resolver.Header.Id)) << type << " " << name;
    }
    // Without a question the outcome is the same: nothing is sent, and the old reply fails on its
    // Id.
    resolver.Questions.Clear();
    const std::string error = resolveError(resolver);
    EXPECT_EQ(error, DNSErrorText(4, resolver.Header.Id));
    // A last lookup: anything the refused ones had sent would have arrived before it.
    ask(resolver, 15);
    resolver.Resolve();
    ASSERT_TRUE(server.waitForReceived(4, 2000));
    std::this_thread::sleep_for(50ms);
    // Three lookups and the last one make four. The refused types would show up in this count
    // alone; the long labels are also searched for below.
    EXPECT_EQ(server.received(), 4);
    for (const ScriptedResponder::Datagram& d : server.datagrams())
        EXPECT_EQ(d.bytes.find("lll"), std::string::npos);
}

// Whatever is in ReplyPacket gets decoded even after a failed build or send, and a decoding error
// wins. The earlier error reaches the caller only if that decoding succeeds, which is why the
// stamping rows show the build or network error and the others do not.
TEST_F(Exchange, ErrorPrecedence)
{
    struct Case {
        const char* title;
        bool stamping;          // the previous reply stays decodable
        bool previousExchange;  // a reply was received before
        std::function<void(TIdDNSResolver&)> breakIt;
        std::string expected;   // empty: the network error; "#id": the Invalid Header Id text
    };
    const auto obsolete = [](TIdDNSResolver& r) { ask(r, 3); };
    const auto noQuestion = [](TIdDNSResolver& r) { r.Questions.Clear(); };
    // The question is valid, so the query can be built; the empty Host moves the failure to the
    // sending step.
    const auto noHost = [](TIdDNSResolver& r) { ask(r, 1); r.Host = ""; };
    const Case cases[] = {
        {"build fails, no reply ever", false, false, obsolete,
         "Received Packet is too small. Less than 4 bytes 28"},
        {"build fails, previous reply has another Id", false, true, obsolete, "#id"},
        {"build fails, previous reply decodes", true, true, obsolete,
         "MD is an Obsolete Command. Use MX."},
        {"no question, previous reply decodes", true, true, noQuestion, "Invaild Query Count 1"},
        {"no question, no reply ever", true, false, noQuestion,
         "Received Packet is too small. Less than 4 bytes 28"},
        {"send fails, previous reply has another Id", false, true, noHost, "#id"},
        {"send fails, previous reply decodes", true, true, noHost, ""},
    };
    ScriptedResponder server(answering());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each row needs a new resolver, or "no reply ever" would find the packet of the row
        // before.
        std::unique_ptr<TIdDNSResolver> resolver =
            c.stamping ? std::make_unique<StampingResolver>() : std::make_unique<TIdDNSResolver>();
        aim(*resolver, server);
        if (c.previousExchange) {
            ask(*resolver, 1);
            resolver->Resolve();
        }
        c.breakIt(*resolver);
        const std::string error = resolveError(*resolver);
        // The Id is not known when the table is written, so the row carries a marker and the text
        // is built here.
        if (c.expected == "#id")
            EXPECT_EQ(error, DNSErrorText(4, resolver->Header.Id));
        else if (c.expected.empty())
            EXPECT_EQ(error.rfind("socket error: ", 0), 0u) << error;
        else
            EXPECT_EQ(error, c.expected);
        if (c.stamping && c.previousExchange) {
            // The old reply was decoded again into the lists.
            ASSERT_EQ(resolver->Answers.Count(), 1);
            EXPECT_EQ(resolver->Answers[0].RData.HostAddress, ServerAddress);
        }
    }
}

TEST_F(Exchange, ReceiveErrorGivesWayToTheDecodingError)
{
    // An empty datagram from the server is a network error; the old reply is decoded after it.
    std::atomic<bool> empty{false};
    // The script runs while Resolve is waiting in the test's thread, so the switch between full
    // and empty replies is an atomic.
    ScriptedResponder server([&empty](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        s.sendTo(d.from, empty ? std::string() : replyTo(d.bytes, {ServerAddress}));
    });
    for (bool stamping : {false, true}) {
        SCOPED_TRACE(stamping ? "previous reply decodes" : "previous reply has another Id");
        std::unique_ptr<TIdDNSResolver> resolver =
            stamping ? std::make_unique<StampingResolver>() : std::make_unique<TIdDNSResolver>();
        aim(*resolver, server);
        // The round before left the flag set, but the first lookup needs a proper reply that can
        // be decoded again later.
        empty = false;
        ask(*resolver, 1);
        resolver->Resolve();
        empty = true;
        ask(*resolver, 1);
        const std::string error = resolveError(*resolver);
        // Same precedence as for a failed send: an old reply that decodes lets the network error
        // through, one with another Id replaces it.
        if (stamping)
            EXPECT_EQ(error.rfind("socket error: ", 0), 0u) << error;
        else
            EXPECT_EQ(error, DNSErrorText(4, resolver->Header.Id));
    }
}

TEST_F(Exchange, ServerErrorsReachTheCaller)
{
    ScriptedResponder server([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        // No answers and response code 3, which the resolver reports as its name error.
        s.sendTo(d.from, replyTo(d.bytes, {}, 3));
    });
    TIdDNSResolver resolver;
    aim(resolver, server);
    ask(resolver, 1);
    EXPECT_EQ(resolveError(resolver), "DNS Server Reports Query Name Error");
}

TEST_F(Exchange, PumpRunsAtLeastEvery250msWhileWaiting)
{
    ScriptedResponder silent(nullptr);
    std::vector<Clock::time_point> calls;
    TIdUDPClient::setPump([&calls] { calls.push_back(Clock::now()); });
    TIdDNSResolver resolver;
    // 1100 ms hold four full intervals of 250 ms, hence the four calls expected below.
    aim(resolver, silent, 1100);
    ask(resolver, 1);
    const Clock::time_point start = Clock::now();
    resolveError(resolver);
    const Clock::time_point end = Clock::now();

    ASSERT_GE(calls.size(), 4u);
    // Generous slack for a loaded machine; a pump only after the wait would miss by far.
    const auto slack = 150ms;
    // Counting from the start of the wait puts the gap before the first call under the same limit,
    // 400 ms with the slack. The check after the loop does this for the gap behind the last call.
    Clock::time_point previous = start;
    for (const Clock::time_point& call : calls) {
        EXPECT_LE(call - previous, 250ms + slack);
        previous = call;
    }
    EXPECT_LE(end - previous, 250ms + slack);
}

TEST_F(Exchange, ServerAndTimeOutAreTakenWhenTheExchangeStarts)
{
    ScriptedResponder slow([](ScriptedResponder& s, const ScriptedResponder::Datagram& d) {
        // With a pump call at least every 250 ms, one falls into this delay, before the reply is
        // sent.
        std::this_thread::sleep_for(400ms);
        s.sendTo(d.from, replyTo(d.bytes, {ServerAddress}));
    });
    TIdDNSResolver resolver;
    // What another window may do while the lookup waits.
    TIdUDPClient::setPump([&resolver] {
        // Read again during the wait, these values would break the lookup: no host, another port
        // to compare the sender with, and a 10 ms limit that ends long before the reply.
        resolver.Host = "";
        resolver.Port = 1;
        resolver.ReceiveTimeout = 10;
        resolver.ClearResults();
    });
    aim(resolver, slow, 3000);
    ask(resolver, 1);
    resolver.Resolve();
    ASSERT_EQ(resolver.Answers.Count(), 1);
    EXPECT_EQ(resolver.Answers[0].RData.HostAddress, ServerAddress);
    // Proves that the pump ran; otherwise the test would also pass on a wait that did not call it.
    EXPECT_EQ(resolver.Host, "");
}

TEST_F(Exchange, ALongerTimeOutSetDuringTheWaitAppliesNextTime)
{
    ScriptedResponder silent(nullptr);
    TIdDNSResolver resolver;
    // The wait began with 300 ms and must end by that value, although the property now says 60000.
    TIdUDPClient::setPump([&resolver] { resolver.ReceiveTimeout = 60000; });
    aim(resolver, silent, 300);
    ask(resolver, 1);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(resolveError(resolver), "Received Packet is too small. Less than 4 bytes 28");
    // Far above 300 ms, to allow for a loaded machine, and far below the new limit.
    EXPECT_LT(Clock::now() - start, 5s);
}

} // namespace
