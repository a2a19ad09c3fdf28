// Decoding speed of the DNS engine against other DNS message parsers on the same replies:
// (i) a typical reply of 9 records with compression, (ii) an 8 KB reply with heavy compression.
// Each peer turns the names of the message into text, as the engine does, where its API keeps
// them in wire form a second line gives it without that work. Prints ns per message and the
// engine's time as a share of each peer's.
#include "dns/IdDNSResolver.h"
#include "dns/DnsWire.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <unistd.h>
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

// About 8 KB of A records whose names are one label and a pointer to a name that is itself
// a label and a pointer, under the question's zone.
std::string heavyReply()
{
    Wire body;
    const unsigned zone = QName + 4;
    unsigned count = 0;
    Wire w;
    w.header(Id, 0x8180, 1, 0, 0, 0).question("www.example.com", 1);
    // The first record's owner introduces "pool.example.com".
    w.raw("\x04" "h000\x04pool").ptr(zone).rr(1, 1, 60, "\x0a\x00\x00\x01");
    const unsigned pool = QName + 17 + 4 + 5;
    ++count;
    while (w.offset() + 21 <= 8192) {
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
    static const std::vector<Fixture> all = {{"typical", typicalReply()}, {"8KB", heavyReply()}};
    return all;
}

const unsigned char* u8(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// ---- the engine

int decodeOurs(TIdDNSResolver& resolver)
{
    resolver.DecodeReply();
    return resolver.Answers.Count() + resolver.Authority.Count() + resolver.Additional.Count();
}

void BM_Ours(benchmark::State& state, const std::string& reply)
{
    TIdDNSResolver resolver;
    resolver.Header.Id = Id;
    resolver.ReplyPacket = reply;
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeOurs(resolver));
}

// ---- glibc's resolver library

#ifdef TARVOLO_PEER_RESOLV
int decodeResolv(const std::string& reply)
{
    ns_msg msg;
    if (ns_initparse(u8(reply), static_cast<int>(reply.size()), &msg) < 0)
        return -1;
    char text[NS_MAXDNAME];
    int records = 0;
    for (ns_sect section : {ns_s_qd, ns_s_an, ns_s_ns, ns_s_ar}) {
        const int n = ns_msg_count(msg, section);
        for (int i = 0; i < n; ++i) {
            ns_rr rr; // its owner name comes as text
            if (ns_parserr(&msg, section, i, &rr) < 0)
                return -1;
            if (section == ns_s_qd)
                continue;
            ++records;
            const unsigned char* rdata = ns_rr_rdata(rr);
            switch (ns_rr_type(rr)) {
            case ns_t_ns: case ns_t_cname: case ns_t_ptr: case ns_t_mb: case ns_t_mg: case ns_t_mr:
                ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), rdata, text, sizeof text);
                break;
            case ns_t_mx:
                ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), rdata + 2, text, sizeof text);
                break;
            case ns_t_soa: {
                const int first = ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), rdata, text,
                                                     sizeof text);
                ns_name_uncompress(ns_msg_base(msg), ns_msg_end(msg), rdata + first, text,
                                   sizeof text);
                break;
            }
            default:
                break;
            }
            benchmark::DoNotOptimize(text[0]);
        }
    }
    return records;
}

void BM_Resolv(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeResolv(reply));
}
#endif

// ---- c-ares

#ifdef TARVOLO_PEER_CARES
int decodeCares(const std::string& reply)
{
    hostent* host = nullptr;
    ares_addrttl ttls[512];
    int n = 512;
    const int status = ares_parse_a_reply(u8(reply), static_cast<int>(reply.size()), &host, ttls, &n);
    // No address for the question's own name: every record was still read.
    if (status == ARES_ENODATA)
        return 0;
    if (status != ARES_SUCCESS)
        return -1;
    ares_free_hostent(host);
    return n;
}

void BM_Cares(benchmark::State& state, const std::string& reply)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeCares(reply));
}
#endif

// ---- ldns

#ifdef TARVOLO_PEER_LDNS
int decodeLdns(const std::string& reply, ldns_buffer* text)
{
    ldns_pkt* pkt = nullptr;
    if (ldns_wire2pkt(&pkt, u8(reply), reply.size()) != LDNS_STATUS_OK)
        return -1;
    int records = 0;
    if (text) {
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
                    }
                }
            }
        }
    }
    records = static_cast<int>(ldns_pkt_ancount(pkt) + ldns_pkt_nscount(pkt) + ldns_pkt_arcount(pkt));
    ldns_pkt_free(pkt);
    return records;
}

void BM_Ldns(benchmark::State& state, const std::string& reply, bool names)
{
    ldns_buffer* text = names ? ldns_buffer_new(LDNS_MAX_DOMAINLEN * 4) : nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeLdns(reply, text));
    if (text)
        ldns_buffer_free(text);
}
#endif

// ---- libknot

#ifdef TARVOLO_PEER_KNOT
int decodeKnot(std::string& wire, bool names)
{
    knot_pkt_t* pkt = knot_pkt_new(wire.data(), static_cast<uint16_t>(wire.size()), nullptr);
    if (!pkt || knot_pkt_parse(pkt, 0) != KNOT_EOK) {
        knot_pkt_free(pkt);
        return -1;
    }
    int records = 0;
    char text[KNOT_DNAME_TXT_MAXLEN + 1];
    if (names)
        knot_dname_to_str(text, knot_pkt_qname(pkt), sizeof text);
    for (knot_section_t s : {KNOT_ANSWER, KNOT_AUTHORITY, KNOT_ADDITIONAL}) {
        const knot_pktsection_t* section = knot_pkt_section(pkt, s);
        records += section->count;
        if (!names)
            continue;
        for (uint16_t i = 0; i < section->count; ++i) {
            const knot_rrset_t* rr = knot_pkt_rr(section, i);
            knot_dname_to_str(text, rr->owner, sizeof text);
            const knot_rdata_t* rdata = rr->rrs.rdata;
            if (rr->type == KNOT_RRTYPE_SOA) {
                knot_dname_to_str(text, knot_soa_primary(rdata), sizeof text);
                knot_dname_to_str(text, knot_soa_mailbox(rdata), sizeof text);
            } else if (const knot_dname_t* name = knot_rdata_name(rdata, rr->type)) {
                knot_dname_to_str(text, name, sizeof text);
            }
            benchmark::DoNotOptimize(text[0]);
        }
    }
    knot_pkt_free(pkt);
    return records;
}

void BM_Knot(benchmark::State& state, const std::string& reply, bool names)
{
    std::string wire = reply;
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeKnot(wire, names));
}
#endif

// Keeps each run's time per message for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                nsPerMessage[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> nsPerMessage;
};

void registerAll()
{
    for (const Fixture& f : fixtures()) {
        const std::string base = f.name;
        benchmark::RegisterBenchmark((base + "/ours").c_str(), BM_Ours, f.bytes);
#ifdef TARVOLO_PEER_RESOLV
        benchmark::RegisterBenchmark((base + "/glibc ns_parserr+ns_name_uncompress").c_str(),
                                     BM_Resolv, f.bytes);
#endif
#ifdef TARVOLO_PEER_CARES
        benchmark::RegisterBenchmark((base + "/c-ares ares_parse_a_reply").c_str(), BM_Cares,
                                     f.bytes);
#endif
#ifdef TARVOLO_PEER_LDNS
        benchmark::RegisterBenchmark((base + "/ldns ldns_wire2pkt+names to text").c_str(),
                                     BM_Ldns, f.bytes, true);
        benchmark::RegisterBenchmark((base + "/ldns ldns_wire2pkt only").c_str(), BM_Ldns,
                                     f.bytes, false);
#endif
#ifdef TARVOLO_PEER_KNOT
        benchmark::RegisterBenchmark((base + "/libknot knot_pkt_parse+names to text").c_str(),
                                     BM_Knot, f.bytes, true);
        benchmark::RegisterBenchmark((base + "/libknot knot_pkt_parse only").c_str(), BM_Knot,
                                     f.bytes, false);
#endif
    }
}

// Every decoder must read the fixtures completely, or its figure means nothing.
bool checkFixtures()
{
    bool ok = true;
    for (const Fixture& f : fixtures()) {
        TIdDNSResolver resolver;
        resolver.Header.Id = Id;
        resolver.ReplyPacket = f.bytes;
        int ours = -1;
        try {
            ours = decodeOurs(resolver);
        } catch (const std::exception& e) {
            std::printf("%s: engine error %s\n", f.name, e.what());
        }
        std::printf("%s reply: %zu bytes, %d records (engine)", f.name, f.bytes.size(), ours);
        ok = ok && ours > 0;
#ifdef TARVOLO_PEER_RESOLV
        std::printf(", glibc %d", decodeResolv(f.bytes));
        ok = ok && decodeResolv(f.bytes) == ours;
#endif
#ifdef TARVOLO_PEER_CARES
        std::printf(", c-ares %d A of the question's name", decodeCares(f.bytes));
        ok = ok && decodeCares(f.bytes) >= 0;
#endif
#ifdef TARVOLO_PEER_LDNS
        std::printf(", ldns %d", decodeLdns(f.bytes, nullptr));
        ok = ok && decodeLdns(f.bytes, nullptr) == ours;
#endif
#ifdef TARVOLO_PEER_KNOT
        std::string wire = f.bytes;
        std::printf(", libknot %d", decodeKnot(wire, true));
        ok = ok && decodeKnot(wire, true) == ours;
#endif
        std::printf("\n");
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef TARVOLO_PEER_CARES
    ares_library_init(ARES_LIB_INIT_ALL);
#endif
    if (!checkFixtures()) {
        std::printf("a decoder did not read the fixtures completely\n");
        return 1;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nns per message, and the engine's time as a share of the peer's (below 1: faster)\n");
    for (const Fixture& f : fixtures()) {
        const std::string prefix = std::string(f.name) + "/";
        const auto ours = reporter.nsPerMessage.find(prefix + "ours");
        if (ours == reporter.nsPerMessage.end())
            continue;
        std::printf("%-8s %-45s %9.1f ns\n", f.name, "engine (TIdDNSResolver.DecodeReply)",
                    ours->second);
        for (const auto& [name, ns] : reporter.nsPerMessage)
            if (name.rfind(prefix, 0) == 0 && name != prefix + "ours")
                std::printf("%-8s %-45s %9.1f ns   ratio %.2f\n", f.name,
                            name.substr(prefix.size()).c_str(), ns, ours->second / ns);
    }
    benchmark::Shutdown();
    return 0;
}
