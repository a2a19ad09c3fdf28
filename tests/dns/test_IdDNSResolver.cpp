// The engine's objects, texts, query encoding and reply decoding, without a network.
#include "dns/IdDNSResolver.h"
#include "dns/DnsWire.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <set>
#include <sstream>

namespace {

// decode gives the resolver this Id, so replies built with H match it. The error text for a
// foreign Id prints it in decimal, hence the 4660.
constexpr unsigned ReplyId = 0x1234; // 4660
// QR, RD and RA set with RCODE 0: an ordinary response, which gets past the RCODE check and on to
// the sections.
constexpr unsigned ReplyFlags = 0x8180;

// Starts a reply with its 12 header bytes; the caller appends the sections. The counts are only
// what the header announces, so a test can announce more than it appends, as in H(0, 3) followed
// by two records.
Wire H(unsigned qd, unsigned an, unsigned ns = 0, unsigned ar = 0, unsigned flags = ReplyFlags)
{
    Wire w;
    w.header(ReplyId, flags, qd, an, ns, ar);
    return w;
}

// What one decoding came to. error stays empty when ok is true, so comparing error with an empty
// text also checks for success.
struct Outcome {
    bool ok = false;
    std::string error;
};

// Runs DecodeReply on a reply made by hand, as if a query with ReplyId had been sent. A querySize
// of 0 leaves nothing for a reply to be shorter than, which turns that comparison off. Only the
// resolver's own error type becomes an Outcome; another exception, such as std::out_of_range, goes
// through and fails the test.
Outcome decode(TIdDNSResolver& resolver, const std::string& reply, int querySize = 0)
{
    resolver.Header.Id = ReplyId;
    resolver.QueryPacketSize = querySize;
    resolver.ReplyPacket = reply;
    try {
        resolver.DecodeReply();
        return {true, ""};
    } catch (const EIdDnsResolverError& e) {
        return {false, e.what()};
    }
}

// Writes bytes as pairs of hex digits, so that zero and unprintable bytes show in a failure
// message: 0xC0 0x0C becomes "c0 0c ". The loop variable is unsigned because its upper half
// indexes the digit table.
std::string escaped(const std::string& bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
        out += ' ';
    }
    return out;
}

// ---------------------------------------------------------------- objects

TEST(DnsObjects, NewResolverHasItsDefaults)
{
    TIdDNSResolver resolver;
    EXPECT_EQ(resolver.Port, 53);
    EXPECT_EQ(resolver.ReceiveTimeout, 4000);
    EXPECT_EQ(resolver.BufferSize, 8192);
    EXPECT_EQ(resolver.Host, "");
    EXPECT_FALSE(resolver.Active);
    EXPECT_FALSE(resolver.BroadcastEnabled);
    EXPECT_EQ(resolver.Questions.Count(), 0);
    EXPECT_EQ(resolver.Answers.Count(), 0);
    EXPECT_EQ(resolver.Authority.Count(), 0);
    EXPECT_EQ(resolver.Additional.Count(), 0);
    const TIdDNSHeader& h = resolver.Header;
    // An OR of the five fields is 0 only when each of them is 0. The Id is left out, since a new
    // header draws a random one, checked against its limit on the next line.
    EXPECT_EQ(h.Flags | h.QdCount | h.AnCount | h.NsCount | h.ArCount, 0);
    EXPECT_LT(resolver.Header.Id, 10000);
}

TEST(DnsObjects, NewIdsComeFromARandomSourceBelow10000)
{
    // 200 draws out of 10000 values give about two repeats (200 * 199 / 2 / 10000), so more than
    // 180 different Ids leaves ample room for chance. A source seeded from the clock would give
    // far fewer.
    std::set<uint16_t> ids;
    for (int i = 0; i < 200; ++i) {
        TIdDNSHeader header;
        EXPECT_LT(header.Id, 10000);
        ids.insert(header.Id);
    }
    // Headers made within one clock tick must not share an Id.
    EXPECT_GT(ids.size(), 180u);
}

TEST(DnsObjects, ClearResultsKeepsIdAndEmptiesTheRest)
{
    TIdDNSResolver resolver;
    // Each field gets its own value other than the default, so a field that is wrongly cleared, or
    // wrongly kept, shows. Header and lists are results and go; the Id, both packets and their
    // sizes stay, so a caller can still look at the bytes after clearing.
    resolver.Header.Id = 777;
    resolver.Header.Flags = 0x8583;
    resolver.Header.QdCount = 1;
    resolver.Header.AnCount = 2;
    resolver.Header.NsCount = 3;
    resolver.Header.ArCount = 4;
    resolver.Questions.Add().QName = "q";
    resolver.Answers.Add();
    resolver.Authority.Add();
    resolver.Additional.Add();
    resolver.QueryPacket = "query";
    resolver.ReplyPacket = "reply";
    resolver.QueryPacketSize = 5;
    resolver.ReplyPacketSize = 6;

    resolver.ClearResults();

    const TIdDNSHeader& h = resolver.Header;
    EXPECT_EQ(h.Id, 777);
    EXPECT_EQ(h.Flags | h.QdCount | h.AnCount | h.NsCount | h.ArCount, 0);
    EXPECT_EQ(resolver.Questions.Count() + resolver.Answers.Count() +
                  resolver.Authority.Count() + resolver.Additional.Count(),
              0);
    EXPECT_EQ(resolver.QueryPacket, "query");
    EXPECT_EQ(resolver.ReplyPacket, "reply");
    EXPECT_EQ(resolver.QueryPacketSize, 5);
    EXPECT_EQ(resolver.ReplyPacketSize, 6);
}

TEST(DnsObjects, ListsReuseNothingVisibleAfterClear)
{
    TIdDNSResourceList list;
    // Fills one field of several kinds: a plain text, a text inside RData, an array element and a
    // number. A list that keeps its items for reuse after Clear has to reset them before Add hands
    // one out again, or the old record would show through.
    TIdDNSResourceItem& first = list.Add();
    first.RRName = "old.example";
    first.RData.MxExchange = "mx.old";
    first.RData.WksBitmap[3] = 9;
    first.TTL = 5;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // The index is checked against the visible count, so an item kept for reuse is out of reach.
    EXPECT_THROW(list.Items(0), std::out_of_range);
    const TIdDNSResourceItem& again = list.Add();
    EXPECT_EQ(again.RRName, "");
    EXPECT_EQ(again.RData.MxExchange, "");
    EXPECT_EQ(again.RData.WksBitmap[3], 0);
    EXPECT_EQ(again.TTL, 0u);
}

// Bytes the process has taken from the allocator and not given back.
size_t heapInUse()
{
    // uordblks counts the blocks in use inside the heap and hblkhd the large ones that the
    // allocator maps separately. Both are needed, as a record of some KB or a grown list may be in
    // either.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(DnsObjects, ClearedResultsHoldLittleWhateverTheRepliesWere)
{
    // Reply k: k empty records of an unknown type, then one TXT record of some KB; decoded
    // with k falling, each big record sits in an item that the later replies do not use.
    const auto reply = [](unsigned k) {
        // An empty record takes 12 bytes: 1 for the root, 10 fixed and 1 of RDATA. The TXT record
        // gives up 12 bytes for each of them, so the replies are equally long: 12 + 12k + 11 +
        // 8000 - 12(k + 1) = 8011 bytes. At k = 300 the text still has 4388 bytes.
        Wire w = H(0, k + 1);
        for (unsigned i = 0; i < k; ++i)
            w.u8(0).rr(99, 1, 0, "\x01");
        return w.u8(0).rr(16, 1, 0, std::string(8000 - 12 * (k + 1), 't')).str();
    };
    TIdDNSResolver resolver;
    // A first decoding of the largest record count makes the list grow to 301 items before the
    // heap is measured. Otherwise that growth would count against the limit below.
    ASSERT_TRUE(decode(resolver, reply(300)).ok);
    resolver.ClearResults();
    const size_t before = heapInUse();
    // The test comes before the decrement, so k runs from 299 down to 0 and the unsigned counter
    // does not wrap inside the loop. The big record moves from item 299 to item 0.
    for (unsigned k = 300; k-- > 0;) {
        ASSERT_TRUE(decode(resolver, reply(k)).ok) << k;
        ASSERT_EQ(resolver.Answers.Count(), static_cast<int>(k + 1));
    }
    resolver.ClearResults();
    // The replies held about 1.5 MB of record data between them.
    EXPECT_LT(heapInUse(), before + 64 * 1024);
}

// One row of the flag table: the flags before, the operation and the flags it must leave.
// Comparing the whole word shows a change in a neighbouring bit as well.
struct FlagCase {
    const char* name;
    uint16_t before;
    std::function<void(TIdDNSHeader&)> apply;
    uint16_t after;
};

TEST(DnsObjects, HeaderFlagOperationsTouchOnlyTheirBits)
{
    // OPCODE is the four bits from bit 11 on. 17 & 15 is 1, and 1 << 11 is 0x0800, which turns
    // 0x810F into 0x890F; clearing 0x7800 turns 0xFFFF into 0x87FF. QR is 0x8000 and RD 0x0100, so
    // QR off takes 0x9000 to 0x1000, which is still OPCODE 2.
    const FlagCase cases[] = {
        {"QR on then off restores", 0x0123, [](TIdDNSHeader& h) { h.SetQR(true); h.SetQR(false); }, 0x0123},
        {"QR on", 0x0000, [](TIdDNSHeader& h) { h.SetQR(true); }, 0x8000},
        {"QR off keeps OPCODE 2", 0x9000, [](TIdDNSHeader& h) { h.SetQR(false); }, 0x1000},
        {"OPCODE 17 stores 1", 0x810F, [](TIdDNSHeader& h) { h.SetOpCode(17); }, 0x890F},
        {"OPCODE 0 clears only OPCODE", 0xFFFF, [](TIdDNSHeader& h) { h.SetOpCode(0); }, 0x87FF},
        {"RD on", 0x8000, [](TIdDNSHeader& h) { h.SetRD(true); }, 0x8100},
        {"RD off", 0xFFFF, [](TIdDNSHeader& h) { h.SetRD(false); }, 0xFEFF},
    };
    for (const FlagCase& c : cases) {
        TIdDNSHeader h;
        h.Flags = c.before;
        c.apply(h);
        EXPECT_EQ(h.Flags, c.after) << c.name;
    }
}

TEST(DnsObjects, RCodeIsTheLowFourBits)
{
    TIdDNSHeader h;
    // The three words differ in the upper twelve bits and share the low four, so a mask that is
    // too wide would give something other than 3. 0x800F below checks that the mask is not too
    // narrow either.
    for (uint16_t flags : {0x8183, 0x0003, 0xFFF3}) {
        h.Flags = flags;
        EXPECT_EQ(h.GetRCode(), 3) << flags;
    }
    h.Flags = 0x800F;
    EXPECT_EQ(h.GetRCode(), 15);
}

TEST(DnsObjects, HeaderClearKeepsId)
{
    TIdDNSHeader h;
    h.Id = 4242;
    h.Flags = h.QdCount = h.AnCount = h.NsCount = h.ArCount = 9;
    h.Clear();
    EXPECT_EQ(h.Id, 4242);
    EXPECT_EQ(h.Flags | h.QdCount | h.AnCount | h.NsCount | h.ArCount, 0);
}

TEST(DnsObjects, PublishedListFunctions)
{
    // The second record leaves DomainName unset, to show that an unset name reads as an empty
    // text.
    TIdDNSResourceList list;
    TIdDNSResourceItem& ten = list.Add();
    ten.RData.MxPreference = 10;
    ten.RData.MxExchange = "mx.example";
    ten.RData.DomainName = "ns.example";
    TIdDNSResourceItem& top = list.Add();
    top.RData.MxPreference = 65535;
    top.RData.MxExchange = "mx2.example";

    // The preference is padded with spaces on the left to five characters, the width of 65535, so
    // the texts line up and sort by preference: 10 gets three spaces.
    EXPECT_EQ(list.GetDNSMxExchangeNameEx(0), "   10 mx.example");
    EXPECT_EQ(list.GetDNSMxExchangeNameEx(1), "65535 mx2.example");
    EXPECT_EQ(list.GetDNSRDataDomainName(0), "ns.example");
    EXPECT_EQ(list.GetDNSRDataDomainName(1), "");
    // One index below the range and one equal to the count. These two functions answer with an
    // empty text where Items throws, so callers can ask without checking the count first.
    for (int index : {-1, 2}) {
        EXPECT_EQ(list.GetDNSMxExchangeNameEx(index), "") << index;
        EXPECT_EQ(list.GetDNSRDataDomainName(index), "") << index;
    }
}

TEST(DnsObjects, ShortTextKeepsTheFirst255Bytes)
{
    const std::string longName(300, 'x');
    TRdata data;
    // The short text cuts without an error, and what stays is the start of the name. A valid
    // domain name has at most 253 bytes in dotted form, so it is not affected.
    data.SoaMName = longName;
    EXPECT_EQ(data.SoaMName.size(), 255u);
    EXPECT_EQ(data.SoaMName.str(), longName.substr(0, 255));
    // The explicit length carries the zero byte into the string; the short text has to keep its
    // own length instead of stopping at the zero.
    data.HinfoCpu = std::string("a\0b", 3);
    EXPECT_EQ(data.HinfoCpu.str(), std::string("a\0b", 3));
    // The plain texts have no such limit.
    data.DomainName = longName;
    EXPECT_EQ(data.DomainName.size(), 300u);
}

// ---------------------------------------------------------------- texts and helpers

TEST(DnsTexts, TypeNames)
{
    // The texts are fixed output: type 5 reads NAME and 255 a star. A type without a name comes
    // back as its decimal number, also 28, values next to the named ranges (0, 17, 256) and a
    // negative one.
    const std::pair<int, const char*> cases[] = {
        {1, "A"}, {2, "NS"}, {3, "MD"}, {4, "MF"}, {5, "NAME"}, {6, "SOA"}, {7, "MB"},
        {8, "MG"}, {9, "MR"}, {10, "NULL"}, {11, "WKS"}, {12, "PTR"}, {13, "HINFO"},
        {14, "MINFO"}, {15, "MX"}, {16, "TXT"}, {252, "AXFR"}, {253, "MAILB"},
        {254, "MAILA"}, {255, "*"}, {28, "28"}, {0, "0"}, {17, "17"}, {256, "256"}, {-1, "-1"},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(DNSTypeName(type), text) << type;
}

TEST(DnsTexts, ClassNames)
{
    // 1 to 4 have names. 0 and 15 lie outside them, and 255 shows that the query class for "any"
    // is written as a number too.
    const std::pair<unsigned, const char*> cases[] = {
        {1, "IN"}, {2, "CS"}, {3, "CH"}, {4, "HS"}, {0, "0"}, {15, "15"}, {255, "255"},
    };
    for (const auto& [cls, text] : cases)
        EXPECT_EQ(DNSClassName(cls), text) << cls;
}

TEST(DnsTexts, RCodeTexts)
{
    // 6 is the first code without a text of its own and 15 the largest that four bits hold; both
    // get the common text.
    const std::pair<unsigned, const char*> cases[] = {
        {0, "RCode NO Error"},
        {1, "DNS Server Reports Query Format Error"},
        {2, "DNS Server Reports Query Server Error"},
        {3, "DNS Server Reports Query Name Error"},
        {4, "DNS Server Reports Query Not Implemented Error"},
        {5, "DNS Server Reports Query Refused Error"},
        {6, "Server Returned Unknown Error"},
        {15, "Server Returned Unknown Error"},
    };
    for (const auto& [rcode, text] : cases)
        EXPECT_EQ(DNSRCodeText(rcode), text) << rcode;
}

TEST(DnsTexts, ErrorTexts)
{
    // The first value chooses the sentence and the second is the number put into it. Packet size
    // numbers name the check that failed, not a length in bytes. The texts are compared character
    // by character as they stand, so a change of wording breaks callers that match on them.
    const std::tuple<unsigned, int, const char*> cases[] = {
        {1, 1, "Invaild Query Count 1"},
        {2, 23, "Invalid Packet Size 23"},
        {2, 24, "Invalid Packet Size 24"},
        {3, 28, "Received Packet is too small. Less than 4 bytes 28"},
        {4, 42, "Invalid Header Id 42"},
        {5, 29, "Received Packet is too small. Less than 12 bytes 29"},
        {6, 31, "Received Packet is too small. 31"},
    };
    for (const auto& [kind, number, text] : cases)
        EXPECT_EQ(DNSErrorText(kind, number), text) << kind << "/" << number;
}

TEST(DnsTexts, ByteOrderHelpers)
{
    // Values with a zero byte need the length form of std::string, since a plain literal would
    // stop at the zero.
    EXPECT_EQ(WordToBytes(0x1234), std::string("\x12\x34"));
    EXPECT_EQ(WordToBytes(1), std::string("\x00\x01", 2));
    EXPECT_EQ(WordToBytes(0xFF00), std::string("\xFF\x00", 2));
    EXPECT_EQ(BytesToWord(0x12, 0x34), 0x1234);
    EXPECT_EQ(BytesToWord(0xFF, 0xFF), 0xFFFF);
    // 14 * 256 + 16 = 3600. The two rows after it have the top bit set, which would show a sign
    // extended on the way to 32 bits.
    EXPECT_EQ(BytesToLongWord(0, 0, 14, 16), 3600u);
    EXPECT_EQ(BytesToLongWord(0xFF, 0xFF, 0xFF, 0xFF), 4294967295u);
    EXPECT_EQ(BytesToLongWord(0x80, 1, 2, 3), 0x80010203u);
}

// ---------------------------------------------------------------- query building

struct Question {
    // A question as a test writes it down, copied later into the resolver's own item. The class is
    // 1 (IN) unless a row gives another.
    std::string name;
    uint16_t type;
    uint16_t cls = 1;
};

// The expected bytes start after the Id, because BuildQueryPacket draws a new random one for each
// packet; the test compares the Id with the header separately.
struct QueryCase {
    const char* title;
    std::vector<Question> questions;
    uint16_t flags;
    std::string expected; // the bytes after the Id
};

// The ten header bytes after the Id: flags, the question count and three zero counts, as a query
// carries no records. The section is appended as given.
std::string afterId(unsigned flags, unsigned qd, const std::string& section)
{
    Wire w;
    w.u16(flags).u16(qd).u16(0).u16(0).u16(0).raw(section);
    return w;
}

TEST(DnsQuery, GoldenBytes)
{
    // 3 labels of 63 bytes and one of 61: 4 * 64 - 2 octets and the root's.
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    // Rows are title, questions, flags and expected bytes. A name is split at its dots: abc.de
    // becomes 3 abc 2 de 0, and .a..b becomes 0, 1 a, 0, 1 b, 0. Type 12 reverses the labels and
    // adds in-addr.arpa, whether they are digits or not. A type outside the supported ones, such
    // as 28, is sent with the root in place of the name. Split literals like "\x03" "Ab" keep the
    // hex escape from taking in the letters that follow.
    const QueryCase cases[] = {
        {"two labels of 3 and 2 bytes", {{"abc.de", 1}}, 0x0100,
         afterId(0x0100, 1, bytesOf({3, 'a', 'b', 'c', 2, 'd', 'e', 0, 0, 1, 0, 1}))},
        {"a trailing dot adds nothing", {{"abc.de.", 1}}, 0x0100,
         afterId(0x0100, 1, bytesOf({3, 'a', 'b', 'c', 2, 'd', 'e', 0, 0, 1, 0, 1}))},
        {"reverse name under in-addr.arpa", {{"a.b.c.d", 12}}, 0x0100,
         afterId(0x0100, 1, Wire().name("d.c.b.a.in-addr.arpa").u16(12).u16(1))},
        {"reverse of an address with a trailing dot", {{"192.0.2.10.", 12}}, 0,
         afterId(0, 1, Wire().name("10.2.0.192.in-addr.arpa").u16(12).u16(1))},
        {"type 28 is asked for the root alone", {{"www.example", 28}}, 0,
         afterId(0, 1, bytesOf({0, 0, 28, 0, 1}))},
        {"RD alone is bytes 1 and 0", {{"x", 1}}, 0x0100,
         afterId(0x0100, 1, bytesOf({1, 'x', 0, 0, 1, 0, 1}))},
        {"caller's flags are kept exactly", {{"x", 1}}, 0xFFFF,
         afterId(0xFFFF, 1, bytesOf({1, 'x', 0, 0, 1, 0, 1}))},
        {"two questions in list order", {{"a.example", 1}, {"b.example", 15, 3}}, 0x0100,
         afterId(0x0100, 2, Wire().question("a.example", 1).question("b.example", 15, 3))},
        {"empty name is the root", {{"", 2}}, 0, afterId(0, 1, bytesOf({0, 0, 2, 0, 1}))},
        {"leading and double dots give empty labels", {{".a..b", 1}}, 0,
         afterId(0, 1, bytesOf({0, 1, 'a', 0, 1, 'b', 0, 0, 1, 0, 1}))},
        {"no case change, any byte carried", {{std::string("Ab\0.C\xFF", 6), 16}}, 0,
         afterId(0, 1, std::string("\x03" "Ab\0\x02" "C\xFF\x00\x00\x10\x00\x01", 12))},
        {"a label of 63 bytes in a name of 255 octets", {{longest, 1}}, 0,
         afterId(0, 1, Wire().name(longest).u16(1).u16(1))},
    };
    for (const QueryCase& c : cases) {
        TIdDNSResolver resolver;
        resolver.Header.Flags = c.flags;
        for (const Question& q : c.questions) {
            TQuestionItem& item = resolver.Questions.Add();
            item.QName = q.name;
            item.QType = q.type;
            item.QClass = q.cls;
        }
        // Fills the packet, its size, the question count and a new Id, all from the question list
        // and the flags set above.
        resolver.BuildQueryPacket();
        const std::string& packet = resolver.QueryPacket;
        ASSERT_GE(packet.size(), 2u) << c.title;
        EXPECT_EQ(packet.substr(0, 2), WordToBytes(resolver.Header.Id)) << c.title;
        EXPECT_EQ(escaped(packet.substr(2)), escaped(c.expected)) << c.title;
        EXPECT_EQ(resolver.QueryPacketSize, static_cast<int>(packet.size())) << c.title;
        // The caller does not set this count; it is taken from the length of the list.
        EXPECT_EQ(resolver.Header.QdCount, c.questions.size()) << c.title;
    }
}

TEST(DnsQuery, EveryTypeGetsTheQNameOfItsKind)
{
    const std::set<int> named = {1, 2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 252, 253, 255};
    const std::string asName = Wire().labels("1.2.3.4");
    const std::string asReverse = Wire().labels("4.3.2.1.in-addr.arpa");
    for (int type = 0; type <= 300; ++type) {
        // MD, MF and MAILA are refused with an error instead of a packet; the next test covers
        // them.
        if (type == 3 || type == 4 || type == 254)
            continue;
        TIdDNSResolver resolver;
        TQuestionItem& q = resolver.Questions.Add();
        q.QName = "1.2.3.4";
        q.QType = static_cast<uint16_t>(type);
        q.QClass = 1;
        resolver.BuildQueryPacket();
        // labels writes a name without its final zero byte, so that byte is added in the
        // comparison. For the remaining types the text is empty and the zero byte alone is the
        // root.
        const std::string labels = type == 12 ? asReverse : named.count(type) ? asName : "";
        EXPECT_EQ(escaped(resolver.QueryPacket.substr(12)),
                  escaped(labels + Wire().u8(0).u16(static_cast<unsigned>(type)).u16(1).str()))
            << type;
    }
}

TEST(DnsQuery, RefusedQueriesKeepThePreviousPacket)
{
    const std::string label64(64, 'l');
    const std::string label63(63, 'l');
    // 4 labels of 63 bytes: 256 octets with the root.
    const std::string name256 = label63 + "." + label63 + "." + label63 + "." + label63;
    // Under in-addr.arpa (13 octets) a name of 243 octets becomes 256.
    const std::string reverse256 = label63 + "." + label63 + "." + label63 + "." + std::string(49, 'r');
    // Three labels of 63 take 192 octets, the one of 48 takes 49, in-addr.arpa takes 13 and the
    // root 1: 255 together, the longest name still sent. One more letter makes 256.
    const std::string reverse255 = label63 + "." + label63 + "." + label63 + "." + std::string(48, 'r');
    struct Refusal {
        std::vector<Question> questions;
        const char* error;
    };
    const char* const longLabel = "Query name has a label longer than 63 bytes";
    const char* const longName = "Query name is longer than 255 bytes";
    // The checks cover the whole list: a valid first question does not save a query whose second
    // one is refused. They also apply to type 12 before and after the reversal: a label that is
    // too long inside the address, and a name that passes the limit only with in-addr.arpa added.
    const Refusal cases[] = {
        {{}, "Invaild Query Count 1"},
        {{{"x.example", 3}}, "MD is an Obsolete Command. Use MX."},
        {{{"x.example", 4}}, "MF is an Obsolete Command. USE MX."},
        {{{"x.example", 254}}, "MailA is an Obsolete Command. USE MX."},
        {{{"x.example", 1}, {"x.example", 254}}, "MailA is an Obsolete Command. USE MX."},
        {{{label64 + ".example", 1}}, longLabel},
        {{{"www." + label64, 15}}, longLabel},
        {{{"1.2." + label64 + ".4", 12}}, longLabel},
        {{{"x.example", 1}, {label64, 16}}, longLabel},
        {{{name256, 1}}, longName},
        {{{name256 + ".", 2}}, longName},
        {{{reverse256, 12}}, longName},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.error);
        // A valid packet is built first, so the refused build has something to spoil. Its size is
        // compared afterwards.
        TIdDNSResolver resolver;
        TQuestionItem& ok = resolver.Questions.Add();
        ok.QName = "ok.example";
        ok.QType = 1;
        resolver.BuildQueryPacket();
        const int previousSize = resolver.QueryPacketSize;

        resolver.Questions.Clear();
        for (const Question& q : c.questions) {
            TQuestionItem& item = resolver.Questions.Add();
            item.QName = q.name;
            item.QType = q.type;
            item.QClass = q.cls;
        }
        try {
            resolver.BuildQueryPacket();
            // Reached only when the build did not throw. It records a failure and lets the size
            // check below run as well.
            ADD_FAILURE() << "no error";
        } catch (const EIdDnsResolverError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(resolver.QueryPacketSize, previousSize);
        EXPECT_LT(resolver.Header.Id, 62000);
    }
    // The longest names that are still sent.
    for (const Question& q : {Question{label63 + "." + label63 + "." + label63 + "." +
                                           std::string(61, 'x'), 1},
                              Question{reverse255, 12}}) {
        TIdDNSResolver resolver;
        TQuestionItem& item = resolver.Questions.Add();
        item.QName = q.name;
        item.QType = q.type;
        item.QClass = 1;
        resolver.BuildQueryPacket();
        // 12 bytes of header, 255 octets of name, and 4 for type and class. In the first row the
        // name is 3 * 64 + 62 + 1 octets.
        EXPECT_EQ(resolver.QueryPacketSize, 12 + 255 + 4) << q.type;
    }
}

TEST(DnsQuery, IdsAreRandomBelow62000AndWrittenHighByteFirst)
{
    TIdDNSResolver resolver;
    TQuestionItem& q = resolver.Questions.Add();
    q.QName = "example";
    q.QType = 1;
    std::set<uint16_t> ids;
    uint16_t highest = 0;
    for (int i = 0; i < 3000; ++i) {
        // The same resolver builds each packet, so the Id must be drawn anew per build and not
        // once per object.
        resolver.BuildQueryPacket();
        const uint16_t id = resolver.Header.Id;
        ASSERT_LT(id, 62000);
        // Reads the first two bytes as high and low byte, which checks the byte order on the wire
        // against the number in the header.
        ASSERT_EQ(BytesToWord(static_cast<uint8_t>(resolver.QueryPacket[0]),
                              static_cast<uint8_t>(resolver.QueryPacket[1])),
                  id);
        ids.insert(id);
        highest = std::max(highest, id);
    }
    // The whole range is used, not only the constructor's first 10000.
    EXPECT_GT(highest, 55000);
    EXPECT_GT(ids.size(), 2800u);
}

// ---------------------------------------------------------------- reply decoding: errors

struct ErrorCase {
    // A reply that must be refused and the exact text it must give. With querySize left at 0, its
    // length is not compared with a query's.
    const char* title;
    std::string reply;
    std::string error;
    int querySize = 0;
};

// The text for a failed check inside the packet. The rows below begin their titles with the same
// number.
std::string packetSize(int code)
{
    return DNSErrorText(2, code);
}

// One answer with the root as owner name, then the record's fixed part and its RDATA.
std::string oneAnswer(unsigned type, const std::string& data)
{
    // The fixed part ends 11 bytes after the header, so RDATA starts at offset 23. RDLENGTH is the
    // true length of data, so a cut record here fails in the parser of its type and not in the
    // RDLENGTH check.
    return H(0, 1).u8(0).rr(type, 1, 60, data);
}

// The replies are used twice: here for their texts, and again in the test that compares decoding
// with and without reused names. A new row therefore takes part in both.
std::vector<ErrorCase> errorCases()
{
    // The header is checked in steps. Fewer than 4 bytes cannot hold Id and flags. Then the Id is
    // compared, then RCODE is read, and after that 12 bytes are required. That is why four bytes
    // with RCODE 3 report a name error, while four bytes with RCODE 0 are too small.
    const std::string tooSmall4 = "Received Packet is too small. Less than 4 bytes 28";
    const std::string tooSmall12 = "Received Packet is too small. Less than 12 bytes 29";
    // Two roots, for MNAME and RNAME. The SOA rows add one number after another to it, so that
    // each of them ends at the next check.
    const std::string soaStart = bytesOf({0, 0});
    // In the row with ptr(12 + 7), the question fills offsets 12 to 18, so the pointer stands at
    // 19 and points at itself. Its first byte, 0xC0, is then read as a label of 192 bytes, which
    // runs past the reply. In the row with a query of 20 bytes the reply has 12 + 3 + 4 = 19.
    // Numbers 31 to 33 mean that a later section was announced but the reply ended before it; the
    // number tells after which section.
    std::vector<ErrorCase> cases = {
        {"empty reply (a time-out)", "", tooSmall4},
        {"three bytes", bytesOf({0x12, 0x34, 0x81}), tooSmall4},
        {"another Id gives the query's Id", Wire().header(0x4321, ReplyFlags, 0, 0, 0, 0),
         "Invalid Header Id 4660"},
        {"four bytes, RCODE 0", bytesOf({0x12, 0x34, 0x81, 0x80}), tooSmall12},
        {"eleven bytes", H(0, 0).str().substr(0, 11), tooSmall12},
        {"RCODE 1", bytesOf({0x12, 0x34, 0x81, 0x81}), "DNS Server Reports Query Format Error"},
        {"RCODE 2", bytesOf({0x12, 0x34, 0x81, 0x82}), "DNS Server Reports Query Server Error"},
        {"RCODE 3 in four bytes", bytesOf({0x12, 0x34, 0x81, 0x83}),
         "DNS Server Reports Query Name Error"},
        {"RCODE 3 in a full reply", H(1, 0, 0, 0, 0x8183).question("x.example", 1),
         "DNS Server Reports Query Name Error"},
        {"RCODE 4", bytesOf({0x12, 0x34, 0x81, 0x84}),
         "DNS Server Reports Query Not Implemented Error"},
        {"RCODE 5", bytesOf({0x12, 0x34, 0x81, 0x85}), "DNS Server Reports Query Refused Error"},
        {"RCODE 9", bytesOf({0x12, 0x34, 0x81, 0x89}), "Server Returned Unknown Error"},
        {"RCODE 15 whatever the other bits", bytesOf({0x12, 0x34, 0x00, 0x0F}),
         "Server Returned Unknown Error"},
        {"shorter than the query sent", H(1, 0).question("a", 1), DNSErrorText(5, 30), 20},

        {"2: question name starts beyond the reply", H(1, 0), packetSize(2)},
        {"2: pointer without its second byte", H(1, 0).u8(0xC0), packetSize(2)},
        {"2: pointer leads beyond the reply", H(1, 0).ptr(0x20).u16(1).u16(1), packetSize(2)},
        {"2: any byte of 64 or more is a pointer", H(1, 0).u8(0x7F).u8(0xFF).u16(1).u16(1),
         packetSize(2)},
        {"3: label runs past the reply", H(1, 0).raw("\x05" "ab"), packetSize(3)},
        {"3: the byte at a pointer's target is a label length, never a pointer",
         H(1, 1).question("a", 1).ptr(12 + 7).rr(1, 1, 0, "\x7f\0\0\x01"), packetSize(3)},
        {"4: no byte for the TYPE", H(1, 0).u8(0), packetSize(4)},
        {"4: with one byte left after a label the name ends there, unread",
         H(1, 0).raw("\x01" "a\x05"), packetSize(4)},
        {"5: one byte from the TYPE", H(1, 0).u8(0).u8(0), packetSize(5)},
        {"5: two bytes from the TYPE", H(1, 0).u8(0).u16(1), packetSize(5)},
        {"6: three bytes from the TYPE", H(1, 0).u8(0).u16(1).u8(0), packetSize(6)},
        {"7: A record of two bytes", oneAnswer(1, bytesOf({127, 0})), packetSize(7)},
        {"8: NS name without its end", oneAnswer(2, "\x01x"), packetSize(8)},
        {"8: PTR name without its end", oneAnswer(12, "\x01x"), packetSize(8)},
        {"9: SOA ends after MNAME", oneAnswer(6, bytesOf({0})), packetSize(9)},
        {"10: SOA with SERIAL alone", oneAnswer(6, Wire().raw(soaStart).u32(1)), packetSize(10)},
        {"11: SOA ends after REFRESH", oneAnswer(6, Wire().raw(soaStart).u32(1).u32(2)),
         packetSize(11)},
        {"12: SOA ends after RETRY", oneAnswer(6, Wire().raw(soaStart).u32(1).u32(2).u32(3)),
         packetSize(12)},
        {"13: SOA ends after EXPIRE",
         oneAnswer(6, Wire().raw(soaStart).u32(1).u32(2).u32(3).u32(4)), packetSize(13)},
        {"14: SOA MINIMUM of three bytes",
         oneAnswer(6, Wire().raw(soaStart).u32(1).u32(2).u32(3).u32(4).raw("\0\0\0")),
         packetSize(14)},
        {"15: WKS of four bytes", oneAnswer(11, Wire().u32(0x7F000001)), packetSize(15)},
        {"16: WKS bit map of seven bytes",
         oneAnswer(11, Wire().u32(0x7F000001).u8(6).raw("\x01\x02\x03\x04\x05\x06\x07")),
         packetSize(16)},
        {"17: HINFO CPU string at the end", oneAnswer(13, "\x03" "abc"), packetSize(17)},
        {"18: HINFO OS string cut", oneAnswer(13, "\x03" "abc\x05" "UNI"), packetSize(18)},
        {"19: MINFO ends after RMAILBX", oneAnswer(14, bytesOf({0})), packetSize(19)},
        {"20: MINFO whose EMAILBX ends the reply", oneAnswer(14, bytesOf({0, 0})),
         packetSize(20)},
        {"21: MX of two bytes", oneAnswer(15, bytesOf({0, 10})), packetSize(21)},
        {"22: MX with two bytes for EXCHANGE", oneAnswer(15, bytesOf({0, 10, 0, 0})),
         packetSize(22)},
        {"23: nine bytes after the owner name", H(0, 1).u8(0).raw("123456789"), packetSize(23)},
        {"23: empty RDATA at the very end", H(0, 1).u8(0).rr(99, 1, 0, ""), packetSize(23)},
        {"23: RDATA runs past the reply", H(0, 1).u8(0).rrLength(1, 1, 0, 5, "\x01\x02\x03\x04"),
         packetSize(23)},
        {"31: records announced, no byte after the questions", H(0, 1),
         DNSErrorText(6, 31)},
        {"31: records announced, one byte after the questions", H(0, 0, 0, 1).u8(0),
         DNSErrorText(6, 31)},
        {"32: authority announced, nothing after the answers",
         H(0, 1, 1).u8(0).rr(1, 1, 0, "\x01\x02\x03\x04"), DNSErrorText(6, 32)},
        {"32: additional announced, one byte after the answers",
         H(0, 1, 0, 1).u8(0).rr(1, 1, 0, "\x01\x02\x03\x04").u8(0), DNSErrorText(6, 32)},
        {"33: additional announced, nothing after the authority",
         H(0, 0, 1, 1).u8(0).rr(1, 1, 0, "\x01\x02\x03\x04"), DNSErrorText(6, 33)},
        {"MD record", oneAnswer(3, bytesOf({0})), "MD is an Obsolete Command. Use MX."},
        {"MF record", oneAnswer(4, bytesOf({0})), "MF is an Obsolete Command. USE MX."},
        {"MAILB record", oneAnswer(253, bytesOf({0})), "-Err 501 MailB is not implemented"},
        {"MAILA record", oneAnswer(254, bytesOf({0})), "MailA is an Obsolete Command. USE MX."},
        {"MAILA record in the additional section",
         H(0, 0, 0, 1).u8(0).rr(254, 1, 0, bytesOf({0, 0})), "MailA is an Obsolete Command. USE MX."},
    };
    return cases;
}

TEST(DnsDecode, EveryCheckPointHasItsText)
{
    for (const ErrorCase& c : errorCases()) {
        // A new resolver per row, so a result cannot come from the row before it.
        TIdDNSResolver resolver;
        const Outcome outcome = decode(resolver, c.reply, c.querySize);
        EXPECT_FALSE(outcome.ok) << c.title;
        EXPECT_EQ(outcome.error, c.error) << c.title << "\n" << escaped(c.reply);
    }
}

TEST(DnsDecode, RejectedHeadersLeaveEveryListEmpty)
{
    TIdDNSResolver resolver;
    // The lists start filled, to show that a reply refused at the header still removes older
    // results. The three replies fail in different ways: empty, RCODE 3 and a foreign Id.
    resolver.Answers.Add();
    resolver.Questions.Add();
    for (const std::string& reply : {std::string(), bytesOf({0x12, 0x34, 0x81, 0x83}),
                                     Wire().header(1, ReplyFlags, 1, 1, 0, 0).str()}) {
        EXPECT_FALSE(decode(resolver, reply).ok);
        EXPECT_EQ(resolver.Questions.Count() + resolver.Answers.Count() +
                      resolver.Authority.Count() + resolver.Additional.Count(),
                  0);
        // After a refused header this is the plain length of the reply. After a full decoding it
        // is one more than the offset where reading stopped, as the result cases below show.
        EXPECT_EQ(resolver.ReplyPacketSize, static_cast<int>(reply.size()));
    }
}

TEST(DnsDecode, AnErrorKeepsWhatWasReadBeforeIt)
{
    // The second answer's RDATA runs past the reply.
    const std::string reply = H(0, 2, 1)
                                  .name("a.example").rr(1, 1, 3600, "\x0a\x00\x00\x01")
                                  .name("b.example").rrLength(16, 1, 60, 9, "\x03" "abc");
    // The cut record announces 9 bytes of RDATA and has 4. Its item was added and its fixed part
    // filled before the length check, so it stays in the list with an empty RawRData. Callers that
    // catch the error can still find the first answer, but must expect a last item that is
    // incomplete.
    TIdDNSResolver resolver;
    const Outcome outcome = decode(resolver, reply);
    EXPECT_EQ(outcome.error, packetSize(23));
    ASSERT_EQ(resolver.Answers.Count(), 2);
    EXPECT_EQ(resolver.Answers[0].RData.HostAddress, "10.0.0.1");
    const TIdDNSResourceItem& cut = resolver.Answers[1];
    EXPECT_EQ(cut.RRName, "b.example");
    EXPECT_EQ(cut.RRType, 16);
    EXPECT_EQ(cut.RDLength, 9);
    EXPECT_EQ(cut.RawRData, "");
    // The counts are the announced ones, so they may be larger than the lists: one authority
    // record is announced here and none was read.
    EXPECT_EQ(resolver.Header.AnCount, 2);
    EXPECT_EQ(resolver.Header.NsCount, 1);
}

// ---------------------------------------------------------------- compression pointer loops

struct LoopCase {
    // No error field is needed, as the loops must end with the same text.
    const char* title;
    std::string reply;
};

std::vector<LoopCase> loopCases()
{
    std::vector<LoopCase> cases;
    // A label followed by a pointer back to that label.
    cases.push_back({"one label pointing at itself", H(1, 0).raw("\x01" "a").ptr(12).u16(1).u16(1)});
    // Two names that point at each other.
    {
        // The first name takes 4 bytes and its type and class 4 more, so it fills 12 to 19 and the
        // second starts at 20. Reading goes a, b, a, b and so on. The second name is not counted
        // as a question; it is reached through the pointer alone.
        Wire w = H(1, 0);
        w.raw("\x01" "a").ptr(20).u16(1).u16(1); // offsets 12..19
        w.raw("\x01" "b").ptr(12);               // offset 20
        cases.push_back({"two names pointing at each other", w});
    }
    // A pointer to a byte of 64 or more, which is read as a long label ending in a pointer back.
    {
        // A length of 64 counts as a label only because a pointer leads to it; the same byte met
        // in sequence would be a pointer itself. After its 64 letters the pointer returns to 18,
        // and the round repeats.
        Wire w = H(1, 0);
        w.ptr(18).u16(1).u16(1);                        // offsets 12..17
        w.u8(64).raw(std::string(64, 'x')).ptr(18);     // offset 18
        cases.push_back({"a long label after a jump that points back", w});
    }
    // The same kinds inside records: an owner name and an MX exchange.
    {
        // The owner name starts at 12, right after the header, since there is no question. It
        // reads own, own, own until the limit.
        Wire w = H(0, 1);
        w.raw("\x03" "own").ptr(12).rr(1, 1, 0, "\x01\x02\x03\x04");
        cases.push_back({"an owner name pointing at itself", w});
    }
    {
        // The root owner is at 12, the fixed part at 13 to 22, and RDATA starts at 23. The
        // preference takes two bytes, so the exchange name starts at 25, where its own pointer
        // leads.
        Wire w = H(0, 1);
        w.u8(0).rr(15, 1, 0, Wire().u16(10).raw("\x02" "mx").ptr(25));
        cases.push_back({"an MX exchange pointing at itself", w});
    }
    return cases;
}

TEST(DnsDecode, PointerLoopsEndWithAnError)
{
    for (const LoopCase& c : loopCases()) {
        TIdDNSResolver resolver;
        const Outcome outcome = decode(resolver, c.reply);
        // Number 25 is the check on the length of a name. The byte a pointer leads to is read as a
        // label length, so each round of a loop adds at least one label, and the name passes 255
        // octets after a limited number of steps. No separate count of jumps is needed for that.
        EXPECT_EQ(outcome.error, "Invalid Packet Size 25") << c.title << "\n" << escaped(c.reply);
    }
}

// ---------------------------------------------------------------- the longest name

std::string letters(int labels)
{
    // 127 labels give 127 letters and 126 dots, the 253 bytes expected below.
    std::string text = "a";
    for (int k = 1; k < labels; ++k)
        text += ".a";
    return text;
}

// One question whose name is a pointer to a chain of one-letter labels, each followed by a
// pointer to the next, the last by a pointer to a zero byte: labels + 1 pointers.
std::string pointerPerLabel(int labels)
{
    Wire w = H(1, 0);
    // The first label comes after the question: 12 bytes of header, 2 of pointer, 4 of type and
    // class, which makes 18. A link of the chain takes 4 bytes, two for the label and two for the
    // pointer, so link k is at 18 + 4k and the last pointer leads to the zero byte.
    const unsigned first = 12 + 2 + 4;
    w.ptr(first).u16(1).u16(1);
    for (int k = 0; k < labels; ++k)
        w.raw("\x01" "a").ptr(first + 4 * static_cast<unsigned>(k + 1));
    w.u8(0);
    return w;
}

// Labels of 63 bytes, then one of `last` bytes: 64 octets per full label.
std::string longLabels(int full, int last)
{
    // longLabels(3, 61) is 3 * 64 + 61 = 253 bytes of text, and 3 * 64 + 62 + 1 = 255 octets on
    // the wire. Each full label has its own letter, so a mixed-up order would show.
    std::string dotted;
    for (int k = 0; k < full; ++k)
        dotted += std::string(63, static_cast<char>('a' + k)) + ".";
    return dotted + std::string(static_cast<size_t>(last), 'z');
}

// nameLength counts the dotted text, which is two less than the octets: there is a dot between
// labels instead of a length byte before each one, and no root. Rows that fail leave it at 0, and
// it is not looked at.
struct LengthCase {
    const char* title;
    std::string reply;
    std::string error;  // empty: decodes
    size_t nameLength;  // of the last question's or record's name
};

std::vector<LengthCase> lengthCases()
{
    // The limit applies to the finished name however it was put together: written out, through
    // pointers, or from a name decoded before. A label of 254 bytes fails because 1 + 254 + 1 is
    // 256. With longLabels(3, 59) the target has 192 + 60 + 1 = 253 octets, and the label b adds
    // 2, just reaching 255; before a target of 255 the same label is too much.
    const std::string tooLong = packetSize(25);
    std::vector<LengthCase> cases = {
        {"255 octets: 127 labels each reached by a pointer, 128 pointers", pointerPerLabel(127),
         "", 253},
        {"256 octets: 128 labels reached by pointers", pointerPerLabel(128), tooLong, 0},
        {"255 octets written out", H(1, 0).question(longLabels(3, 61), 1), "", 253},
        {"256 octets written out", H(1, 0).question(longLabels(3, 62), 1), tooLong, 0},
        {"a label of 200 bytes read after a jump",
         H(1, 0).ptr(18).u16(1).u16(1).u8(200).raw(std::string(200, 'x')).u8(0), "", 200},
        {"a label of 254 bytes read after a jump has no room for the root",
         H(1, 0).ptr(18).u16(1).u16(1).u8(254).raw(std::string(254, 'x')).u8(0), tooLong, 0},
        // Names decoded before are reused; their length still counts.
        {"a pointer to the longest name is that name",
         H(1, 1).question(longLabels(3, 61), 1).ptr(12).rr(1, 1, 0, "\x01\x02\x03\x04"), "",
         253},
        {"a label before a pointer to the longest name is too long",
         H(1, 1).question(longLabels(3, 61), 1).raw("\x01" "b").ptr(12)
             .rr(1, 1, 0, "\x01\x02\x03\x04"),
         tooLong, 0},
        {"a label before a pointer to a name of 253 octets reaches 255",
         H(1, 1).question(longLabels(3, 59), 1).raw("\x01" "b").ptr(12)
             .rr(1, 1, 0, "\x01\x02\x03\x04"),
         "", 253},
    };
    // A reply built to amplify: 4 KB of 63-byte labels, and 200 questions pointing into it at
    // successive labels, each of which would read on to the end of the run.
    {
        Wire w = H(200, 0);
        // A question takes 6 bytes, two of pointer and four of type and class, so the run of
        // labels starts at 1212. The questions lead to its 64 labels in turn. Four labels already
        // make 256 octets, so the very first question has to end the decoding instead of reading
        // the whole run.
        const unsigned run = 12 + 200 * 6;
        for (unsigned k = 0; k < 200; ++k)
            w.ptr(run + 64 * (k % 64)).u16(1).u16(1);
        for (int k = 0; k < 64; ++k)
            w.u8(63).raw(std::string(63, 'r'));
        w.u8(0);
        cases.push_back({"names re-reading a 4 KB run of labels", w, tooLong, 0});
    }
    return cases;
}

TEST(DnsDecode, NamesUpTo255OctetsDecodeAndLongerOnesAreAnError)
{
    for (const LengthCase& c : lengthCases()) {
        SCOPED_TRACE(c.title);
        TIdDNSResolver resolver;
        const Outcome outcome = decode(resolver, c.reply);
        EXPECT_EQ(outcome.error, c.error);
        // A refused reply has no name to measure; its text was compared above.
        if (!outcome.ok)
            continue;
        // When the reply has an answer, the owner name of that record is the one the row is about,
        // since it is made from the question's name.
        const std::string& name = resolver.Answers.Count() ? resolver.Answers[0].RRName
                                                           : resolver.Questions[0].QName;
        EXPECT_EQ(name.size(), c.nameLength);
    }
    // The table compares lengths alone, so the longest chain of pointers is decoded once more for
    // its text.
    TIdDNSResolver resolver;
    ASSERT_TRUE(decode(resolver, pointerPerLabel(127)).ok);
    EXPECT_EQ(resolver.Questions[0].QName, letters(127));
    EXPECT_EQ(resolver.Questions[0].QType, 1);
}

// ---------------------------------------------------------------- reply decoding: results

struct ResultCase {
    // check receives the decoded resolver as const, so a check cannot change what it looks at.
    // Most rows leave querySize at 0.
    const char* title;
    std::string reply;
    std::function<void(const TIdDNSResolver&)> check;
    int querySize = 0;
};

const unsigned QName = 12; // offset of the first question's name

std::vector<ResultCase> resultCases()
{
    // DecodingTwiceGivesTheSameResults takes the entry with index 3, a label followed by a
    // pointer. Rows put in before that one change which reply it decodes, and its count of one
    // answer may no longer fit.
    std::vector<ResultCase> cases;
    cases.push_back({"no question, the owner name starts at position 13",
                     H(0, 1).name("host.example").rr(1, 1, 60, "\x0a\x07\x00\xff"),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Answers.Count(), 1);
                         EXPECT_EQ(r.Answers[0].RRName, "host.example");
                         EXPECT_EQ(r.Answers[0].RData.HostAddress, "10.7.0.255");
                         EXPECT_EQ(r.Questions.Count(), 0);
                     }});
    // The second question has type and class of its own, so values carried over from the first
    // would show.
    cases.push_back({"two questions",
                     H(2, 0).question("a.example", 1).question("b.example", 15, 3),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Questions.Count(), 2);
                         EXPECT_EQ(r.Questions[0].QName, "a.example");
                         EXPECT_EQ(r.Questions[0].QType, 1);
                         EXPECT_EQ(r.Questions[0].QClass, 1);
                         EXPECT_EQ(r.Questions[1].QName, "b.example");
                         EXPECT_EQ(r.Questions[1].QType, 15);
                         EXPECT_EQ(r.Questions[1].QClass, 3);
                     }});
    // A pointer ends a name without a zero byte, so TYPE follows its second byte directly.
    // Skipping one byte too many would shift each field of the record.
    cases.push_back({"owner as a pointer, TYPE right after it",
                     H(1, 1).question("www.example.com", 1).ptr(QName).rr(1, 1, 3600,
                                                                        "\xc0\x00\x02\x01"),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Answers.Count(), 1);
                         const TIdDNSResourceItem& a = r.Answers[0];
                         EXPECT_EQ(a.RRName, "www.example.com");
                         EXPECT_EQ(a.RRType, 1);
                         EXPECT_EQ(a.RRClass, 1);
                         EXPECT_EQ(a.TTL, 3600u);
                         EXPECT_EQ(a.RDLength, 4);
                         EXPECT_EQ(a.RData.HostAddress, "192.0.2.1");
                     }});
    // The question's name starts at 12 with 3 www, four bytes, so QName + 4 is the label example.
    // The owner is then mail followed by example.com.
    cases.push_back({"a label and a pointer",
                     H(1, 1).question("www.example.com", 15).raw("\x04" "mail").ptr(QName + 4)
                         .rr(1, 1, 60, "\x00\x00\x00\x00"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers[0].RRName, "mail.example.com");
                         EXPECT_EQ(r.Answers[0].RData.HostAddress, "0.0.0.0");
                     }});
    cases.push_back({"the root as question name",
                     H(1, 0).u8(0).u16(2).u16(1),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Questions[0].QName, "");
                         EXPECT_EQ(r.Questions[0].QType, 2);
                         EXPECT_EQ(r.Questions[0].QClass, 1);
                     }});
    // The byte at the target is 0, which ends the name at once: the result is an empty text and
    // not an error.
    cases.push_back({"a pointer to the root",
                     H(1, 1).u8(0).u16(2).u16(1).ptr(QName).rr(2, 1, 60,
                                                                Wire().name("a.root-servers.net")),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers[0].RRName, "");
                         EXPECT_EQ(r.Answers[0].RData.DomainName, "a.root-servers.net");
                     }});
    // RDLENGTH is written by hand: 6 for ns1 and a pointer, 1 + 10 + 2 = 13 for hostmaster and a
    // pointer, and 20 for five numbers of four bytes. The bytes 14 and 16 give 14 * 256 + 16 =
    // 3600, and 1, 0 gives 256. The last number is the largest that 32 bits hold, so a signed
    // result would show.
    cases.push_back(
        {"SOA: TTL 0,0,14,16 and SERIAL 0,0,1,0",
         H(1, 1).question("example.com", 6).ptr(QName)
             .u16(6).u16(1).raw(bytesOf({0, 0, 14, 16})).u16(6 + 13 + 20)
             .raw("\x03" "ns1").ptr(QName).raw("\x0a" "hostmaster").ptr(QName)
             .raw(bytesOf({0, 0, 1, 0})).u32(7200).u32(900).u32(1209600).u32(4294967295u),
         [](const TIdDNSResolver& r) {
             const TIdDNSResourceItem& soa = r.Answers[0];
             EXPECT_EQ(soa.TTL, 3600u);
             EXPECT_EQ(soa.RData.SoaMName, "ns1.example.com");
             EXPECT_EQ(soa.RData.SoaRName, "hostmaster.example.com");
             EXPECT_EQ(soa.RData.SoaSerial, 256u);
             EXPECT_EQ(soa.RData.SoaRefresh, 7200u);
             EXPECT_EQ(soa.RData.SoaRetry, 900u);
             EXPECT_EQ(soa.RData.SoaExpire, 1209600u);
             EXPECT_EQ(soa.RData.SoaMinimum, 4294967295u);
             EXPECT_EQ(soa.RData.DomainName, "");
         }});
    // RawRData is the whole RDATA, so a TXT record with several strings still has their length
    // bytes. A caller has to split it: 5 hello 5 world.
    cases.push_back({"TXT keeps its RDATA with the length bytes",
                     H(0, 1).u8(0).rr(16, 1, 0, "\x05hello\x05world"),
                     [](const TIdDNSResolver& r) {
                         const TIdDNSResourceItem& t = r.Answers[0];
                         EXPECT_EQ(t.RawRData, "\x05hello\x05world");
                         EXPECT_EQ(t.RData.DomainName, "");
                         EXPECT_EQ(t.RData.HostAddress, "");
                     }});
    // The bytes c0 0c would be a pointer to offset 12 if they were read as a name. Coming back
    // unchanged shows that nothing was parsed.
    cases.push_back({"NULL, AXFR and * keep their RDATA unparsed",
                     H(0, 3).u8(0).rr(10, 1, 0, std::string("\xde\xad\0\xef", 4))
                         .u8(0).rr(252, 1, 0, "\x01x").u8(0).rr(255, 1, 0, "\xc0\x0c"),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Answers.Count(), 3);
                         EXPECT_EQ(r.Answers[0].RawRData, std::string("\xde\xad\0\xef", 4));
                         EXPECT_EQ(r.Answers[1].RawRData, "\x01x");
                         EXPECT_EQ(r.Answers[2].RawRData, "\xc0\x0c");
                     }});
    // The record still counts, with its type and length but without its bytes. The A record after
    // it decodes correctly only if reading went on exactly 16 bytes further.
    cases.push_back({"an unknown type is kept empty and skipped by its RDLENGTH",
                     H(0, 2).u8(0).rr(28, 1, 0, std::string(16, '\x01'))
                         .u8(0).rr(1, 1, 0, "\x01\x02\x03\x04"),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Answers.Count(), 2);
                         EXPECT_EQ(r.Answers[0].RRType, 28);
                         EXPECT_EQ(r.Answers[0].RDLength, 16);
                         EXPECT_EQ(r.Answers[0].RawRData, "");
                         EXPECT_EQ(r.Answers[0].RData.HostAddress, "");
                         EXPECT_EQ(r.Answers[1].RData.HostAddress, "1.2.3.4");
                     }});
    cases.push_back({"HINFO of 3 and 5 bytes ending the reply",
                     H(0, 1).u8(0).rr(13, 1, 0, "\x03" "VAX\x05" "UNIX!"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers[0].RData.HinfoCpu, "VAX");
                         EXPECT_EQ(r.Answers[0].RData.HinfoOs, "UNIX!");
                     }});
    // Running out of bytes exactly at a record's end closes the last section without an error, so
    // AnCount can be larger than the list. An A record with a root owner takes 1 + 10 + 4 = 15
    // bytes; reading stops at offset 42 and the size is 43.
    cases.push_back({"3 answers announced, the reply ends after 2",
                     H(0, 3).u8(0).rr(1, 1, 0, "\x01\x01\x01\x01").u8(0).rr(1, 1, 0, "\x02\x02\x02\x02"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Header.AnCount, 3);
                         ASSERT_EQ(r.Answers.Count(), 2);
                         EXPECT_EQ(r.Answers[1].RData.HostAddress, "2.2.2.2");
                         EXPECT_EQ(r.ReplyPacketSize, 12 + 2 * 15 + 1);
                     }});
    // A single byte cannot be a record, so it is left unread and the section ends. The size counts
    // up to the end of the first record and leaves that byte out.
    cases.push_back({"one byte after a record ends its section",
                     H(0, 2).u8(0).rr(1, 1, 0, "\x01\x01\x01\x01").u8(0xC0),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers.Count(), 1);
                         EXPECT_EQ(r.ReplyPacketSize, 12 + 15 + 1);
                     }});
    // 0x40 is the smallest byte taken for a pointer. Its low six bits are 0, so the offset is 12,
    // the same as with 0xC0 before it.
    cases.push_back({"a label of 64 or more inside a name is a pointer",
                     H(1, 1).question("example.com", 1).raw("\x03" "www").u8(0x40).u8(12)
                         .rr(1, 1, 0, "\x01\x02\x03\x04"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers[0].RRName, "www.example.com");
                     }});
    cases.push_back({"bytes after the last section are ignored",
                     H(0, 1).u8(0).rr(1, 1, 0, "\x01\x01\x01\x01").raw("garbage"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers.Count(), 1);
                         EXPECT_EQ(r.ReplyPacketSize, 12 + 15 + 1);
                     }});
    // The second exchange has labels of 60, 60, 60 and 58, which take 242 octets, and example.com
    // adds 13 with the root: 255. As text that is 253 bytes, which a short text of 255 holds
    // without cutting. Position 240 is the last d, so both ends of the name are checked.
    cases.push_back(
        {"MX with a compressed exchange; the longest name fits a short text whole",
         H(1, 2).question("example.com", 15)
             .ptr(QName).rr(15, 1, 300, Wire().u16(10).raw("\x04" "mail").ptr(QName))
             .ptr(QName).rr(15, 1, 300, Wire().u16(65535).labels(std::string(60, 'a') + "." +
                 std::string(60, 'b') + "." + std::string(60, 'c') + "." +
                 std::string(58, 'd')).ptr(QName)),
         [](const TIdDNSResolver& r) {
             ASSERT_EQ(r.Answers.Count(), 2);
             EXPECT_EQ(r.Answers[0].RData.MxPreference, 10);
             EXPECT_EQ(r.Answers[0].RData.MxExchange, "mail.example.com");
             EXPECT_EQ(r.Answers.GetDNSMxExchangeNameEx(0), "   10 mail.example.com");
             EXPECT_EQ(r.Answers[1].RData.MxPreference, 65535);
             EXPECT_EQ(r.Answers[1].RData.MxExchange.size(), 253u);
             EXPECT_EQ(r.Answers[1].RData.MxExchange.str().substr(0, 61), std::string(60, 'a') + ".");
             EXPECT_EQ(r.Answers[1].RData.MxExchange.str().substr(240), "d.example.com");
         }});
    // The A record is there for a reason: a MINFO record that ends the reply is refused by check
    // 20, so this layout needs something after it.
    cases.push_back({"MINFO followed by another record",
                     H(0, 2).u8(0).rr(14, 1, 0, Wire().name("r.example").name("e.example"))
                         .u8(0).rr(1, 1, 0, "\x01\x02\x03\x04"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Answers[0].RData.MinfoRMailBx, "r.example");
                         EXPECT_EQ(r.Answers[0].RData.MinfoEMailBx, "e.example");
                         EXPECT_EQ(r.Answers.Count(), 2);
                     }});
    // Eight bytes are taken for the bit map even though the RDATA has four. 0x40 in byte 3 is port
    // 3 * 8 + 1 = 25. Code that reads the map has to take RDLENGTH into account to know which
    // bytes belong to the record.
    cases.push_back({"WKS bit map shorter than 8 bytes is completed from what follows",
                     H(0, 2).u8(0).rr(11, 1, 0, Wire().u32(0xC0000201).u8(6).raw("\x00\x00\x00\x40"))
                         .u8(0).rr(1, 1, 0, "\x01\x02\x03\x04"),
                     [](const TIdDNSResolver& r) {
                         const TRdata& w = r.Answers[0].RData;
                         EXPECT_EQ(w.WksAddress, 0xC0000201u);
                         EXPECT_EQ(w.WksProtocol, 6);
                         // The next record's root owner, TYPE 1 and the high byte of its CLASS.
                         const std::array<uint8_t, 8> bitmap = {0, 0, 0, 0x40, 0, 0, 1, 0};
                         EXPECT_EQ(w.WksBitmap, bitmap);
                     }});
    // The expected names are in the order of the records. The types share one field, DomainName,
    // which is why one function can return them. The last record's RDATA is a bare pointer.
    cases.push_back({"names in NS, NAME, MB, MG, MR and PTR records",
                     H(1, 6).question("example.com", 2)
                         .ptr(QName).rr(2, 1, 0, Wire().raw("\x02" "ns").ptr(QName))
                         .ptr(QName).rr(5, 1, 0, Wire().name("alias.example.org"))
                         .ptr(QName).rr(7, 1, 0, Wire().raw("\x02" "mb").ptr(QName))
                         .ptr(QName).rr(8, 1, 0, Wire().raw("\x02" "mg").ptr(QName))
                         .ptr(QName).rr(9, 1, 0, Wire().raw("\x02" "mr").ptr(QName))
                         .ptr(QName).rr(12, 1, 0, Wire().ptr(QName)),
                     [](const TIdDNSResolver& r) {
                         ASSERT_EQ(r.Answers.Count(), 6);
                         const char* expected[] = {"ns.example.com", "alias.example.org",
                                                   "mb.example.com", "mg.example.com",
                                                   "mr.example.com", "example.com"};
                         for (int i = 0; i < 6; ++i)
                             EXPECT_EQ(r.Answers.GetDNSRDataDomainName(i), expected[i]) << i;
                     }});
    // A dot inside a label is not escaped, so the text a.b can be one label or two and cannot be
    // turned back into the wire form. The byte 0xFF is data here because it is inside a label and
    // not at a length position.
    cases.push_back({"labels are copied byte for byte",
                     H(1, 0).raw(std::string("\x05" "a.b\0c\x01\xff\x00", 9)).u16(1).u16(1),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Questions[0].QName, std::string("a.b\0c.\xff", 7));
                     }});
    // The record in each section has its own TTL or address, so a record put in the wrong list
    // would show. Flags 0x8580 include AA, which must arrive unchanged.
    cases.push_back({"three sections in order, header as received",
                     H(1, 1, 1, 1, 0x8580).question("example.com", 1)
                         .ptr(QName).rr(1, 1, 1, "\x01\x01\x01\x01")
                         .ptr(QName).rr(2, 1, 2, Wire().raw("\x02" "ns").ptr(QName))
                         .raw("\x02" "ns").ptr(QName).rr(1, 1, 3, "\x03\x03\x03\x03"),
                     [](const TIdDNSResolver& r) {
                         EXPECT_EQ(r.Header.Id, ReplyId);
                         EXPECT_EQ(r.Header.Flags, 0x8580);
                         EXPECT_EQ(r.Header.QdCount, 1);
                         ASSERT_EQ(r.Answers.Count(), 1);
                         ASSERT_EQ(r.Authority.Count(), 1);
                         ASSERT_EQ(r.Additional.Count(), 1);
                         EXPECT_EQ(r.Answers[0].TTL, 1u);
                         EXPECT_EQ(r.Authority[0].RData.DomainName, "ns.example.com");
                         EXPECT_EQ(r.Additional[0].RRName, "ns.example.com");
                         EXPECT_EQ(r.Additional[0].RData.HostAddress, "3.3.3.3");
                         EXPECT_EQ(r.ReplyPacketSize, static_cast<int>(r.ReplyPacket.size()) + 1);
                     }});
    // The reply has 12 + 3 + 4 = 19 bytes, like the query. Only a shorter one is refused: the
    // error table has the same reply against a query of 20.
    cases.push_back({"a reply as long as the query is accepted",
                     H(1, 0).question("a", 1),
                     [](const TIdDNSResolver& r) { EXPECT_EQ(r.Questions[0].QName, "a"); },
                     12 + 3 + 4});
    // The minimum may take the last four bytes of the reply. The error table has the counterpart,
    // a minimum of three bytes.
    cases.push_back({"SOA MINIMUM may end the reply",
                     H(0, 1).u8(0).rr(6, 1, 0, Wire().u8(0).u8(0).u32(1).u32(2).u32(3).u32(4).u32(5)),
                     [](const TIdDNSResolver& r) { EXPECT_EQ(r.Answers[0].RData.SoaMinimum, 5u); }});
    return cases;
}

TEST(DnsDecode, RepliesDecodeIntoTheirFields)
{
    for (const ResultCase& c : resultCases()) {
        SCOPED_TRACE(c.title);
        TIdDNSResolver resolver;
        const Outcome outcome = decode(resolver, c.reply, c.querySize);
        // Stops the test at the first reply that fails, as the checks would read records that are
        // not there. An ASSERT inside a check leaves that lambda alone, and the loop goes on.
        ASSERT_TRUE(outcome.ok) << outcome.error << "\n" << escaped(c.reply);
        c.check(resolver);
    }
}

TEST(DnsDecode, DecodingTwiceGivesTheSameResults)
{
    // Decoding adds to lists that are still full from the first time, unless it clears them first;
    // a count of 1 shows that it does.
    const ResultCase c = resultCases()[3];
    TIdDNSResolver resolver;
    ASSERT_TRUE(decode(resolver, c.reply).ok);
    ASSERT_TRUE(decode(resolver, c.reply).ok);
    EXPECT_EQ(resolver.Answers.Count(), 1);
    c.check(resolver);
}

// ---------------------------------------------------------------- truncation

// A reply using most record layouts, with compression in names and RDATA; its last section
// holds one record, so no cut can end at a record boundary without an error.
std::string multiSectionReply()
{
    Wire w = H(1, 6, 3, 1);
    w.question("www.example.com", 1);
    const unsigned zone = QName + 4;
    w.ptr(QName).rr(5, 1, 300, Wire().raw("\x03" "web").ptr(zone));
    // The RDATA just written is 3 web and a pointer, 6 bytes, so the name starts 6 before the
    // current end. The next record's owner thus points into the RDATA of this one.
    const unsigned web = w.offset() - 6;
    w.ptr(web).rr(1, 1, 300, "\xc0\x00\x02\x0a");
    w.ptr(zone).rr(15, 1, 300, Wire().u16(10).raw("\x04" "mail").ptr(zone));
    w.ptr(zone).rr(16, 1, 300, "\x05hello\x05world");
    w.ptr(zone).rr(13, 1, 300, "\x03VAX\x04UNIX");
    // The bit map has 11 bytes, more than the 8 that are stored. The rest is skipped through
    // RDLENGTH, and the record that follows must still decode.
    w.ptr(zone).rr(11, 1, 300, Wire().u32(0xC0000219).u8(6).raw("\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x80"));
    w.ptr(zone).rr(2, 1, 3600, Wire().raw("\x03" "ns1").ptr(zone));
    w.ptr(zone).rr(6, 1, 3600, Wire().raw("\x03" "ns1").ptr(zone).raw("\x0a" "hostmaster").ptr(zone)
                                   .u32(2024010101).u32(7200).u32(900).u32(1209600).u32(300));
    w.ptr(zone).rr(14, 1, 3600, Wire().raw("\x02" "rm").ptr(zone).raw("\x02" "em").ptr(zone));
    w.raw("\x03" "ns1").ptr(zone).rr(1, 1, 3600, "\x7f\x00\x00\x01");
    return w;
}

TEST(DnsDecode, MultiSectionReplyDecodesCompletely)
{
    const std::string reply = multiSectionReply();
    TIdDNSResolver resolver;
    const Outcome outcome = decode(resolver, reply, 12 + 17 + 4);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    ASSERT_EQ(resolver.Answers.Count(), 6);
    ASSERT_EQ(resolver.Authority.Count(), 3);
    ASSERT_EQ(resolver.Additional.Count(), 1);
    EXPECT_EQ(resolver.Answers[0].RData.DomainName, "web.example.com");
    EXPECT_EQ(resolver.Answers[1].RRName, "web.example.com");
    EXPECT_EQ(resolver.Answers[1].RData.HostAddress, "192.0.2.10");
    EXPECT_EQ(resolver.Answers[2].RData.MxExchange, "mail.example.com");
    EXPECT_EQ(resolver.Answers[3].RawRData, "\x05hello\x05world");
    EXPECT_EQ(resolver.Answers[4].RData.HinfoOs, "UNIX");
    EXPECT_EQ(resolver.Answers[5].RData.WksBitmap[3], 0x40);
    EXPECT_EQ(resolver.Authority[1].RData.SoaRName, "hostmaster.example.com");
    EXPECT_EQ(resolver.Authority[2].RData.MinfoEMailBx, "em.example.com");
    EXPECT_EQ(resolver.Additional[0].RRName, "ns1.example.com");
    // Reading used the whole reply, so the size is one more than its length.
    EXPECT_EQ(resolver.ReplyPacketSize, static_cast<int>(reply.size()) + 1);
}

// Everything a decoding leaves behind, to compare two decodings.
std::string snapshot(const TIdDNSResolver& r, const Outcome& outcome)
{
    // The bars and line ends keep neighbouring values apart, so two different decodings do not
    // give the same text by running together. The outcome comes first, which compares the error
    // texts too.
    std::ostringstream out;
    out << outcome.ok << outcome.error << '|' << r.Header.Flags << ',' << r.Header.QdCount << ','
        << r.Header.AnCount << ',' << r.Header.NsCount << ',' << r.Header.ArCount << ','
        << r.ReplyPacketSize << '\n';
    for (int i = 0; i < r.Questions.Count(); ++i)
        out << r.Questions[i].QName << '|' << r.Questions[i].QType << '|' << r.Questions[i].QClass
            << '\n';
    for (const TIdDNSResourceList* list : {&r.Answers, &r.Authority, &r.Additional})
        for (int i = 0; i < list->Count(); ++i) {
            const TIdDNSResourceItem& x = (*list)[i];
            const TRdata& d = x.RData;
            out << x.RRName << '|' << x.RRType << '|' << x.TTL << '|' << x.RawRData << '|'
                << d.DomainName << '|' << d.HostAddress << '|' << d.MxExchange << '|'
                << d.SoaMName << '|' << d.SoaRName << '|' << d.MinfoRMailBx << '|'
                << d.MinfoEMailBx << '|' << d.HinfoCpu << '|' << d.HinfoOs << '\n';
        }
    return out.str();
}

// Reads each name from the packet again by turning off the reuse of names already decoded. It
// serves as the reference for the resolver as it is by default.
class WalkingResolver : public TIdDNSResolver {
public:
    WalkingResolver() { ReuseKnownNames = false; }
};

TEST(DnsDecode, ReusingNamesDecodedBeforeChangesNothing)
{
    // Gathers the replies of the tables above, good and bad, and each cut of the long reply from
    // nothing to its full length. A name reused wrongly would most likely show where a reply is
    // damaged or a limit is near.
    std::vector<std::pair<std::string, int>> replies;
    for (const ErrorCase& c : errorCases())
        replies.emplace_back(c.reply, c.querySize);
    for (const LoopCase& c : loopCases())
        replies.emplace_back(c.reply, 0);
    for (const ResultCase& c : resultCases())
        replies.emplace_back(c.reply, c.querySize);
    const std::string multi = multiSectionReply();
    for (size_t length = 0; length <= multi.size(); ++length)
        replies.emplace_back(multi.substr(0, length), 0);
    for (const LengthCase& c : lengthCases())
        replies.emplace_back(c.reply, 0);

    // Both resolvers live through the whole list. A name remembered from one reply and used in the
    // next would therefore make the two results differ.
    TIdDNSResolver reusing;
    WalkingResolver walking;
    for (const auto& [reply, querySize] : replies) {
        // The snapshot is taken before the other decoding, and it also covers what a failed
        // decoding left in the lists.
        const Outcome a = decode(reusing, reply, querySize);
        const std::string expected = snapshot(reusing, a);
        const Outcome b = decode(walking, reply, querySize);
        EXPECT_EQ(snapshot(walking, b), expected) << escaped(reply);
    }
}

TEST(DnsDecode, EveryTruncationOfAReplyIsAnError)
{
    const std::string reply = multiSectionReply();
    // With this size, cuts below 33 bytes are refused by comparison with the query; the longer
    // ones have to be caught inside the sections.
    const int querySize = 12 + 17 + 4;
    TIdDNSResolver resolver;
    // The full length is left out, as it is the one that decodes. The resolver is reused, so the
    // counts below also show that records do not pile up from cut to cut.
    for (size_t length = 0; length < reply.size(); ++length) {
        const Outcome outcome = decode(resolver, reply.substr(0, length), querySize);
        EXPECT_FALSE(outcome.ok) << "cut at " << length;
        EXPECT_FALSE(outcome.error.empty()) << "cut at " << length;
        EXPECT_LE(resolver.Answers.Count(), 6) << length;
        EXPECT_LE(resolver.Authority.Count(), 3) << length;
        EXPECT_LE(resolver.Additional.Count(), 1) << length;
    }
    // Without the query's size to compare with, short cuts reach the section checks too.
    for (size_t length = 0; length < reply.size(); ++length)
        EXPECT_FALSE(decode(resolver, reply.substr(0, length)).ok) << "cut at " << length;
}

} // namespace
