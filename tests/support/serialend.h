#pragma once

// The client's end of a serial line (a pty slave or the link to it), raw and non-blocking,
// with the CLOCK_MONOTONIC time at which bytes arrive.

#include <QByteArray>
#include <QString>

struct Arrival {
    QByteArray bytes;
    qint64 firstUs = 0; // when the first byte was read; 0 if none came
    qint64 lastUs = 0;  // when the last byte was read
    int reads = 0;      // how many reads from the line it took
};

class SerialEnd {
public:
    explicit SerialEnd(const QString& path);
    // Takes over a descriptor opened elsewhere (a connected TCP socket reads the same way).
    explicit SerialEnd(int fd) : fd_(fd) {}
    ~SerialEnd();
    SerialEnd(const SerialEnd&) = delete;
    SerialEnd& operator=(const SerialEnd&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString errorString() const { return error_; }
    int fd() const { return fd_; }
    void close();

    // Writes everything; returns the time just before the write, or -1 on failure.
    qint64 write(const QByteArray& bytes);
    // Stops at `terminator` (included), after `maxBytes`, at the timeout, or at a hang-up.
    Arrival read(int timeoutMs, char terminator = '\r', int maxBytes = 1 << 16);
    // Everything that arrives within the time.
    Arrival readFor(int ms) { return read(ms, '\0', 1 << 16); }
    // True once the other end has hung up (the line reports a hang-up or an error).
    bool hungUp() const { return hungUp_; }

private:
    int fd_ = -1;
    QString error_;
    QByteArray held_; // read past a terminator, kept for the next read
    bool hungUp_ = false;
};
