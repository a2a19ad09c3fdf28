/*
 * Writes zone files and a configuration into a temporary folder, runs knotd on them as a child
 * process and reports success once it answers a real DNS query. start makes the folder once, then
 * up to five times lets launch pick a port and fork, and waitUntilServing poll with SOA queries.
 * The steps share folder_, port_ and pid_; pid_ is positive exactly while a child is still to be
 * reaped, and stop relies on that.
 */
#include "KnotServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A port that is free for UDP and TCP on 127.0.0.1 (knot listens on both).
uint16_t freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Port 0 makes the kernel choose a UDP port, and getsockname writes the choice into addr,
        // so the TCP bind below asks for the same number. Both sockets are closed before
        // returning, so the port is only probably free when knotd binds it.
        const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &len);
        const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const bool tcpFree = ::bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(tcp);
        ::close(udp);
        const uint16_t port = ntohs(addr.sin_port);
        if (tcpFree && port >= 1024)
            return port;
    }
    return 0;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An SOA query for the zone; true when the server answers it with authority.
bool answersFor(uint16_t port, const std::string& zone)
{
    std::string query("\x4b\x1d\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    size_t start = 0;
    // Turns dots into length bytes: tarvolo.test gives 7 tarvolo 4 test. No dot follows the last
    // label, so dot is put at the end; start then passes the end and stops the loop.
    while (start < zone.size()) {
        size_t dot = zone.find('.', start);
        if (dot == std::string::npos)
            dot = zone.size();
        query.push_back(static_cast<char>(dot - start));
        query.append(zone, start, dot - start);
        start = dot + 1;
    }
    query.append("\x00\x00\x06\x00\x01", 5);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // After 50 ms without a reply recv returns -1, which fails the length test below. This wait is
    // also what paces the loop in waitUntilServing.
    timeval tv{0, 50000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    unsigned char reply[512];
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    ::close(fd);
    // Same Id, RCODE 0, AA set, one answer.
    return n >= 12 && reply[0] == 0x4b && reply[1] == 0x1d && (reply[3] & 0x0F) == 0 &&
           (reply[2] & 0x04) != 0 && reply[7] == 1;
}

} // namespace

std::string knotdPath()
{
    if (const char* configured = std::getenv("TARVOLO_KNOTD"))
        return configured;
    for (const char* candidate : {"/usr/sbin/knotd", "/usr/local/sbin/knotd"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return std::string();
}

// Needs at least one zone, as waitUntilServing asks for the first.
KnotServer::KnotServer(std::vector<Zone> zones) : zones_(std::move(zones)) {}

KnotServer::~KnotServer()
{
    // knotd must be gone before its folder is removed, since its log and database are there. The
    // error_code form keeps remove_all from throwing out of the destructor.
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

bool KnotServer::start(std::string* error)
{
    const std::string program = knotdPath();
    if (program.empty()) {
        *error = "knotd is not installed (Debian package knot)";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvolo-knot-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern then holds the real path. folder_ is
    // set only on success; otherwise the destructor has nothing to remove.
    if (!::mkdtemp(pattern.data())) {
        *error = "cannot make a temporary folder";
        return false;
    }
    folder_ = pattern;
    // Each stream closes at the end of its statement, so the files are complete before knotd
    // starts. Their names must fit the "%s.zone" pattern in the configuration.
    for (const Zone& zone : zones_)
        std::ofstream(fs::path(folder_) / (zone.name + ".zone")) << zone.text;

    // Another program may take the port between the choice and the start: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each round gets a new port and a rewritten configuration. stop ends a child that runs
        // without answering and does nothing when the child was already reaped. After five
        // failures error holds the last reason.
        if (launch(error) && waitUntilServing(error))
            return true;
        stop();
    }
    return false;
}

bool KnotServer::launch(std::string* error)
{
    port_ = freePort();
    if (port_ == 0) {
        *error = "no free port on 127.0.0.1";
        return false;
    }
    const fs::path config = fs::path(folder_) / "knot.conf";
    {
        std::ofstream out(config);
        out << "server:\n"
            << "    rundir: \"" << folder_ << "\"\n"
            << "    listen: 127.0.0.1@" << port_ << "\n"
            << "    udp-workers: 1\n"
            << "    tcp-workers: 1\n"
            << "    background-workers: 1\n"
            << "database:\n"
            << "    storage: \"" << folder_ << "\"\n"
            << "log:\n"
            << "  - target: stderr\n"
            << "    any: warning\n"
            << "template:\n"
            << "  - id: default\n"
            << "    storage: \"" << folder_ << "\"\n"
            << "    file: \"%s.zone\"\n"
            << "    journal-content: none\n"
            << "    zonefile-sync: -1\n"
            << "zone:\n";
        for (const Zone& zone : zones_)
            out << "  - domain: " << zone.name << "\n";
    }
    // The strings are built before the fork: in a process with several threads another thread may
    // hold the allocator's lock at that moment, and the child could then hang on an allocation.
    const std::string program = knotdPath();
    const std::string log = (fs::path(folder_) / "knotd.log").string();
    const std::string configText = config.string();
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        // Ends with the test, even when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died between fork and prctl sends no signal any more; the child then has
        // another parent and leaves by itself.
        if (::getppid() != parent)
            ::_exit(1);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, 0);
        ::execl(program.c_str(), "knotd", "-c", configText.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // True means just that the fork worked. A failed exec ends the child with 127, which
    // waitUntilServing notices through waitpid.
    return true;
}

bool KnotServer::waitUntilServing(std::string* error)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // Looks for a dead child first, so a failed start is reported at once instead of after 10
        // s. With pid_ back at -1, stop cannot signal a number the system may have given to
        // another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            *error = "knotd ended at start:\n" + readFile(fs::path(folder_) / "knotd.log");
            return false;
        }
        if (answersFor(port_, zones_.front().name))
            return true;
    }
    *error = "knotd did not answer within 10 s:\n" + readFile(fs::path(folder_) / "knotd.log");
    return false;
}

void KnotServer::stop()
{
    // kill with 0 or -1 would reach a whole group of processes, not one child.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // 300 rounds of 10 ms give knotd about 3 s to end by itself before SIGKILL, which it cannot
    // ignore.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<KnotServer::Zone> KnotServer::tarvoloZones()
{
    // Types without a mnemonic in knot are written in the generic form of RFC 3597; the
    // names inside MD, MF, MB, MG and MR are mailhost.tarvolo.test. in wire form.
    const std::string mailhost = "\\# 23 086d61696c686f737407746172766f6c6f047465737400";
    // The 23 bytes of mailhost are 1 + 8, 1 + 7 and 1 + 4 for its labels and 1 for the root. In
    // the WKS bit map, byte 3 is 0x40, port 3 * 8 + 1 = 25, and byte 10 is 0x80, port 80. The
    // number ending each big text keeps apart texts that share a letter, such as 0 and 26.
    std::string zone =
        "$ORIGIN tarvolo.test.\n"
        "$TTL 3600\n"
        "@       SOA   ns1 hostmaster 2024010101 7200 900 1209600 300\n"
        "@       NS    ns1\n"
        "@       NS    ns2\n"
        "@       MX    10 mail\n"
        "ns1     A     127.0.0.1\n"
        "ns2     A     192.0.2.2\n"
        "www     A     192.0.2.10\n"
        "mail    A     192.0.2.25\n"
        "alias   CNAME www\n"
        "md      TYPE3 " + mailhost + "\n"
        "mf      TYPE4 " + mailhost + "\n"
        "mb      TYPE7 " + mailhost + "\n"
        "mg      TYPE8 " + mailhost + "\n"
        "mr      TYPE9 " + mailhost + "\n"
        "null    TYPE10 \\# 5 dead00beef\n"
        // 192.0.2.1, TCP, ports 25 and 80.
        "wks     TYPE11 \\# 16 c0000201060000004000000000000080\n"
        "host    HINFO \"PDP-11\" \"UNIX\"\n"
        "minfo   MINFO rmail emailbx\n"
        "txt     TXT   \"hello\" \"world\"\n";
    // More than fits in 512 bytes: the server sets TC.
    for (int i = 0; i < 40; ++i)
        zone += "big     TXT   \"" + std::string(40, static_cast<char>('a' + i % 26)) +
                std::to_string(i) + "\"\n";
    const std::string reverse =
        "$ORIGIN 2.0.192.in-addr.arpa.\n"
        "$TTL 3600\n"
        "@       SOA   ns1.tarvolo.test. hostmaster.tarvolo.test. 1 7200 900 1209600 300\n"
        "@       NS    ns1.tarvolo.test.\n"
        "10      PTR   www.tarvolo.test.\n";
    // The forward zone comes first, so it is the one start waits for.
    return {{"tarvolo.test", zone}, {"2.0.192.in-addr.arpa", reverse}};
}
