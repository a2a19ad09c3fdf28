#include "dns/IdDNSResolver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <sys/random.h>

namespace {

// 32 random bits from the system's random source, fetched a batch at a time: query
// identifiers must not be guessable, as a clock-seeded generator's are, by anyone who can send
// replies.
uint32_t RandomWord()
{
    struct Batch {
        uint32_t values[64];
        size_t left = 0;
    };
    thread_local Batch batch;
    if (batch.left == 0) {
        size_t filled = 0;
        char* bytes = reinterpret_cast<char*>(batch.values);
        while (filled < sizeof batch.values) {
            const ssize_t got = getrandom(bytes + filled, sizeof batch.values - filled, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
        }
        if (filled < sizeof batch.values) {
            static std::random_device device;
            for (uint32_t& v : batch.values)
                v = device();
        }
        batch.left = std::size(batch.values);
    }
    return batch.values[--batch.left];
}

// A number of at least 0 and below bound, evenly spread.
uint16_t RandomBelow(uint32_t bound)
{
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        const uint32_t value = RandomWord();
        if (value < limit)
            return static_cast<uint16_t>(value % bound);
    }
}

const std::string RCodeTexts[6] = {
    "RCode NO Error",
    "DNS Server Reports Query Format Error",
    "DNS Server Reports Query Server Error",
    "DNS Server Reports Query Name Error",
    "DNS Server Reports Query Not Implemented Error",
    "DNS Server Reports Query Refused Error",
};
const char* const UnknownRCodeText = "Server Returned Unknown Error";

const char* const MDObsoleteText = "MD is an Obsolete Command. Use MX.";
const char* const MFObsoleteText = "MF is an Obsolete Command. USE MX.";
const char* const MailAObsoleteText = "MailA is an Obsolete Command. USE MX.";
const char* const MailBNotImplementedText = "-Err 501 MailB is not implemented";

// Check-point code of a name longer than the protocol allows, which every pointer loop
// becomes (codes 24 to 27 are free).
constexpr int NameTooLongCode = 25;

const char* const LongLabelText = "Query name has a label longer than 63 bytes";
const char* const LongNameText = "Query name is longer than 255 bytes";
constexpr size_t MaxLabelOctets = 63;

// Copies n bytes in fixed-size pieces: the string library's copy of a length it does not know
// starts slower than the short copies of names and addresses take.
inline void CopyBytes(char* to, const char* from, size_t n)
{
    while (n >= 16) {
        std::memcpy(to, from, 16);
        to += 16;
        from += 16;
        n -= 16;
    }
    if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// Makes the emptied text the n bytes at a followed by the m bytes at b.
inline void SetText(std::string& text, const char* a, size_t n, const char* b = "",
                    size_t m = 0)
{
    // Lengths the compiler cannot bound make it call the C library's copy, which starts
    // faster on short texts than the inline block copy it otherwise picks.
    asm("" : "+r"(n), "+r"(m));
    text.append(a, n);
    if (m)
        text.append(b, m);
}

[[noreturn]] void Raise(const std::string& text)
{
    throw EIdDnsResolverError(text);
}

[[noreturn]] void RaiseError(unsigned int kind, int code)
{
    Raise(DNSErrorText(kind, code));
}

} // namespace

std::string WordToBytes(uint16_t value)
{
    std::string bytes(2, '\0');
    bytes[0] = static_cast<char>(value >> 8);
    bytes[1] = static_cast<char>(value & 0xFF);
    return bytes;
}

uint16_t BytesToWord(uint8_t high, uint8_t low)
{
    return static_cast<uint16_t>(high << 8 | low);
}

uint32_t BytesToLongWord(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    return static_cast<uint32_t>(b1) << 24 | static_cast<uint32_t>(b2) << 16 |
           static_cast<uint32_t>(b3) << 8 | b4;
}

std::string DNSTypeName(int type)
{
    switch (type) {
    case 1: return "A";
    case 2: return "NS";
    case 3: return "MD";
    case 4: return "MF";
    case 5: return "NAME";
    case 6: return "SOA";
    case 7: return "MB";
    case 8: return "MG";
    case 9: return "MR";
    case 10: return "NULL";
    case 11: return "WKS";
    case 12: return "PTR";
    case 13: return "HINFO";
    case 14: return "MINFO";
    case 15: return "MX";
    case 16: return "TXT";
    case 252: return "AXFR";
    case 253: return "MAILB";
    case 254: return "MAILA";
    case 255: return "*";
    default: return std::to_string(type);
    }
}

std::string DNSClassName(unsigned int cls)
{
    switch (cls) {
    case 1: return "IN";
    case 2: return "CS";
    case 3: return "CH";
    case 4: return "HS";
    default: return std::to_string(cls);
    }
}

std::string DNSRCodeText(unsigned int rcode)
{
    return rcode < 6 ? RCodeTexts[rcode] : UnknownRCodeText;
}

std::string DNSErrorText(unsigned int kind, int number)
{
    static const char* const formats[] = {
        "Invaild Query Count ",
        "Invalid Packet Size ",
        "Received Packet is too small. Less than 4 bytes ",
        "Invalid Header Id ",
        "Received Packet is too small. Less than 12 bytes ",
        "Received Packet is too small. ",
    };
    if (kind < 1 || kind > 6)
        return std::string();
    return formats[kind - 1] + std::to_string(number);
}

// ---- TIdDNSHeader

TIdDNSHeader::TIdDNSHeader()
{
    NewId();
}

void TIdDNSHeader::NewId()
{
    Id = RandomBelow(10000);
}

void TIdDNSHeader::Clear()
{
    Flags = 0;
    QdCount = 0;
    AnCount = 0;
    NsCount = 0;
    ArCount = 0;
}

void TIdDNSHeader::SetQR(bool on)
{
    Flags = on ? static_cast<uint16_t>(Flags | 0x8000) : static_cast<uint16_t>(Flags & 0x7FFF);
}

void TIdDNSHeader::SetOpCode(uint8_t value)
{
    Flags = static_cast<uint16_t>(((value << 11) & 0x7800) | (Flags & 0x87FF));
}

void TIdDNSHeader::SetRD(bool on)
{
    Flags = on ? static_cast<uint16_t>(Flags | 0x0100) : static_cast<uint16_t>(Flags & 0xFEFF);
}

uint16_t TIdDNSHeader::GetRCode() const
{
    return Flags & 0x000F;
}

// ---- TIdDNSResourceList

std::string TIdDNSResourceList::GetDNSRDataDomainName(int index) const
{
    if (index < 0 || index >= Count())
        return std::string();
    return Items(index).RData.DomainName;
}

std::string TIdDNSResourceList::GetDNSMxExchangeNameEx(int index) const
{
    if (index < 0 || index >= Count())
        return std::string();
    const TRdata& data = Items(index).RData;
    std::string preference = std::to_string(data.MxPreference);
    if (preference.size() < 5)
        preference.insert(0, 5 - preference.size(), ' ');
    return preference + " " + data.MxExchange;
}

// ---- TIdDNSResolver

TIdDNSResolver::TIdDNSResolver()
{
    Port = 53;
    ReceiveTimeout = 4000;
}

TIdDNSResolver::~TIdDNSResolver() = default;

void TIdDNSResolver::ClearResults()
{
    Header.Clear();
    Questions.Clear();
    Answers.Clear();
    Authority.Clear();
    Additional.Clear();
}

void TIdDNSResolver::EncodeDomainName(const std::string& name)
{
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        const size_t length = dot - start;
        if (length > MaxLabelOctets)
            Raise(LongLabelText);
        QueryPacket.push_back(static_cast<char>(length));
        QueryPacket.append(name, start, length);
        start = dot + 1;
    }
}

void TIdDNSResolver::EncodeReverseName(const std::string& name)
{
    std::string labels;
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        const size_t length = dot - start;
        if (length > MaxLabelOctets)
            Raise(LongLabelText);
        std::string label(1, static_cast<char>(length));
        label.append(name, start, length);
        labels.insert(0, label);
        start = dot + 1;
    }
    QueryPacket += labels;
    QueryPacket.append("\x07in-addr\x04" "arpa", 13);
}

void TIdDNSResolver::BuildQueryPacket()
{
    Header.Id = RandomBelow(62000);
    Header.QdCount = static_cast<uint16_t>(Questions.Count());
    if (Header.QdCount == 0)
        RaiseError(1, 1);

    QueryPacket = WordToBytes(Header.Id);
    QueryPacket += WordToBytes(Header.Flags);
    QueryPacket += WordToBytes(Header.QdCount);
    QueryPacket.append(6, '\0');

    for (int i = 0; i < Questions.Count(); ++i) {
        const TQuestionItem& question = Questions.Items(i);
        const size_t nameStart = QueryPacket.size();
        switch (question.QType) {
        case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        case 13: case 14: case 15: case 16: case 252: case 253: case 255:
            EncodeDomainName(question.QName);
            break;
        case 12:
            EncodeReverseName(question.QName);
            break;
        case 3:
            Raise(MDObsoleteText);
        case 4:
            Raise(MFObsoleteText);
        case 254:
            Raise(MailAObsoleteText);
        default:
            break; // the root name alone
        }
        // A server could not read a longer name: it is refused before anything is sent.
        if (QueryPacket.size() - nameStart + 1 > static_cast<size_t>(MaxNameOctets))
            Raise(LongNameText);
        QueryPacket.push_back('\0');
        QueryPacket += WordToBytes(question.QType);
        QueryPacket += WordToBytes(question.QClass);
    }
    QueryPacketSize = static_cast<int>(QueryPacket.size());
}

void TIdDNSResolver::Resolve()
{
    std::exception_ptr failure;
    try {
        BuildQueryPacket();
        Send(QueryPacket);
        ReplyPacket = ReceiveString();
    } catch (...) {
        failure = std::current_exception();
    }
    // Decoding runs in every case; its own error is the one the caller gets.
    DecodeReply();
    if (failure)
        std::rethrow_exception(failure);
}

void TIdDNSResolver::RaiseBeyondReply()
{
    RaiseError(2, 2);
}

void TIdDNSResolver::DecodeNameInto(Pos& pos, std::string& text, bool lasting)
{
    // The text is only assigned by a name that decodes: a failed one leaves it empty.
    // Labels gather with their dots in a local buffer; each takes its length in octets plus
    // one, the dot standing for its length byte, and the root's byte is kept free, so the
    // buffer holds the longest name with room for a 16-byte copy past it.
    constexpr size_t LabelOctets = MaxNameOctets - 1;
    char local[LabelOctets + 16];
    size_t used = 0;
    text.clear();
    const auto fail = [&text](int code) {
        text.clear();
        RaiseError(2, code);
    };
    const ReplyView reply = reply_;
    const Pos length = reply.length;
    Pos p = pos;
    Pos resume = 0;
    bool jumped = false;
    if (p > length)
        fail(2);
    // Where this name can be found again by a pointer: its first position (a label length
    // reads the same after a jump), or, for a name that begins with a pointer, its target.
    Pos known = p;
    const uint8_t lead = reply.Byte(p);
    if (lead >= 64) {
        if (p + 1 > length)
            fail(2);
        jumped = true;
        resume = p + 1;
        p = ((lead & 0x3F) << 8 | reply.Byte(p + 1)) + 1;
        if (p > length)
            fail(2);
        const KnownName& slot = KnownNameSlot(p);
        if (ReuseKnownNames && slot.generation == generation_ && slot.position == p) {
            // The name is this one pointer: its text is that of the name it points to.
            SetText(text, slot.text->data(), slot.text->size());
            pos = resume + 1;
            return;
        }
        known = p;
    }
    // Every pointer's target is read as a label, so each pointer but one to the root adds
    // octets: the length bound also ends every pointer loop.
    for (;;) {
        // A label length; right after a jump whatever its value.
        const size_t n = reply.Byte(p);
        if (n == 0)
            break;
        if (p + static_cast<Pos>(n) > length)
            fail(3);
        if (used + n + 1 > LabelOctets)
            fail(NameTooLongCode);
        const char* label = reply.Bytes(p + 1, static_cast<Pos>(n));
        // Most labels are short: one fixed-size copy when the reply holds 16 bytes from here.
        if (n <= 16 && p + 16 <= length)
            std::memcpy(local + used, label, 16);
        else
            CopyBytes(local + used, label, n);
        local[used + n] = '.';
        used += n + 1;
        p += static_cast<Pos>(n) + 1;
        if (p >= length)
            break;
        const uint8_t next = reply.Byte(p);
        if (next == 0)
            break;
        if (next >= 64) {
            if (p + 1 > length)
                fail(2);
            if (!jumped) {
                jumped = true;
                resume = p + 1;
            }
            p = ((next & 0x3F) << 8 | reply.Byte(p + 1)) + 1;
            if (p > length)
                fail(2);
            // The rest may be a name decoded before; its text is its labels' octets less one.
            const KnownName& slot = KnownNameSlot(p);
            if (ReuseKnownNames && slot.generation == generation_ && slot.position == p &&
                !slot.text->empty()) {
                const size_t rest = slot.text->size();
                if (used + rest + 1 > LabelOctets)
                    fail(NameTooLongCode);
                CopyBytes(local + used, slot.text->data(), rest);
                used += rest + 1;
                break;
            }
        }
    }
    if (used > 0)
        SetText(text, local, used - 1); // without its last dot
    pos = (jumped ? resume : p) + 1;
    if (lasting) {
        KnownName& slot = KnownNameSlot(known);
        slot.position = known;
        slot.generation = generation_;
        slot.text = &text;
    }
}

std::string TIdDNSResolver::DecodeDomainName(Pos& p)
{
    std::string text;
    DecodeNameInto(p, text);
    return text;
}

TIdDNSResolver::Pos TIdDNSResolver::DecodeQuestions(Pos p)
{
    for (int i = 0; i < Header.QdCount; ++i) {
        TQuestionItem& question = Questions.Add();
        DecodeNameInto(p, question.QName, true);
        const Pos left = Left(p);
        if (left < 1)
            RaiseError(2, 4);
        if (left < 3)
            RaiseError(2, 5);
        question.QType = Word(p);
        if (left < 4)
            RaiseError(2, 6);
        question.QClass = Word(p + 2);
        p += 4;
    }
    return p;
}

namespace {

// "0" to "255", for dotted addresses.
struct DecimalBytes {
    char text[256][4];
    uint8_t size[256];
    DecimalBytes()
    {
        for (int i = 0; i < 256; ++i)
            size[i] = static_cast<uint8_t>(std::snprintf(text[i], sizeof text[i], "%d", i));
    }
};
const DecimalBytes decimalBytes;

// The four bytes as dotted decimal, at most 15 characters, written in place: every text has
// room for them without an allocation. Each byte's digits are copied 4 at a time (the last
// copy ends at the 16th byte, the terminator's place); the next write starts where they end.
inline void WriteAddress(std::string& host, const uint8_t* address)
{
    host.resize(15);
    char* text = host.data();
    size_t used = 0;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(text + used, decimalBytes.text[address[i]], 4);
        used += decimalBytes.size[address[i]];
        text[used++] = '.';
    }
    std::memcpy(text + used, decimalBytes.text[address[3]], 4);
    used += decimalBytes.size[address[3]];
    host.resize(used);
}

} // namespace

TIdDNSResolver::Pos TIdDNSResolver::DecodeResourceRecords(int count, Pos p,
                                                          TIdDNSResourceList& list)
{
    for (int i = 0; i < count; ++i) {
        TIdDNSResourceItem& item = list.Add();
        DecodeNameInto(p, item.RRName, true);
        if (Left(p) < 11)
            RaiseError(2, 23);
        const uint8_t* fixed = reinterpret_cast<const uint8_t*>(Bytes(p, 10));
        item.RRType = BytesToWord(fixed[0], fixed[1]);
        item.RRClass = BytesToWord(fixed[2], fixed[3]);
        item.TTL = BytesToLongWord(fixed[4], fixed[5], fixed[6], fixed[7]);
        item.RDLength = BytesToWord(fixed[8], fixed[9]);
        const Pos r = p + 10;
        if (r + item.RDLength - 1 > reply_.length)
            RaiseError(2, 23);
        // Most records are addresses: their decoding is done here.
        if (item.RRType == 1 && Left(r) >= 4)
            WriteAddress(item.RData.HostAddress, reinterpret_cast<const uint8_t*>(Bytes(r, 4)));
        else
            DecodeRData(item, r);
        p = r + item.RDLength;
        // A section that the reply no longer holds ends here.
        if (p >= reply_.length)
            break;
    }
    return p;
}

void TIdDNSResolver::DecodeRData(TIdDNSResourceItem& item, Pos r)
{
    switch (item.RRType) {
    case 1:
        DecodeARData(item, r);
        break;
    case 2: case 5: case 7: case 8: case 9: case 12:
        DecodeDomainNameRData(item, r);
        break;
    case 3:
        Raise(MDObsoleteText);
    case 4:
        Raise(MFObsoleteText);
    case 6:
        DecodeSOARData(item, r);
        break;
    case 10: case 16: case 252: case 255:
        item.RawRData.assign(Bytes(r, item.RDLength), item.RDLength);
        break;
    case 11:
        DecodeWKSRData(item, r);
        break;
    case 13:
        DecodeHINFORData(item, r);
        break;
    case 14:
        DecodeMINFORData(item, r);
        break;
    case 15:
        DecodeMXRData(item, r);
        break;
    case 253:
        RaiseMailBNotImplemented();
    case 254:
        Raise(MailAObsoleteText);
    default:
        break;
    }
}


void TIdDNSResolver::DecodeARData(TIdDNSResourceItem& item, Pos r)
{
    if (Left(r) < 4)
        RaiseError(2, 7);
    WriteAddress(item.RData.HostAddress, reinterpret_cast<const uint8_t*>(Bytes(r, 4)));
}

void TIdDNSResolver::DecodeDomainNameRData(TIdDNSResourceItem& item, Pos r)
{
    Pos q = r;
    DecodeNameInto(q, item.RData.DomainName, true);
    if (q - 1 > reply_.length)
        RaiseError(2, 8);
}

void TIdDNSResolver::DecodeSOARData(TIdDNSResourceItem& item, Pos r)
{
    TRdata& data = item.RData;
    Pos q = r;
    DecodeNameInto(q, name_);
    data.SoaMName = name_;
    if (q > reply_.length)
        RaiseError(2, 9);
    DecodeNameInto(q, name_);
    data.SoaRName = name_;
    if (Left(q) < 5)
        RaiseError(2, 10);
    data.SoaSerial = LongWord(q);
    q += 4;
    if (Left(q) < 5)
        RaiseError(2, 11);
    data.SoaRefresh = LongWord(q);
    q += 4;
    if (Left(q) < 5)
        RaiseError(2, 12);
    data.SoaRetry = LongWord(q);
    q += 4;
    if (Left(q) < 5)
        RaiseError(2, 13);
    data.SoaExpire = LongWord(q);
    q += 4;
    if (Left(q) < 4)
        RaiseError(2, 14);
    data.SoaMinimum = LongWord(q);
}

void TIdDNSResolver::DecodeWKSRData(TIdDNSResourceItem& item, Pos r)
{
    TRdata& data = item.RData;
    if (Left(r) < 5)
        RaiseError(2, 15);
    data.WksAddress = LongWord(r);
    data.WksProtocol = Byte(r + 4);
    if (Left(r + 5) < 8)
        RaiseError(2, 16);
    for (int i = 0; i < 8; ++i)
        data.WksBitmap[static_cast<size_t>(i)] = Byte(r + 5 + i);
}

void TIdDNSResolver::DecodeHINFORData(TIdDNSResourceItem& item, Pos r)
{
    TRdata& data = item.RData;
    const Pos cpu = Byte(r);
    if (Left(r) < cpu + 2)
        RaiseError(2, 17);
    data.HinfoCpu.assign(Bytes(r + 1, cpu), static_cast<size_t>(cpu));
    const Pos q = r + cpu + 1;
    const Pos os = Byte(q);
    if (Left(q) < os + 1)
        RaiseError(2, 18);
    data.HinfoOs.assign(Bytes(q + 1, os), static_cast<size_t>(os));
}

void TIdDNSResolver::DecodeMINFORData(TIdDNSResourceItem& item, Pos r)
{
    TRdata& data = item.RData;
    Pos q = r;
    DecodeNameInto(q, name_);
    data.MinfoRMailBx = name_;
    if (q > reply_.length)
        RaiseError(2, 19);
    DecodeNameInto(q, name_);
    data.MinfoEMailBx = name_;
    if (q > reply_.length)
        RaiseError(2, 20);
}

void TIdDNSResolver::DecodeMXRData(TIdDNSResourceItem& item, Pos r)
{
    TRdata& data = item.RData;
    if (Left(r) < 3)
        RaiseError(2, 21);
    data.MxPreference = Word(r);
    if (Left(r + 2) < 3)
        RaiseError(2, 22);
    Pos q = r + 2;
    DecodeNameInto(q, name_);
    data.MxExchange = name_;
}

void TIdDNSResolver::RaiseMailBNotImplemented()
{
    Raise(MailBNotImplementedText);
}

void TIdDNSResolver::DecodeReply()
{
    ClearResults();
    // Names known from an earlier reply mean nothing in this one.
    if (++generation_ == 0) {
        for (KnownName& slot : knownNames_)
            slot.generation = 0;
        generation_ = 1;
    }
    reply_.data = reinterpret_cast<const uint8_t*>(ReplyPacket.data());
    reply_.length = static_cast<Pos>(ReplyPacket.size());
    ReplyPacketSize = static_cast<int>(reply_.length);

    if (reply_.length < 4)
        RaiseError(3, 28);
    if (Word(1) != Header.Id)
        RaiseError(4, Header.Id);
    Header.Flags = Word(3);
    if (Header.GetRCode() != 0)
        Raise(DNSRCodeText(Header.GetRCode()));
    if (reply_.length < 12)
        RaiseError(5, 29);
    Header.QdCount = Word(5);
    Header.AnCount = Word(7);
    Header.NsCount = Word(9);
    Header.ArCount = Word(11);
    if (reply_.length < QueryPacketSize)
        RaiseError(5, 30);

    Pos p = DecodeQuestions(13);
    if (p >= reply_.length && (Header.AnCount || Header.NsCount || Header.ArCount))
        RaiseError(6, 31);
    if (Header.AnCount)
        p = DecodeResourceRecords(Header.AnCount, p, Answers);
    if (p >= reply_.length && (Header.NsCount || Header.ArCount))
        RaiseError(6, 32);
    if (Header.NsCount)
        p = DecodeResourceRecords(Header.NsCount, p, Authority);
    if (p >= reply_.length && Header.ArCount)
        RaiseError(6, 33);
    if (Header.ArCount)
        p = DecodeResourceRecords(Header.ArCount, p, Additional);
    ReplyPacketSize = static_cast<int>(p);
}
