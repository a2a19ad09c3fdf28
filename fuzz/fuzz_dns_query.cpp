// Feeds arbitrary questions to the query builder and checks its bytes against a second,
// plainer encoder; the query built is then decoded as a reply, which must not go wrong either.
//
// Input: flags (2 bytes), then questions of type (2), class (2), name length (1), name bytes.
#include "dns/IdDNSResolver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Aborts rather than throws, so the catch blocks further down cannot swallow a failed check and
// the fuzzer keeps the input.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Only an empty last label is dropped: "a." gives just "a", while "a..b" keeps the empty one in
// the middle, as the builder's own loop does.
std::vector<std::string> splitLabels(const std::string& name)
{
    std::vector<std::string> labels;
    std::string label;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.') {
            labels.push_back(label);
            label.clear();
        } else {
            label += name[i];
        }
    }
    if (!label.empty())
        labels.push_back(label);
    return labels;
}

std::string encodeLabels(const std::vector<std::string>& labels)
{
    std::string out;
    for (const std::string& l : labels) {
        out += static_cast<char>(l.size() % 256);
        out += l;
    }
    return out;
}

// Why a name of these labels cannot be sent, or nullptr.
const char* nameRefusal(const std::vector<std::string>& labels)
{
    // Starts at 1 for the closing root byte; each label then adds its length byte. Labels of 63,
    // 63, 63 and 61 bytes make 1 + 3 * 64 + 62 = 255, which still passes.
    size_t octets = 1;
    for (const std::string& l : labels) {
        // Returned from inside the loop, so a long label wins over a long name, the order in which
        // the builder finds them.
        if (l.size() > 63)
            return "Query name has a label longer than 63 bytes";
        octets += l.size() + 1;
    }
    return octets > 255 ? "Query name is longer than 255 bytes" : nullptr;
}

// The QNAME labels of a question; refusal is set when the name cannot be sent.
std::string reference(uint16_t type, const std::string& name, const char*& refusal)
{
    switch (type) {
    case 12: {
        std::vector<std::string> labels = splitLabels(name);
        std::vector<std::string> reversed(labels.rbegin(), labels.rend());
        reversed.push_back("in-addr");
        reversed.push_back("arpa");
        refusal = nameRefusal(reversed);
        return encodeLabels(reversed);
    }
    case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 13: case 14: case 15: case 16: case 252: case 253: case 255:
        refusal = nameRefusal(splitLabels(name));
        return encodeLabels(splitLabels(name));
    default:
        // The builder ignores the name for these types, so even an overlong one is no refusal.
        // Types 3, 4 and 254 also land here and are refused by the caller.
        return std::string();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TIdDNSResolver resolver;
    resolver.Header.Flags = static_cast<uint16_t>(data[0] << 8 | data[1]);
    std::string expected;
    const char* refusal = nullptr;
    size_t at = 2;
    while (at + 5 <= size && resolver.Questions.Count() < 64) {
        TQuestionItem& q = resolver.Questions.Add();
        q.QType = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
        q.QClass = static_cast<uint16_t>(data[at + 2] << 8 | data[at + 3]);
        // A length byte beyond the input is cut to what is left: 200 with 10 bytes remaining takes
        // 10. The loop condition keeps the subtraction from wrapping.
        const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
        q.QName.assign(reinterpret_cast<const char*>(data + at + 5), length);
        at += 5 + length;
        const char* nameRefused = nullptr;
        expected += reference(q.QType, q.QName, nameRefused) + std::string(1, '\0') +
                    WordToBytes(q.QType) + WordToBytes(q.QClass);
        // The builder throws at the first question it cannot send, so a later refusal must not
        // replace this one.
        if (!refusal) {
            if (q.QType == 3)
                refusal = "MD is an Obsolete Command. Use MX.";
            else if (q.QType == 4)
                refusal = "MF is an Obsolete Command. USE MX.";
            else if (q.QType == 254)
                refusal = "MailA is an Obsolete Command. USE MX.";
            else
                refusal = nameRefused;
        }
    }
    if (resolver.Questions.Count() == 0)
        refusal = "Invaild Query Count 1";

    try {
        resolver.BuildQueryPacket();
        if (refusal)
            fail("a refused query was built");
    } catch (const EIdDnsResolverError& e) {
        if (!refusal || std::string(e.what()) != refusal)
            fail("wrong refusal");
        // The size is assigned only after the last question is encoded, so a throw leaves a new
        // resolver's at 0.
        if (resolver.QueryPacketSize != 0)
            fail("a refused query changed the size");
        return 0;
    }
    const std::string& packet = resolver.QueryPacket;
    if (resolver.Header.Id >= 62000)
        fail("Id not below 62000");
    // The Id is random for each build, so it is taken from the resolver; the six zero bytes are
    // the three record counts.
    const std::string header = WordToBytes(resolver.Header.Id) + WordToBytes(resolver.Header.Flags) +
                               WordToBytes(static_cast<uint16_t>(resolver.Questions.Count())) +
                               std::string(6, '\0');
    if (packet != header + expected)
        fail("query bytes differ from the reference encoding");
    if (resolver.QueryPacketSize != static_cast<int>(packet.size()))
        fail("size differs from the packet");

    // The query read back as a reply: any outcome but a crash.
    resolver.ReplyPacket = packet;
    // Decoding keeps Header.Id, so the packet passes the Id check, and flags with a zero low
    // nibble let it reach the questions.
    try {
        resolver.DecodeReply();
    } catch (const EIdDnsResolverError&) {
    }
    return 0;
}
