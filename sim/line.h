#pragma once

// The simulator's end of the serial line: the master side of a fresh pseudo-terminal, or a real
// serial device set to 9600 8O1.

#include <string>

namespace sim {

// The far end of a line, as a client opens it: raw at 9600, non-blocking, with what was written
// before the open dropped. Parity is left out, since a pty has none. Returns the descriptor, or
// -1 with `error` set.
int openClientEnd(const std::string& path, std::string& error);

class Line {
public:
    // An empty device means a new pty.
    explicit Line(std::string device = {}) : device_(std::move(device)) {}
    ~Line() { close(); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    bool open(std::string& error);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    bool isPty() const { return device_.empty(); }
    int fd() const { return fd_; }
    // The path a client opens: the pty's slave, or the device.
    const std::string& path() const { return path_; }

private:
    std::string device_;
    int fd_ = -1;
    // Our own hold on the slave, so that a client closing it does not hang the master up
    // (which would make poll() report POLLHUP without end).
    int slaveHold_ = -1;
    std::string path_;
};

} // namespace sim
