// Feeds arbitrary datagrams to the reply decoder. Besides the sanitizers it checks what every
// outcome must hold: only the engine's own error escapes, a success has every section it
// announced or ended the reply, no name is longer than 253 characters, and a resolver reused
// across replies decodes as a new one.
//
// Input: the size of the query the reply answers (2 bytes, high byte first), then the reply.
#include "dns/IdDNSResolver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void add(std::string& out, const std::string& text)
{
    out += text;
    out += '|';
}

void add(std::string& out, uint32_t number)
{
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%u", number);
    out.append(digits, static_cast<size_t>(n));
    out += '|';
}

// The text of a name of 255 octets: its labels and the dots between them.
constexpr size_t LongestNameText = 253;

void checkName(const std::string& name)
{
    if (name.size() > LongestNameText)
        fail("a name longer than 255 octets decoded");
}

void describe(std::string& out, const TIdDNSResourceList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TIdDNSResourceItem& r = list[i];
        const TRdata& d = r.RData;
        checkName(r.RRName);
        checkName(d.DomainName);
        add(out, r.RRName);
        add(out, r.RRType);
        add(out, r.RRClass);
        add(out, r.TTL);
        add(out, r.RDLength);
        add(out, r.RawRData);
        add(out, d.DomainName);
        add(out, d.MxPreference);
        add(out, d.SoaExpire);
        add(out, d.SoaMinimum);
        add(out, d.SoaRefresh);
        add(out, d.SoaRetry);
        add(out, d.SoaSerial);
        add(out, d.WksAddress);
        add(out, d.WksProtocol);
        out.append(d.WksBitmap.begin(), d.WksBitmap.end());
        add(out, d.HostAddress);
        for (const ShortText* t : {&d.HinfoCpu, &d.HinfoOs, &d.MinfoEMailBx, &d.MinfoRMailBx,
                                   &d.MxExchange, &d.SoaMName, &d.SoaRName}) {
            if (t->size() > ShortText::Capacity)
                fail("short text longer than 255");
            if (t != &d.HinfoCpu && t != &d.HinfoOs)
                checkName(t->str());
            add(out, t->str());
        }
        out += '\n';
    }
    out += "--\n";
}

std::string decode(TIdDNSResolver& resolver, const std::string& reply, uint16_t id,
                   int querySize, bool& ok)
{
    resolver.Header.Id = id;
    resolver.QueryPacketSize = querySize;
    resolver.ReplyPacket = reply;
    std::string out;
    try {
        resolver.DecodeReply();
        ok = true;
    } catch (const EIdDnsResolverError& e) {
        ok = false;
        out = std::string("error: ") + e.what() + "\n";
    }
    const TIdDNSHeader& h = resolver.Header;
    for (uint32_t n : {uint32_t(h.Id), uint32_t(h.Flags), uint32_t(h.QdCount), uint32_t(h.AnCount),
                       uint32_t(h.NsCount), uint32_t(h.ArCount),
                       static_cast<uint32_t>(resolver.ReplyPacketSize)})
        add(out, n);
    out += '\n';
    for (int i = 0; i < resolver.Questions.Count(); ++i) {
        const TQuestionItem& q = resolver.Questions[i];
        checkName(q.QName);
        add(out, q.QName);
        add(out, q.QType);
        add(out, q.QClass);
        out += '\n';
    }
    describe(out, resolver.Answers);
    describe(out, resolver.Authority);
    describe(out, resolver.Additional);
    return out;
}

// Decodes every name by walking it, without reusing names decoded before in the reply.
class WalkingResolver : public TIdDNSResolver {
public:
    WalkingResolver() { ReuseKnownNames = false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int querySize = data[0] << 8 | data[1];
    const std::string reply(reinterpret_cast<const char*>(data + 2), size - 2);
    size = reply.size();
    // Most inputs should get past the Id check; the others test it.
    const auto idOf = [](const std::string& bytes) {
        return bytes.size() >= 2 ? static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                                         static_cast<uint8_t>(bytes[1]))
                                 : uint16_t(0);
    };
    const uint16_t id = idOf(reply);

    // One resolver that decoded another reply before (a slice of this one), one new.
    TIdDNSResolver reused;
    bool ok = false;
    const std::string earlier = reply.substr(size / 3);
    decode(reused, earlier, idOf(earlier), querySize, ok);
    const std::string first = decode(reused, reply, id, querySize, ok);
    TIdDNSResolver fresh;
    bool freshOk = false;
    if (decode(fresh, reply, id, querySize, freshOk) != first || freshOk != ok)
        fail("a reused resolver decodes differently from a new one");
    WalkingResolver walking;
    bool walkingOk = false;
    if (decode(walking, reply, id, querySize, walkingOk) != first || walkingOk != ok)
        fail("reusing known names changes the result");

    if (!ok)
        return 0;
    const TIdDNSResolver& r = reused;
    const TIdDNSHeader& h = r.Header;
    if (r.ReplyPacketSize < 13 || r.ReplyPacketSize > static_cast<int>(size) + 1)
        fail("end position outside the reply");
    if (static_cast<int>(size) < querySize)
        fail("a reply shorter than its query decoded");
    if (r.Questions.Count() != h.QdCount)
        fail("questions missing after a success");
    if (r.Answers.Count() > h.AnCount || r.Authority.Count() > h.NsCount ||
        r.Additional.Count() > h.ArCount)
        fail("more records than announced");
    // A section may end early only when the reply ends there and nothing comes after it.
    if (r.Answers.Count() < h.AnCount && (h.NsCount || h.ArCount))
        fail("answers missing while later sections were announced");
    if (r.Authority.Count() < h.NsCount && h.ArCount)
        fail("authority records missing while additional ones were announced");
    return 0;
}
