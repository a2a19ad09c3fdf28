// Runs Debian's knot authoritative server on 127.0.0.1 at a free high port, with zones of its
// own in a temporary folder (its run and storage folders too, so it runs as root or not).
// The server is stopped when the object goes, and also when this process dies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class KnotServer {
public:
    struct Zone {
        std::string name; // without the final dot
        std::string text; // the zone file
    };

    explicit KnotServer(std::vector<Zone> zones);
    ~KnotServer();
    KnotServer(const KnotServer&) = delete;
    KnotServer& operator=(const KnotServer&) = delete;

    // Starts the server and waits until it answers for its first zone; on failure, why.
    bool start(std::string* error);
    void stop();

    uint16_t port() const { return port_; }
    const std::string& folder() const { return folder_; }

    // The zones the tests and the exchange benchmark ask.
    static std::vector<Zone> tarvoloZones();

private:
    bool launch(std::string* error);
    bool waitUntilServing(std::string* error);

    std::vector<Zone> zones_;
    std::string folder_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// The knotd program, or empty when it is not installed.
std::string knotdPath();
