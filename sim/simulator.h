#pragma once

// The running simulator: one thread, one poll loop over the line and the control channel. It
// paces and sends the replies, and sleeps until a byte arrives or a reply character is due.

#include "sim/control.h"
#include "sim/controlserver.h"
#include "sim/line.h"
#include "sim/memory.h"
#include "sim/responder.h"
#include "sim/wire.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// How a paced reply leaves on TCP. A device server that forwards its serial line as the
// characters come sends a segment for each; one that packs waits for the reply's end.
enum class TcpPacking : std::uint8_t {
    Character, // each character a write of its own, when its stop bit is through
    Reply,     // each reply in one write, when its last character is through
};

struct Config {
    std::string link;               // symlink kept pointing at the line's path
    std::string device;             // a real serial device instead of a pty
    std::optional<TcpEndpoint> tcp; // a TCP port instead of a pty
    TcpPacking tcpPacking = TcpPacking::Character;
    int baud = kDefaultBaud;
    std::string control; // UNIX socket of the control channel
    bool pacing = true;
    int scanMs = 2;
    bool demo = false;
    Model model = Model::C16;
    int station = 1;
};

class Simulator {
public:
    explicit Simulator(Config config);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the line and the control socket, prints the line's path, and serves until SIGINT,
    // SIGTERM or SIGHUP. Returns the exit code.
    int run();

private:
    struct Active {
        Transmission tx;
        Nanos start;
        std::size_t sent = 0;
        Nanos firstWrite = 0;
        Nanos lastWrite = 0;
    };

    bool openLine(std::string& error);
    bool relink(std::string& error);
    void cleanup();

    void service(Nanos now);
    std::optional<Nanos> nextDeadline() const;
    Nanos byteTime(const Active& a, std::size_t index) const;
    Nanos nextWriteAt(const Active& a) const;
    void answer(const RxFrame& frame, Nanos due);
    void transmit(Nanos now);
    void finishTransmission();
    void hangUp();
    void startAfresh();

    void takeTcpClient();
    void readLine();
    void lineLost();

    Config config_;
    Pacing pacing_;
    bool packReplies_ = false; // each transmission in one write (TCP, TcpPacking::Reply)
    ResponderOptions responder_;
    SimState state_;
    Line line_;
    Framer framer_;
    std::deque<RxFrame> pending_;
    std::optional<Active> active_;
    Nanos lineFreeAt_ = 0;
    std::optional<Nanos> reopenAt_;
    std::optional<Nanos> hangupAt_;
    // The TCP listener is left out of the wait until then after an accept found no descriptor:
    // the client stays queued and the socket readable, and waiting on it would spin.
    std::optional<Nanos> acceptPausedUntil_;
    std::uint32_t seed_ = 1;
    ControlServer control_;
    bool linked_ = false;
};

} // namespace sim
