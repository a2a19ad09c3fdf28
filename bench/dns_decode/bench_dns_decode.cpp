// Decoding speed of the DNS engine against other DNS message parsers on the same replies:
// a typical reply of 9 records with compression, a 1.5 KB reply and an 8 KB reply of A
// records with heavy compression. Every decoder does the same work: it reads all four
// sections, and turns every name (question, owners, names inside RDATA) and every address
// into text (the peers' addresses through one shared table, see DottedQuad). The decoders run in interleaved rounds (each round times every decoder on every
// reply once), so a quiet or busy moment of the machine falls on all of them alike; the
// figures are the minimum and the median over the rounds, and the engine's time as a share of
// each peer's is taken round by round.
//
// Usage: bench_dns_decode [rounds]   (21 by default)
#include "BenchStats.h"
#include "dns/IdDNSResolver.h"
#include "dns/DnsWire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef TARVOLO_PEER_RESOLV
#include <arpa/nameser.h>
#include <resolv.h>
#endif
#ifdef TARVOLO_PEER_CARES
#include <ares.h>
#endif
#ifdef TARVOLO_PEER_LDNS
#include <ldns/ldns.h>
#endif
#ifdef TARVOLO_PEER_KNOT
// libknot's headers declare no C++ linkage of their own.
extern "C" {
#include <libknot/libknot.h>
}
#endif

namespace {

constexpr unsigned Id = 0x2b1d;
constexpr unsigned QName = 12;

// Keeps a computed value alive without the cost of a real store.
template <class T>
inline void keep(const T& value)
{
    asm volatile("" : : "g"(&value) : "memory");
}

// An A query answered with two addresses, four name servers and three of their addresses.
std::string typicalReply()
{
    Wire w;
    w.header(Id, 0x8180, 1, 2, 4, 3).question("www.example.com", 1);
    const unsigned zone = QName + 4;
    w.ptr(QName).rr(1, 1, 300, "\x5d\xb8\xd8\x22");
    w.ptr(QName).rr(1, 1, 300, "\x5d\xb8\xd8\x23");
    std::vector<unsigned> servers;
    for (const char* ns : {"\x01" "a", "\x01" "b", "\x01" "c", "\x01" "d"}) {
        w.ptr(zone).u16(2).u16(1).u32(86400).u16(4);
        servers.push_back(w.offset());
        w.raw(ns).ptr(zone);
    }
    for (int i = 0; i < 3; ++i)
        w.ptr(servers[static_cast<size_t>(i)])
            .rr(1, 1, 86400, std::string{char(199), char(43), char(135), char(53 + i)});
    return w;
}

// Up to `size` bytes of A records whose names are one label and a pointer to a name that is
// itself a label and a pointer, under the question's zone.
std::string poolReply(unsigned size)
{
    const unsigned zone = QName + 4;
    unsigned count = 0;
    Wire w;
    w.header(Id, 0x8180, 1, 0, 0, 0).question("www.example.com", 1);
    // The first record's owner introduces "pool.example.com".
    w.raw("\x04" "h000\x04pool").ptr(zone).rr(1, 1, 60, "\x0a\x00\x00\x01");
    const unsigned pool = QName + 17 + 4 + 5;
    ++count;
    while (w.offset() + 21 <= size) {
        char label[6];
        std::snprintf(label, sizeof label, "h%03u", count % 1000);
        w.u8(4).raw(std::string_view(label, 4)).ptr(pool)
            .rr(1, 1, 60, std::string{char(10), char(count >> 8), char(count & 0xFF), char(1)});
        ++count;
    }
    std::string bytes = w;
    bytes[6] = static_cast<char>(count >> 8);
    bytes[7] = static_cast<char>(count & 0xFF);
    return bytes;
}

struct Fixture {
    const char* name;
    std::string bytes;
};

const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> all = {
        {"typical", typicalReply()}, {"1.5KB", poolReply(1536)}, {"8KB", poolReply(8192)}};
    return all;
}

const unsigned char* u8(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

uint16_t word(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The peers' addresses as text. glibc's inet_ntop and c-ares' ares_inet_ntop take longer than
// a whole record's decoding, so every peer writes them with this one table instead: the
// comparison is of the decoders, not of address printers.
struct DottedQuad {
    char digits[256][4];
    uint8_t size[256];
    DottedQuad()
    {
        for (int i = 0; i < 256; ++i)
            size[i] = static_cast<uint8_t>(std::snprintf(digits[i], sizeof digits[i], "%d", i));
    }
    // Writes a.b.c.d and its terminating zero into text (at least 16 bytes).
    void write(const unsigned char* a, char* text) const
    {
        size_t used = 0;
        for (int i = 0; i < 4; ++i) {
            std::memcpy(text + used, digits[a[i]], 4);
            used += size[a[i]];
            text[used++] = '.';
        }
        text[used - 1] = '\0';
    }
};
const DottedQuad dottedQuad;

// Each decoder returns the number of records read in the three record sections, -1 on error.
using Decoder = std::function<int(const std::string&)>;

// ---- the engine

int decodeOurs(TIdDNSResolver& resolver, const std::string& reply)
{
    // The reply is put in place once, as Resolve receives it; the peers read it where it is.
    static const std::string* placed = nullptr;
    if (placed != &reply) {
        resolver.ReplyPacket = reply;
        placed = &reply;
    }
    resolver.DecodeReply();
    return resolver.Answers.Count() + resolver.Authority.Count() + resolver.Additional.Count();
}

// ---- glibc's resolver library: owner names come as text from ns_parserr

#ifdef TARVOLO_PEER_RESOLV
int decodeResolv(const std::string& reply)
{
    ns_msg msg;
    if (ns_initparse(u8(reply), static_cast<int>(reply.size()), &msg) < 0)
        return -1;
    char text[NS_MAXDNAME];
    char address[16];
    int records = 0;
    const unsigned char* base = ns_msg_base(msg);
    const unsigned char* end = ns_msg_end(msg);
    for (ns_sect section : {ns_s_qd, ns_s_an, ns_s_ns, ns_s_ar}) {
        const int n = ns_msg_count(msg, section);
        for (int i = 0; i < n; ++i) {
            ns_rr rr;
            if (ns_parserr(&msg, section, i, &rr) < 0)
                return -1;
            keep(rr.name[0]);
            if (section == ns_s_qd)
                continue;
            ++records;
            const unsigned char* rdata = ns_rr_rdata(rr);
            switch (ns_rr_type(rr)) {
            case ns_t_a:
                dottedQuad.write(rdata, address);
                keep(address[0]);
                break;
            case ns_t_ns: case ns_t_cname: case ns_t_ptr: case ns_t_mb: case ns_t_mg: case ns_t_mr:
                if (ns_name_uncompress(base, end, rdata, text, sizeof text) < 0)
                    return -1;
                break;
            case ns_t_mx:
                if (ns_name_uncompress(base, end, rdata + 2, text, sizeof text) < 0)
                    return -1;
                break;
            case ns_t_soa: case ns_t_minfo: {
                const int first = ns_name_uncompress(base, end, rdata, text, sizeof text);
                if (first < 0 || ns_name_uncompress(base, end, rdata + first, text, sizeof text) < 0)
                    return -1;
                break;
            }
            default:
                break;
            }
            keep(text[0]);
        }
    }
    return records;
}
#endif

// ---- c-ares: every section walked with ares_expand_name

#ifdef TARVOLO_PEER_CARES
// Expands the name at p into text and moves p past it; false on error.
bool caresName(const unsigned char*& p, const unsigned char* buf, int len)
{
    char* name = nullptr;
    long used = 0;
    if (ares_expand_name(p, buf, len, &name, &used) != ARES_SUCCESS)
        return false;
    keep(name[0]);
    ares_free_string(name);
    p += used;
    return true;
}

int decodeCares(const std::string& reply)
{
    const unsigned char* buf = u8(reply);
    const int len = static_cast<int>(reply.size());
    const unsigned char* end = buf + len;
    if (len < 12)
        return -1;
    const int qd = word(buf + 4);
    const int rr = word(buf + 6) + word(buf + 8) + word(buf + 10);
    const unsigned char* p = buf + 12;
    for (int i = 0; i < qd; ++i) {
        if (!caresName(p, buf, len) || end - p < 4)
            return -1;
        p += 4;
    }
    char address[16];
    for (int i = 0; i < rr; ++i) {
        if (!caresName(p, buf, len) || end - p < 10)
            return -1;
        const int type = word(p);
        const int rdlength = word(p + 8);
        p += 10;
        if (end - p < rdlength)
            return -1;
        const unsigned char* rdata = p;
        switch (type) {
        case 1:
            if (rdlength < 4)
                return -1;
            dottedQuad.write(rdata, address);
            keep(address[0]);
            break;
        case 2: case 5: case 7: case 8: case 9: case 12:
            if (!caresName(rdata, buf, len))
                return -1;
            break;
        case 15:
            rdata += 2;
            if (!caresName(rdata, buf, len))
                return -1;
            break;
        case 6: case 14:
            if (!caresName(rdata, buf, len) || !caresName(rdata, buf, len))
                return -1;
            break;
        default:
            break;
        }
        p += rdlength;
    }
    return rr;
}
#endif

// ---- ldns: the packet, then every owner and RDATA name and every address as text

#ifdef TARVOLO_PEER_LDNS
int decodeLdns(const std::string& reply, ldns_buffer* text)
{
    char address[16];
    ldns_pkt* pkt = nullptr;
    if (ldns_wire2pkt(&pkt, u8(reply), reply.size()) != LDNS_STATUS_OK)
        return -1;
    for (ldns_rr_list* list : {ldns_pkt_question(pkt), ldns_pkt_answer(pkt),
                               ldns_pkt_authority(pkt), ldns_pkt_additional(pkt)}) {
        for (size_t i = 0; i < ldns_rr_list_rr_count(list); ++i) {
            const ldns_rr* rr = ldns_rr_list_rr(list, i);
            ldns_buffer_clear(text);
            ldns_rdf2buffer_str_dname(text, ldns_rr_owner(rr));
            for (size_t j = 0; j < ldns_rr_rd_count(rr); ++j) {
                const ldns_rdf* rdf = ldns_rr_rdf(rr, j);
                if (ldns_rdf_get_type(rdf) == LDNS_RDF_TYPE_DNAME) {
                    ldns_buffer_clear(text);
                    ldns_rdf2buffer_str_dname(text, rdf);
                } else if (ldns_rdf_get_type(rdf) == LDNS_RDF_TYPE_A) {
                    dottedQuad.write(ldns_rdf_data(rdf), address);
                    keep(address[0]);
                }
            }
        }
    }
    const int records =
        static_cast<int>(ldns_pkt_ancount(pkt) + ldns_pkt_nscount(pkt) + ldns_pkt_arcount(pkt));
    ldns_pkt_free(pkt);
    return records;
}
#endif

// ---- libknot: the packet, then every name and every address as text

#ifdef TARVOLO_PEER_KNOT
int decodeKnot(const std::string& reply)
{
    // Parsing reads the wire form in place.
    knot_pkt_t* pkt = knot_pkt_new(const_cast<char*>(reply.data()),
                                   static_cast<uint16_t>(reply.size()), nullptr);
    if (!pkt || knot_pkt_parse(pkt, 0) != KNOT_EOK) {
        knot_pkt_free(pkt);
        return -1;
    }
    int records = 0;
    char text[KNOT_DNAME_TXT_MAXLEN + 1];
    char address[16];
    knot_dname_to_str(text, knot_pkt_qname(pkt), sizeof text);
    for (knot_section_t s : {KNOT_ANSWER, KNOT_AUTHORITY, KNOT_ADDITIONAL}) {
        const knot_pktsection_t* section = knot_pkt_section(pkt, s);
        records += section->count;
        for (uint16_t i = 0; i < section->count; ++i) {
            const knot_rrset_t* rr = knot_pkt_rr(section, i);
            knot_dname_to_str(text, rr->owner, sizeof text);
            const knot_rdata_t* rdata = rr->rrs.rdata;
            if (rr->type == KNOT_RRTYPE_A) {
                dottedQuad.write(rdata->data, address);
                keep(address[0]);
            } else if (rr->type == KNOT_RRTYPE_SOA) {
                knot_dname_to_str(text, knot_soa_primary(rdata), sizeof text);
                knot_dname_to_str(text, knot_soa_mailbox(rdata), sizeof text);
            } else if (const knot_dname_t* name = knot_rdata_name(rdata, rr->type)) {
                knot_dname_to_str(text, name, sizeof text);
            }
            keep(text[0]);
        }
    }
    knot_pkt_free(pkt);
    return records;
}
#endif

struct Peer {
    std::string name;
    Decoder decode;
};

std::vector<Peer> peers()
{
    static TIdDNSResolver resolver;
    resolver.Header.Id = Id;
    std::vector<Peer> all;
    all.push_back({"engine (TIdDNSResolver.DecodeReply)",
                   [](const std::string& r) { return decodeOurs(resolver, r); }});
#ifdef TARVOLO_PEER_RESOLV
    all.push_back({"glibc ns_parserr+ns_name_uncompress", decodeResolv});
#endif
#ifdef TARVOLO_PEER_CARES
    all.push_back({"c-ares walk with ares_expand_name", decodeCares});
#endif
#ifdef TARVOLO_PEER_LDNS
    static ldns_buffer* text = ldns_buffer_new(LDNS_MAX_DOMAINLEN * 4);
    all.push_back({"ldns ldns_wire2pkt+ldns_rdf2buffer_str",
                   [](const std::string& r) { return decodeLdns(r, text); }});
#endif
#ifdef TARVOLO_PEER_KNOT
    all.push_back({"libknot knot_pkt_parse+knot_dname_to_str", decodeKnot});
#endif
    return all;
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per message over `iterations` decodings.
double timeBatch(const Peer& peer, const std::string& reply, long iterations)
{
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < iterations; ++i)
        keep(peer.decode(reply));
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    return spent.count() / static_cast<double>(iterations);
}

// Enough decodings for about 5 ms, so a batch is long against the clock and short against
// the round.
long batchSize(const Peer& peer, const std::string& reply)
{
    long n = 16;
    for (;;) {
        const double ns = timeBatch(peer, reply, n);
        if (ns * static_cast<double>(n) >= 1e6 || n > (1L << 24))
            return std::max(1L, static_cast<long>(5e6 / ns));
        n *= 4;
    }
}

} // namespace

int main(int argc, char** argv)
{
#ifdef TARVOLO_PEER_CARES
    ares_library_init(ARES_LIB_INIT_ALL);
#endif
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::vector<Peer> all = peers();
    const std::vector<Fixture>& replies = fixtures();

    // Every decoder must read the replies completely, or its figure means nothing.
    bool complete = true;
    for (const Fixture& f : replies) {
        std::printf("%-8s reply: %5zu bytes;", f.name, f.bytes.size());
        int expected = -2;
        for (const Peer& p : all) {
            int records = -1;
            try {
                records = p.decode(f.bytes);
            } catch (const std::exception& e) {
                std::printf(" (%s: %s)", p.name.c_str(), e.what());
            }
            if (expected == -2)
                expected = records;
            std::printf(" %d", records);
            complete = complete && records > 0 && records == expected;
        }
        std::printf(" records (each decoder)\n");
    }
    if (!complete) {
        std::printf("a decoder did not read the replies completely\n");
        return 1;
    }

    // ns[fixture][peer][round]
    std::vector<std::vector<long>> batches(replies.size(), std::vector<long>(all.size()));
    for (size_t f = 0; f < replies.size(); ++f)
        for (size_t p = 0; p < all.size(); ++p)
            batches[f][p] = batchSize(all[p], replies[f].bytes);
    std::vector<std::vector<std::vector<double>>> ns(
        replies.size(), std::vector<std::vector<double>>(all.size()));
    for (int r = 0; r < rounds; ++r)
        for (size_t f = 0; f < replies.size(); ++f)
            for (size_t p = 0; p < all.size(); ++p)
                ns[f][p].push_back(timeBatch(all[p], replies[f].bytes, batches[f][p]));

    // ratio[fixture][peer][round]: the engine's time over the peer's in the same round.
    std::vector<std::vector<std::vector<double>>> ratio(
        replies.size(), std::vector<std::vector<double>>(all.size()));
    std::printf("\n%d interleaved rounds; ns per message, and the engine's time as a share of each "
                "peer's, round by round (below 1: the engine is faster)\n",
                rounds);
    for (size_t f = 0; f < replies.size(); ++f) {
        std::printf("\n%s reply (%zu bytes)\n", replies[f].name, replies[f].bytes.size());
        std::printf("  %-52s %9s %9s   %s\n", "decoder", "min ns", "median ns",
                    "ratio min / median / max");
        for (size_t p = 0; p < all.size(); ++p) {
            std::printf("  %-52s %9.1f %9.1f", all[p].name.c_str(), bench::minimum(ns[f][p]),
                        bench::median(ns[f][p]));
            if (p > 0) {
                for (int r = 0; r < rounds; ++r)
                    ratio[f][p].push_back(ns[f][0][static_cast<size_t>(r)] /
                                          ns[f][p][static_cast<size_t>(r)]);
                std::printf("   %.2f / %.2f / %.2f", bench::minimum(ratio[f][p]), bench::median(ratio[f][p]),
                            bench::maximum(ratio[f][p]));
            }
            std::printf("\n");
        }
    }

    // The goals, judged on the worst round.
    const auto find = [&](const char* fixture, const char* prefix) -> const std::vector<double>* {
        for (size_t f = 0; f < replies.size(); ++f)
            for (size_t p = 1; p < all.size(); ++p)
                if (std::string(replies[f].name) == fixture && all[p].name.rfind(prefix, 0) == 0)
                    return &ratio[f][p];
        return nullptr;
    };
    bool met = true;
    std::printf("\ngoals (the worst round counts)\n");
    const auto goal = [&](const char* fixture, const char* peer, double bound) {
        const std::vector<double>* r = find(fixture, peer);
        if (!r) {
            std::printf("  %-8s vs %-8s below %.2fx: peer not built\n", fixture, peer, bound);
            return;
        }
        const bool ok = bench::maximum(*r) < bound;
        met = met && ok;
        std::printf("  %-8s vs %-8s below %.2fx: worst %.2f, median %.2f: %s\n", fixture, peer, bound,
                    bench::maximum(*r), bench::median(*r), ok ? "met" : "MISSED");
    };
    goal("8KB", "glibc", 0.80);
    goal("8KB", "c-ares", 1.0);
    goal("8KB", "ldns", 1.0);
    goal("8KB", "libknot", 1.0);
    goal("typical", "c-ares", 0.65);
    std::printf("  goal: %s\n", met ? "met" : "MISSED");
    return 0;
}
