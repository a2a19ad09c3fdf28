// The DNS message engine: one query built, exchanged over UDP with one server, its reply decoded.
// Names and data are byte strings carried byte for byte; nothing is converted or escaped.
#pragma once

#include "dns/IdException.h"
#include "dns/IdUDPClient.h"

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

class EIdDnsResolverError : public EIdException {
public:
    using EIdException::EIdException;
};

// Network byte order.
std::string WordToBytes(uint16_t value);
uint16_t BytesToWord(uint8_t high, uint8_t low);
uint32_t BytesToLongWord(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);

std::string DNSTypeName(int type);
std::string DNSClassName(unsigned int cls);
std::string DNSRCodeText(unsigned int rcode);
// kind 1..6: the message format with the number in decimal.
std::string DNSErrorText(unsigned int kind, int number);

// Texts up to this many bytes keep their memory when emptied, for the next decoding; a longer
// one gives it back, so a resolver never holds much after its results are cleared.
constexpr size_t KeptTextCapacity = 64;

// Empties a text in place (most are empty already: only written ones are touched).
inline void ResetText(std::string& text)
{
    if (text.empty())
        return;
    if (text.capacity() > KeptTextCapacity)
        std::string().swap(text);
    else
        text.clear();
}

// A text of at most 255 bytes: a longer text assigned to it keeps its first 255.
class ShortText {
public:
    static constexpr size_t Capacity = 255;
    ShortText() = default;
    ShortText(const std::string& s) { assign(s.data(), s.size()); }
    ShortText(const char* s) : ShortText(std::string(s)) {}
    ShortText& operator=(const std::string& s)
    {
        assign(s.data(), s.size());
        return *this;
    }
    ShortText& operator=(const char* s) { return *this = std::string(s); }
    void assign(const char* data, size_t size) { text_.assign(data, size < Capacity ? size : Capacity); }
    void clear() { ResetText(text_); }
    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }
    size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    friend bool operator==(const ShortText& a, const ShortText& b) { return a.text_ == b.text_; }
    friend bool operator==(const ShortText& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const ShortText& a, const char* b) { return a.text_ == b; }
    friend std::string operator+(const std::string& a, const ShortText& b) { return a + b.text_; }
    friend std::string operator+(const char* a, const ShortText& b) { return a + b.text_; }
    friend std::string operator+(const ShortText& a, const std::string& b) { return a.text_ + b; }
    friend std::string operator+(const ShortText& a, const char* b) { return a.text_ + b; }
    friend std::ostream& operator<<(std::ostream& os, const ShortText& t) { return os << t.text_; }

private:
    std::string text_;
};

// An ordered list that owns its items; Add appends a new item and returns it.
// Items stay at their address until Clear. Clear keeps items for reuse, each reset at once
// (T::Reset makes an item equal to a new one and gives large texts back), so what a cleared
// list holds is bounded whatever the reply was.
template <class T>
class TCollection {
public:
    int Count() const { return count_; }
    T& Add()
    {
        if (count_ == static_cast<int>(items_.size()))
            items_.push_back(std::make_unique<T>());
        return *items_[static_cast<size_t>(count_++)];
    }
    T& Items(int index) { return *items_[checked(index)]; }
    const T& Items(int index) const { return *items_[checked(index)]; }
    T& operator[](int index) { return Items(index); }
    const T& operator[](int index) const { return Items(index); }
    void Clear()
    {
        for (int i = 0; i < count_; ++i)
            items_[static_cast<size_t>(i)]->Reset();
        count_ = 0;
        if (items_.size() > KeptForReuse)
            items_.resize(KeptForReuse);
    }

private:
    // More than the records an 8 KB reply can hold (743 of 11 bytes).
    static constexpr size_t KeptForReuse = 768;
    size_t checked(int index) const
    {
        if (index < 0 || index >= count_)
            throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
        return static_cast<size_t>(index);
    }
    std::vector<std::unique_ptr<T>> items_;
    int count_ = 0;
};

class TIdDNSHeader {
public:
    TIdDNSHeader();
    virtual ~TIdDNSHeader() = default;

    uint16_t AnCount = 0;
    uint16_t ArCount = 0;
    uint16_t Flags = 0;
    uint16_t Id = 0;
    uint16_t QdCount = 0;
    uint16_t NsCount = 0;

    // Flags, QdCount, AnCount, NsCount and ArCount to 0; Id stays.
    virtual void Clear();
    void SetQR(bool on);
    void SetOpCode(uint8_t value);
    void SetRD(bool on);
    uint16_t GetRCode() const;
    // A fresh Id below 10000 from the system's random source.
    void NewId();
};

struct TQuestionItem {
    uint16_t QClass = 0;
    std::string QName;
    uint16_t QType = 0;

    void Reset()
    {
        QClass = 0;
        ResetText(QName);
        QType = 0;
    }
};

class TIdDNSQuestionList : public TCollection<TQuestionItem> {};

struct TRdata {
    std::string DomainName;
    ShortText HinfoCpu;
    ShortText HinfoOs;
    ShortText MinfoEMailBx;
    ShortText MinfoRMailBx;
    ShortText MxExchange;
    uint16_t MxPreference = 0;
    uint32_t SoaExpire = 0;
    uint32_t SoaMinimum = 0;
    ShortText SoaMName;
    uint32_t SoaRefresh = 0;
    uint32_t SoaRetry = 0;
    ShortText SoaRName;
    uint32_t SoaSerial = 0;
    uint32_t WksAddress = 0;
    std::array<uint8_t, 8> WksBitmap{};
    uint8_t WksProtocol = 0;
    std::string HostAddress;

    void Reset()
    {
        ResetText(DomainName);
        HinfoCpu.clear();
        HinfoOs.clear();
        MinfoEMailBx.clear();
        MinfoRMailBx.clear();
        MxExchange.clear();
        MxPreference = 0;
        SoaExpire = 0;
        SoaMinimum = 0;
        SoaMName.clear();
        SoaRefresh = 0;
        SoaRetry = 0;
        SoaRName.clear();
        SoaSerial = 0;
        WksAddress = 0;
        WksBitmap = {};
        WksProtocol = 0;
        ResetText(HostAddress);
    }
};

struct TIdDNSResourceItem {
    uint16_t RRType = 0;
    uint16_t RRClass = 0;
    std::string RRName;
    TRdata RData;
    uint16_t RDLength = 0;
    uint32_t TTL = 0;
    std::string RawRData;

    void Reset()
    {
        RRType = 0;
        RRClass = 0;
        ResetText(RRName);
        RData.Reset();
        RDLength = 0;
        TTL = 0;
        ResetText(RawRData);
    }
};

class TIdDNSResourceList : public TCollection<TIdDNSResourceItem> {
public:
    // Empty when the index is out of range.
    std::string GetDNSRDataDomainName(int index) const;
    // The preference right-aligned in 5 characters, a blank, the exchange.
    std::string GetDNSMxExchangeNameEx(int index) const;
};

class TIdDNSResolver : public TIdUDPClient {
public:
    // Port 53, ReceiveTimeout 4000; the header draws its first Id.
    TIdDNSResolver();
    ~TIdDNSResolver() override;

    // Header fields but Id to 0, then Questions, Answers, Authority and Additional emptied.
    virtual void ClearResults();

    // Encodes Header and Questions into QueryPacket with a newly drawn Header.Id.
    void BuildQueryPacket();
    // One exchange: build, send one datagram, wait for one reply, decode it. Returns normally
    // only when a reply arrived and was decoded completely.
    void Resolve();
    // Decodes ReplyPacket against Header.Id and QueryPacketSize.
    void DecodeReply();

    // Declared in their order of creation.
    TIdDNSHeader Header;
    TIdDNSQuestionList Questions;
    TIdDNSResourceList Answers;
    TIdDNSResourceList Authority;
    TIdDNSResourceList Additional;
    std::string QueryPacket;
    std::string ReplyPacket;
    int QueryPacketSize = 0;
    int ReplyPacketSize = 0;

    // The longest name, in octets of its wire form (RFC 1035, section 2.3.4): each label's
    // length byte and bytes, and the root's zero byte. A longer name is refused when a query
    // is built and is an error when a reply is decoded; it also ends every pointer loop.
    static constexpr int MaxNameOctets = 255;

protected:
    // Positions count from 1 as the first byte of the reply; signed, so no bound check wraps.
    using Pos = std::int64_t;


    // Reuse of names decoded earlier in the same reply (see KnownName); off only to compare
    // against the plain walk.
    bool ReuseKnownNames = true;

    void EncodeDomainName(const std::string& name);
    void EncodeReverseName(const std::string& name);

    std::string DecodeDomainName(Pos& p);
    Pos DecodeQuestions(Pos p);
    Pos DecodeResourceRecords(int count, Pos p, TIdDNSResourceList& list);
    void DecodeRData(TIdDNSResourceItem& item, Pos r);
    void DecodeARData(TIdDNSResourceItem& item, Pos r);
    void DecodeDomainNameRData(TIdDNSResourceItem& item, Pos r);
    void DecodeSOARData(TIdDNSResourceItem& item, Pos r);
    void DecodeWKSRData(TIdDNSResourceItem& item, Pos r);
    void DecodeHINFORData(TIdDNSResourceItem& item, Pos r);
    void DecodeMINFORData(TIdDNSResourceItem& item, Pos r);
    void DecodeMXRData(TIdDNSResourceItem& item, Pos r);
    [[noreturn]] void RaiseMailBNotImplemented();

private:
    // The reply being decoded; every read of it goes through these checked accessors. Hot
    // loops take a copy, so stores into texts cannot make the compiler reload the bounds.
    struct ReplyView {
        const uint8_t* data = nullptr;
        Pos length = 0;

        uint8_t Byte(Pos p) const
        {
            if (p < 1 || p > length)
                RaiseBeyondReply();
            return data[p - 1];
        }
        const char* Bytes(Pos p, Pos n) const
        {
            if (p < 1 || n < 0 || p + n - 1 > length)
                RaiseBeyondReply();
            return reinterpret_cast<const char*>(data + (p - 1));
        }
        uint16_t Word(Pos p) const { return BytesToWord(Byte(p), Byte(p + 1)); }
        uint32_t LongWord(Pos p) const
        {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(Bytes(p, 4));
            return BytesToLongWord(b[0], b[1], b[2], b[3]);
        }
        // Bytes left from p, p included.
        Pos Left(Pos p) const { return length - p + 1; }
    };
    uint8_t Byte(Pos p) const { return reply_.Byte(p); }
    const char* Bytes(Pos p, Pos n) const { return reply_.Bytes(p, n); }
    uint16_t Word(Pos p) const { return reply_.Word(p); }
    uint32_t LongWord(Pos p) const { return reply_.LongWord(p); }
    Pos Left(Pos p) const { return reply_.Left(p); }
    // Decodes the name at p into text; p moves past it. A text that stays as it is until the
    // end of this decoding (a question's or record's name field) may be lent to later names.
    void DecodeNameInto(Pos& p, std::string& text, bool lasting = false);

    // Names decoded in this reply, by the position they start at when reached by a pointer:
    // most names of a reply are one pointer to a name decoded just before. An entry holds the
    // field that has the text.
    struct KnownName {
        Pos position = 0;
        uint32_t generation = 0;
        const std::string* text = nullptr;
    };
    static constexpr int KnownNameBits = 5;
    KnownName& KnownNameSlot(Pos p)
    {
        // Records repeat at fixed strides; a multiplicative hash spreads their positions.
        return knownNames_[(static_cast<uint32_t>(p) * 2654435761u) >> (32 - KnownNameBits)];
    }
    KnownName knownNames_[1 << KnownNameBits];
    uint32_t generation_ = 0;
    [[noreturn]] static void RaiseBeyondReply();

    ReplyView reply_;
    std::string name_;
};
