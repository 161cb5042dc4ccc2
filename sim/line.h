#pragma once

// The simulator's end of the serial line: the master side of a fresh pseudo-terminal, a real
// serial device set to the line's rate and 8O1, or a TCP port that one client at a time holds.

#include "sim/wire.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Where --tcp listens.
struct TcpEndpoint {
    std::string host = "127.0.0.1"; // a name or a numeric address, without brackets
    int port = 0;                   // 0: the system picks a free one
    bool operator==(const TcpEndpoint&) const = default;
};

// "[HOST:]PORT", an IPv6 address in brackets ("[::1]:9094"); PORT 0-65535. Empty with `why`
// set for anything else.
std::optional<TcpEndpoint> parseTcpTarget(std::string_view target, std::string& why);

// The far end of a line, as a client opens it: raw at `baud` (a pty's other end hears a client at
// another rate as noise), non-blocking, with what was written before the open dropped. Parity is
// left out, since a pty has none. Returns the descriptor, or -1 with `error` set.
int openClientEnd(const std::string& path, std::string& error, int baud = 9600);

struct LineSettings {
    std::string device;             // a real serial device; empty: a pty
    std::optional<TcpEndpoint> tcp; // a TCP port instead of either
    int baud = kDefaultBaud;        // set on a device
};

class Line {
public:
    explicit Line(LineSettings settings = {}) : settings_(std::move(settings)) {}
    ~Line() { close(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // A pty or device: opens it. TCP: listens, with no client yet.
    bool open(std::string& error);
    void close();

    // There is someone to send to: the pty or device, or a TCP client.
    bool isOpen() const { return fd_ >= 0; }
    bool isPty() const { return settings_.device.empty() && !isTcp(); }
    bool isTcp() const { return settings_.tcp.has_value(); }
    int fd() const { return fd_; }
    // The TCP listening socket; -1 on a pty or device.
    int listenFd() const { return listenFd_; }
    // The path a client opens: the pty's slave, the device, or tcp://HOST:PORT with the
    // address and port actually bound.
    const std::string& path() const { return path_; }

    // Whether what comes in is heard at all: on a pty whose far end has set another rate than
    // the line's, every character is noise, as on a serial line at the wrong rate.
    bool hearsAtLineRate() const;

    // Takes the clients waiting at the listening socket: the newest takes the line, the ones
    // before it are closed. True when the line changed hands. `starved` is set when a client
    // waits that cannot be taken for want of descriptors or memory.
    bool acceptClients(bool& starved);
    // Closes the TCP client's connection; the socket goes on listening.
    void dropClient();
    // TCP clients taken so far.
    int connections() const { return connections_; }

private:
    bool openTcp(std::string& error);

    LineSettings settings_;
    int fd_ = -1;
    // Our own hold on the slave, so that a client closing it does not hang the master up
    // (which would make poll() report POLLHUP without end).
    int slaveHold_ = -1;
    int listenFd_ = -1;
    int connections_ = 0;
    std::string path_;
};

} // namespace sim
