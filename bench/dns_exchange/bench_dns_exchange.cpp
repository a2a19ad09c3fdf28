// Time of one Resolve (build, fresh socket, send, wait, decode) against a knot server on
// 127.0.0.1 that this benchmark starts, beside a bare UDP round trip of the same query on a
// kept socket. Prints the medians and Resolve's share above the bare round trip.
#include "dns/IdDNSResolver.h"
#include "KnotServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Picks the sample at rank p * (n - 1), cut down to a whole index, with p from 0 to 1 and at least
// one value. For 5000 samples the median has rank 2499.5 and so is element 2499 of the sorted
// copy, with no averaging of the middle two.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5000;
    // A machine without knotd counts as skipped, with exit code 0, while a server that fails to
    // start returns 1.
    if (knotdPath().empty()) {
        std::printf("bench_dns_exchange: knotd is not installed, skipped\n");
        return 0;
    }
    KnotServer server(KnotServer::tarvoloZones());
    std::string error;
    if (!server.start(&error)) {
        std::printf("bench_dns_exchange: the knot server did not start: %s\n", error.c_str());
        return 1;
    }

    TIdDNSResolver resolver;
    resolver.Host = "127.0.0.1";
    resolver.Port = server.port();
    resolver.ReceiveTimeout = 2000;
    resolver.Header.SetRD(true);
    // Builds the query once without sending it, so the bare round trip can send a copy of those
    // bytes that later lookups leave alone.
    TQuestionItem& first = resolver.Questions.Add();
    first.QName = "www.tarvolo.test";
    first.QType = 1;
    first.QClass = 1;
    resolver.BuildQueryPacket();
    const std::string query = resolver.QueryPacket;

    const int bare = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.port());
    // Two seconds, so a lost reply makes recv fail instead of blocking the run for good.
    timeval tv{2, 0};
    ::setsockopt(bare, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[8192];
    const auto bareRoundTrip = [&] {
        ::sendto(bare, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Arrival of a reply is enough here; nothing is decoded, which keeps this the floor that
        // Resolve is measured against.
        return ::recv(bare, buffer, sizeof buffer, 0) > 0;
    };
    // The lookup window's order for every lookup: clear, header, one question, resolve.
    const auto resolve = [&] {
        resolver.ClearResults();
        resolver.Header.SetQR(false);
        resolver.Header.SetOpCode(0);
        resolver.Header.SetRD(true);
        resolver.Questions.Clear();
        TQuestionItem& q = resolver.Questions.Add();
        q.QName = "www.tarvolo.test";
        q.QType = 1;
        q.QClass = 1;
        try {
            resolver.Resolve();
            // The name must yield exactly one answer; any other count fails the round, as an
            // exception does.
            return resolver.Answers.Count() == 1;
        } catch (const std::exception& e) {
            std::printf("Resolve failed: %s\n", e.what());
            return false;
        }
    };

    // Uncounted warm-up that also shows both paths working before anything is timed.
    for (int i = 0; i < 300; ++i)
        if (!resolve() || !bareRoundTrip()) {
            std::printf("bench_dns_exchange: no answer from the server\n");
            return 1;
        }

    // Interleaved, so both see the same load on the machine.
    std::vector<double> resolveUs, bareUs;
    resolveUs.reserve(static_cast<size_t>(rounds));
    bareUs.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        // t1 ends one span and starts the other. The resolve span includes clearing the resolver
        // and setting up the question, while storing the samples falls after t2, outside both.
        Clock::time_point t0 = Clock::now();
        const bool a = resolve();
        Clock::time_point t1 = Clock::now();
        const bool b = bareRoundTrip();
        Clock::time_point t2 = Clock::now();
        // One failure ends the run, so no timeout gets in among the samples.
        if (!a || !b) {
            std::printf("bench_dns_exchange: a lookup failed at round %d\n", i);
            return 1;
        }
        resolveUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bareUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    ::close(bare);

    const double resolveMedian = percentile(resolveUs, 0.5);
    const double bareMedian = percentile(bareUs, 0.5);
    std::printf("%d rounds against knot on 127.0.0.1:%u (A www.tarvolo.test)\n", rounds, server.port());
    std::printf("  Resolve                 median %7.1f us   p10 %7.1f   p90 %7.1f\n", resolveMedian,
                percentile(resolveUs, 0.1), percentile(resolveUs, 0.9));
    std::printf("  bare UDP round trip     median %7.1f us   p10 %7.1f   p90 %7.1f\n", bareMedian,
                percentile(bareUs, 0.1), percentile(bareUs, 0.9));
    // Medians of 54 and 50 us give +8.0 %, which meets the goal.
    const double over = (resolveMedian / bareMedian - 1.0) * 100.0;
    std::printf("  Resolve over bare: %+.1f %% (goal: at most +10 %%): %s\n", over,
                over <= 10.0 ? "met" : "MISSED");
    // A missed goal is only printed and does not change the exit code.
    return 0;
}
