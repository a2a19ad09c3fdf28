// Lookups of every query type of the lookup window against a real authoritative server
// (knot) on 127.0.0.1, with its own zones.
#include "dns/IdDNSResolver.h"
#include "KnotServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// One server serves the whole suite, and server_ doubles as the success flag: a failed start
// leaves it empty and the reason in startError_, and SetUp then fails each test with that text.
class Knot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = std::make_unique<KnotServer>(KnotServer::tarvoloZones());
        std::string error;
        if (!server_->start(&error)) {
            startError_ = error;
            server_.reset();
        }
    }
    static void TearDownTestSuite() { server_.reset(); }

    // A fatal failure here keeps the test body from running, so aim can use server_ without a
    // check.
    void SetUp() override { ASSERT_TRUE(server_) << startError_; }

    static void aim(TIdDNSResolver& resolver)
    {
        resolver.Host = "127.0.0.1";
        resolver.Port = server_->port();
        resolver.ReceiveTimeout = 5000;
    }

    // The lookup window's order: time-out and server, clear, header, one question, resolve.
    static std::string lookUp(TIdDNSResolver& resolver, uint16_t type, const std::string& name)
    {
        aim(resolver);
        resolver.ClearResults();
        resolver.Header.SetQR(false);
        resolver.Header.SetOpCode(0);
        resolver.Header.SetRD(true);
        // Set by hand to match the one question added below.
        resolver.Header.QdCount = 1;
        resolver.Questions.Clear();
        TQuestionItem& q = resolver.Questions.Add();
        q.QName = name;
        q.QType = type;
        q.QClass = 1;
        try {
            resolver.Resolve();
            // An empty string stands for success; otherwise the caller gets the text of the
            // exception.
            return std::string();
        } catch (const EIdException& e) {
            return e.what();
        }
    }

    static std::unique_ptr<KnotServer> server_;
    static std::string startError_;
};

std::unique_ptr<KnotServer> Knot::server_;
std::string Knot::startError_;

// Collects one string for each record, so that a comparison does not depend on the order in which
// the server lists them. A multiset keeps duplicates, so a record decoded twice still shows.
std::multiset<std::string> names(const TIdDNSResourceList& list,
                                 const std::function<std::string(const TIdDNSResourceItem&)>& f)
{
    std::multiset<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.insert(f(list[i]));
    return out;
}

// One row of the lookup table. A row without an error must have a check: after a successful lookup
// the first test calls it unguarded, and an empty function would throw. On an error row it may be
// left out.
struct TypeCase {
    const char* item; // as the lookup window lists it
    uint16_t type;
    const char* name;
    const char* error; // nullptr: resolves
    std::function<void(const TIdDNSResolver&)> check;
};

// Rows must use this constant itself, not a copy of its text: the session test recognises unsent
// queries by comparing the pointers.
const char* const NotSent = "Received Packet is too small. Less than 4 bytes 28";

std::vector<TypeCase> windowTypes()
{
    using R = const TIdDNSResolver&;
    // The order matters to the session test: A comes first, so an earlier reply is on hand when
    // MD, the first unsent type, is reached.
    return {
        {"A", 1, "www.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             const TIdDNSResourceItem& a = r.Answers[0];
             EXPECT_EQ(a.RRName, "www.tarvolo.test");
             EXPECT_EQ(a.RRType, 1);
             EXPECT_EQ(a.RRClass, 1);
             EXPECT_EQ(a.TTL, 3600u);
             EXPECT_EQ(a.RData.HostAddress, "192.0.2.10");
         }},
        {"NS", 2, "tarvolo.test", nullptr, [](R r) {
             EXPECT_EQ(names(r.Answers, [](auto& i) { return i.RData.DomainName; }),
                       (std::multiset<std::string>{"ns1.tarvolo.test", "ns2.tarvolo.test"}));
             // The addresses of both name servers come along in the additional section, which
             // shows that this section is decoded too.
             EXPECT_EQ(names(r.Additional, [](auto& i) { return i.RRName + " " + i.RData.HostAddress; }),
                       (std::multiset<std::string>{"ns1.tarvolo.test 127.0.0.1",
                                                   "ns2.tarvolo.test 192.0.2.2"}));
         }},
        {"MD", 3, "md.tarvolo.test", NotSent, nullptr},
        {"MF", 4, "mf.tarvolo.test", NotSent, nullptr},
        {"Name", 5, "alias.tarvolo.test", nullptr, [](R r) {
             // The alias record itself is the answer; a query for type 5 does not bring the
             // address of its target along.
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RRType, 5);
             EXPECT_EQ(r.Answers[0].RData.DomainName, "www.tarvolo.test");
         }},
        {"SOA", 6, "tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             const TRdata& soa = r.Answers[0].RData;
             EXPECT_EQ(soa.SoaMName, "ns1.tarvolo.test");
             EXPECT_EQ(soa.SoaRName, "hostmaster.tarvolo.test");
             EXPECT_EQ(soa.SoaSerial, 2024010101u);
             EXPECT_EQ(soa.SoaRefresh, 7200u);
             EXPECT_EQ(soa.SoaRetry, 900u);
             EXPECT_EQ(soa.SoaExpire, 1209600u);
             EXPECT_EQ(soa.SoaMinimum, 300u);
         }},
        {"MB", 7, "mb.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.DomainName, "mailhost.tarvolo.test");
         }},
        {"MG", 8, "mg.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.DomainName, "mailhost.tarvolo.test");
         }},
        {"MR", 9, "mr.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.DomainName, "mailhost.tarvolo.test");
         }},
        {"NULL", 10, "null.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             // The length is given because the data contains a zero byte; without it the string
             // would end after two bytes.
             EXPECT_EQ(r.Answers[0].RawRData, std::string("\xde\xad\x00\xbe\xef", 5));
         }},
        {"WKS", 11, "wks.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             const TRdata& wks = r.Answers[0].RData;
             EXPECT_EQ(wks.WksAddress, 0xC0000201u);
             EXPECT_EQ(wks.WksProtocol, 6);
             // Ports count from the highest bit of the first byte: 0x40 in byte 3 is 3 * 8 + 1 =
             // 25, the SMTP port.
             EXPECT_EQ(wks.WksBitmap, (std::array<uint8_t, 8>{0, 0, 0, 0x40, 0, 0, 0, 0}));
             // Four bytes of address and one of protocol leave 11 for the bitmap; WksBitmap holds
             // eight, enough for ports 0 to 63.
             EXPECT_EQ(r.Answers[0].RDLength, 16);
         }},
        {"PTR", 12, "192.0.2.10", nullptr, [](R r) {
             // The resolver rewrites the address for the query: octets reversed, in-addr.arpa
             // appended. The question therefore differs from the name in the row, and the general
             // QName check leaves out type 12.
             EXPECT_EQ(r.Questions[0].QName, "10.2.0.192.in-addr.arpa");
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RRName, "10.2.0.192.in-addr.arpa");
             EXPECT_EQ(r.Answers[0].RData.DomainName, "www.tarvolo.test");
         }},
        {"HINFO", 13, "host.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.HinfoCpu, "PDP-11");
             EXPECT_EQ(r.Answers[0].RData.HinfoOs, "UNIX");
         }},
        // The reply ends with EMAILBX and the decoder asks for one byte after it: rejected,
        // with the record read so far kept in its list.
        {"MINFO", 14, "minfo.tarvolo.test", "Invalid Packet Size 20", [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.MinfoRMailBx, "rmail.tarvolo.test");
             EXPECT_EQ(r.Answers[0].RData.MinfoEMailBx, "emailbx.tarvolo.test");
         }},
        {"MX", 15, "tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RData.MxPreference, 10);
             EXPECT_EQ(r.Answers[0].RData.MxExchange, "mail.tarvolo.test");
             // The preference is right-aligned in five characters, so 10 gets three spaces in
             // front.
             EXPECT_EQ(r.Answers.GetDNSMxExchangeNameEx(0), "   10 mail.tarvolo.test");
             ASSERT_EQ(r.Additional.Count(), 1);
             EXPECT_EQ(r.Additional[0].RRName, "mail.tarvolo.test");
             EXPECT_EQ(r.Additional[0].RData.HostAddress, "192.0.2.25");
         }},
        {"TXT", 16, "txt.tarvolo.test", nullptr, [](R r) {
             ASSERT_EQ(r.Answers.Count(), 1);
             // The raw data keeps the length byte before each string: 1 + 5 + 1 + 5 = 12 bytes.
             EXPECT_EQ(r.Answers[0].RawRData, "\x05hello\x05world");
         }},
        // Zone transfers go over TCP only.
        {"AXFR", 252, "tarvolo.test", "DNS Server Reports Query Not Implemented Error", nullptr},
        // The server has no such records: an empty answer with the zone's SOA as authority.
        {"MAILB", 253, "tarvolo.test", nullptr, [](R r) {
             // A reply without answers still counts as a successful lookup.
             EXPECT_EQ(r.Answers.Count(), 0);
             ASSERT_EQ(r.Authority.Count(), 1);
             EXPECT_EQ(r.Authority[0].RRType, 6);
             EXPECT_EQ(r.Authority[0].RData.SoaMName, "ns1.tarvolo.test");
         }},
        {"MAILA", 254, "tarvolo.test", NotSent, nullptr},
        {"Star", 255, "txt.tarvolo.test", nullptr, [](R r) {
             ASSERT_GE(r.Answers.Count(), 1);
             EXPECT_EQ(r.Answers[0].RRType, 16);
             EXPECT_EQ(r.Answers[0].RawRData, "\x05hello\x05world");
         }},
    };
}

// Each row gets a new resolver, so an unsent query has no old reply to fall back on and ends with
// the length error of NotSent.
TEST_F(Knot, EveryQueryTypeOfTheLookupWindow)
{
    for (const TypeCase& c : windowTypes()) {
        SCOPED_TRACE(c.item);
        TIdDNSResolver resolver;
        const std::string error = lookUp(resolver, c.type, c.name);
        if (c.error) {
            EXPECT_EQ(error, c.error);
            // A failed lookup can still leave records to look at, as the MINFO row shows.
            if (c.check)
                c.check(resolver);
            continue;
        }
        ASSERT_EQ(error, "");
        const TIdDNSHeader& h = resolver.Header;
        EXPECT_EQ(h.Flags & 0x8000, 0x8000) << "QR";
        EXPECT_EQ(h.Flags & 0x0400, 0x0400) << "AA";
        EXPECT_EQ(h.Flags & 0x0100, 0x0100) << "RD echoed";
        // The counts announced in the header must match what landed in the lists, section by
        // section.
        EXPECT_EQ(h.AnCount, resolver.Answers.Count());
        EXPECT_EQ(h.NsCount, resolver.Authority.Count());
        EXPECT_EQ(h.ArCount, resolver.Additional.Count());
        ASSERT_EQ(resolver.Questions.Count(), 1);
        EXPECT_EQ(resolver.Questions[0].QType, c.type);
        if (c.type != 12) {
            EXPECT_EQ(resolver.Questions[0].QName, c.name);
        }
        // Holds only if the decoder read the reply to its last byte.
        EXPECT_EQ(resolver.ReplyPacketSize, static_cast<int>(resolver.ReplyPacket.size()) + 1);
        // A query for every type ("*") may be answered with any; its own check says which.
        if (c.type != 255) {
            for (int i = 0; i < resolver.Answers.Count(); ++i)
                EXPECT_EQ(resolver.Answers[i].RRType, c.type);
        }
        c.check(resolver);
    }
}

TEST_F(Knot, OneResolverForAWholeSessionAsTheWindowUsesIt)
{
    // Sharing the resolver brings in what a new one cannot show: records, flags and reply bytes
    // left from the lookup before. The exact counts in the checks would catch a list that was not
    // cleared.
    TIdDNSResolver resolver;
    // In the second round the first row follows the last one, and even the A lookup meets a used
    // resolver.
    for (int round = 0; round < 2; ++round)
        for (const TypeCase& c : windowTypes()) {
            SCOPED_TRACE(c.item);
            const std::string error = lookUp(resolver, c.type, c.name);
            if (c.error == NotSent) {
                // Never sent; the previous reply, decoded again, does not match the new Id.
                EXPECT_EQ(error, DNSErrorText(4, resolver.Header.Id));
                continue;
            }
            if (c.error) {
                // These errors come from a reply of the row's own, so the lookups before it do not
                // change the text.
                EXPECT_EQ(error, c.error);
            } else {
                ASSERT_EQ(error, "");
            }
            if (c.check)
                c.check(resolver);
        }
}

TEST_F(Knot, ServerErrorsAreReported)
{
    // The first name would belong to a served zone but does not exist there; example.org lies
    // outside the zones, and the server refuses it.
    const std::tuple<const char*, uint16_t, const char*> cases[] = {
        {"nosuch.tarvolo.test", 1, "DNS Server Reports Query Name Error"},
        {"example.org", 1, "DNS Server Reports Query Refused Error"},
        {"", 1, "DNS Server Reports Query Refused Error"},
    };
    for (const auto& [name, type, text] : cases) {
        TIdDNSResolver resolver;
        EXPECT_EQ(lookUp(resolver, type, name), text) << name;
    }
}

TEST_F(Knot, TruncatedReplyIsTakenAsItIs)
{
    // Forty long TXT records do not fit into 512 bytes: no retry over TCP, the reply is decoded.
    TIdDNSResolver resolver;
    ASSERT_EQ(lookUp(resolver, 16, "big.tarvolo.test"), "");
    // The server sets this bit when it had to leave records out. Resolve raises no error for it,
    // so a caller that needs the full answer has to look at the flag.
    EXPECT_EQ(resolver.Header.Flags & 0x0200, 0x0200) << "TC";
    EXPECT_LE(resolver.ReplyPacket.size(), 512u);
    // The header counts the records that made it into the reply, not the forty in the zone, so
    // list and count still agree.
    EXPECT_EQ(resolver.Answers.Count(), resolver.Header.AnCount);
}

} // namespace
