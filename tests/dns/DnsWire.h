// Builds DNS messages byte by byte for the tests, so each fixture shows its exact layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Wire {
public:
    Wire& u8(unsigned v)
    {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Wire& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Wire& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Wire& raw(std::string_view s)
    {
        bytes_.append(s);
        return *this;
    }
    // Literals keep their embedded zero bytes.
    template <size_t N>
    Wire& raw(const char (&s)[N])
    {
        return raw(std::string_view(s, N - 1));
    }
    // The labels of a dotted name without the terminating zero.
    Wire& labels(std::string_view dotted)
    {
        size_t start = 0;
        while (start < dotted.size()) {
            size_t dot = dotted.find('.', start);
            if (dot == std::string_view::npos)
                dot = dotted.size();
            u8(static_cast<unsigned>(dot - start)).raw(dotted.substr(start, dot - start));
            start = dot + 1;
        }
        return *this;
    }
    Wire& name(std::string_view dotted) { return labels(dotted).u8(0); }
    // A compression pointer to a zero-based offset.
    Wire& ptr(unsigned offset) { return u8(0xC0 | (offset >> 8)).u8(offset & 0xFF); }
    Wire& header(unsigned id, unsigned flags, unsigned qd, unsigned an, unsigned ns, unsigned ar)
    {
        return u16(id).u16(flags).u16(qd).u16(an).u16(ns).u16(ar);
    }
    // The fixed part of a record after its owner name, then the RDATA.
    Wire& rr(unsigned type, unsigned cls, uint32_t ttl, std::string_view rdata)
    {
        return rrLength(type, cls, ttl, static_cast<unsigned>(rdata.size()), rdata);
    }
    template <size_t N>
    Wire& rr(unsigned type, unsigned cls, uint32_t ttl, const char (&rdata)[N])
    {
        return rr(type, cls, ttl, std::string_view(rdata, N - 1));
    }
    Wire& rr(unsigned type, unsigned cls, uint32_t ttl, const Wire& rdata)
    {
        return rr(type, cls, ttl, std::string_view(rdata.bytes_));
    }
    Wire& rrLength(unsigned type, unsigned cls, uint32_t ttl, unsigned rdlength,
                   std::string_view rdata)
    {
        return u16(type).u16(cls).u32(ttl).u16(rdlength).raw(rdata);
    }
    template <size_t N>
    Wire& rrLength(unsigned type, unsigned cls, uint32_t ttl, unsigned rdlength,
                   const char (&rdata)[N])
    {
        return rrLength(type, cls, ttl, rdlength, std::string_view(rdata, N - 1));
    }
    Wire& question(std::string_view dotted, unsigned type, unsigned cls = 1)
    {
        return name(dotted).u16(type).u16(cls);
    }
    // Zero-based offset of the next byte, the value a pointer to it carries.
    unsigned offset() const { return static_cast<unsigned>(bytes_.size()); }
    const std::string& str() const { return bytes_; }
    operator std::string() const { return bytes_; }

private:
    std::string bytes_;
};

inline std::string bytesOf(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned v : values)
        out.push_back(static_cast<char>(v));
    return out;
}
