#include "sim/simulator.h"

#include "sim/fdio.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) {
    stopSignal = signal;
}

constexpr Nanos kDeviceRetry = 1'000'000'000;
constexpr Nanos kAcceptPause = 100'000'000;
// The line stays up this long after the last bytes before a hang-up, so that the client can
// read them: closing the master at once would flush them from the slave unread.
constexpr Nanos kHangupLinger = 50'000'000;
timespec toTimespec(Nanos ns) {
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

} // namespace

Simulator::Simulator(Config config)
    : config_(std::move(config)),
      state_(config_.model, config_.demo, monotonicNow(),
             config_.pacing ? static_cast<Nanos>(config_.scanMs) * 1'000'000 : 0),
      line_(LineSettings{config_.device, config_.tcp, config_.baud}),
      control_(config_.control, [this](std::string_view line) {
          // The line first: what arrived and what fell due while earlier commands ran is taken
          // in and sent before the next one runs, so however much the control side is asked,
          // the line keeps its time.
          if (line_.isOpen()) {
              readLine();
          }
          service(monotonicNow());
          return executeControl(line, state_, monotonicNow());
      }) {
    pacing_.enabled = config_.pacing;
    pacing_.scan = static_cast<Nanos>(config_.scanMs) * 1'000'000;
    pacing_.baud = config_.baud;
    responder_.station = config_.station;
    packReplies_ = config_.tcp && config_.tcpPacking == TcpPacking::Reply;
}

Simulator::~Simulator() {
    cleanup();
}

bool Simulator::openLine(std::string& error) {
    if (!line_.open(error)) {
        return false;
    }
    state_.ptyPath = line_.path();
    return relink(error);
}

bool Simulator::relink(std::string& error) {
    if (config_.link.empty()) {
        return true;
    }
    struct stat st {};
    if (lstat(config_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = config_.link + " exists and is not a symlink; not replacing it";
        return false;
    }
    // Point a fresh name at the line, then rename it over the link: the link never dangles.
    const std::string temporary = config_.link + ".new." + std::to_string(getpid());
    ::unlink(temporary.c_str());
    if (::symlink(line_.path().c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), config_.link.c_str()) != 0) {
        error = config_.link + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    linked_ = true;
    return true;
}

void Simulator::cleanup() {
    control_.close();
    if (linked_) {
        ::unlink(config_.link.c_str());
        linked_ = false;
    }
    line_.close();
}

int Simulator::run() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t waitMask;
    // Held back except while waiting in ppoll, so that a stop can never slip in unseen.
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#ifdef PR_SET_TIMERSLACK
    // Each character leaves at a deadline of its own; the default slack of the waits (50 us)
    // would add up over a reply and make the line slower than its rate.
    if (pacing_.enabled) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
#endif

    std::string error;
    if (!openLine(error) || !control_.open(error)) {
        note(error);
        cleanup();
        return 1;
    }
    if (!writeAll(STDOUT_FILENO, line_.path() + "\n")) {
        note("cannot write to stdout");
    }

    std::vector<pollfd> fds;
    while (stopSignal == 0) {
        service(monotonicNow());

        fds.clear();
        const int lineFd = line_.fd();
        fds.push_back({lineFd, POLLIN, 0});
        fds.push_back({acceptPausedUntil_ ? -1 : line_.listenFd(), POLLIN, 0});
        control_.watch(fds);

        const auto deadline = nextDeadline();
        timespec timeout{};
        if (deadline) {
            timeout = toTimespec(std::max<Nanos>(0, *deadline - monotonicNow()));
        }
        const int ready = ppoll(fds.data(), fds.size(), deadline ? &timeout : nullptr, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            note(std::string("poll: ") + std::strerror(errno));
            break;
        }
        if (lineFd >= 0 && (fds[0].revents & POLLIN)) {
            readLine();
        } else if (lineFd >= 0 && fds[0].revents != 0) {
            // Hung up or failed with nothing to read: waiting on it again would spin.
            errno = EIO;
            lineLost();
        }
        if (fds[1].revents != 0 || (acceptPausedUntil_ && monotonicNow() >= *acceptPausedUntil_)) {
            takeTcpClient();
        }
        control_.serve(std::span(fds).subspan(2), monotonicNow());
    }
    cleanup();
    return 0;
}

Nanos Simulator::byteTime(const Active& a, std::size_t index) const {
    const auto i = static_cast<std::int64_t>(index);
    // Paced, a character reaches the far end once its stop bit is through, a character time
    // after it started.
    return a.start + (pacing_.enabled ? pacing_.charOffset(i + 1) : 0) + i * a.tx.gap;
}

// When the transmission's next write is due: its next character's time, or packed, its last's.
Nanos Simulator::nextWriteAt(const Active& a) const {
    const std::size_t size = a.tx.bytes.size();
    return byteTime(a, packReplies_ && size > 0 ? size - 1 : a.sent);
}

std::optional<Nanos> Simulator::nextDeadline() const {
    std::optional<Nanos> deadline = reopenAt_;
    auto sooner = [&](Nanos t) { deadline = deadline ? std::min(*deadline, t) : t; };
    if (acceptPausedUntil_) {
        sooner(*acceptPausedUntil_);
    }
    if (const auto control = control_.nextDeadline()) {
        sooner(*control);
    }
    if (hangupAt_) {
        sooner(*hangupAt_);
    } else if (active_) {
        sooner(nextWriteAt(*active_));
    } else if (!pending_.empty()) {
        sooner(std::max(replyFloor(pending_.front(), pacing_), lineFreeAt_));
    }
    return deadline;
}

void Simulator::service(Nanos now) {
    if (reopenAt_ && now >= *reopenAt_) {
        reopenAt_.reset();
        std::string error;
        if (!openLine(error)) {
            reopenAt_ = now + kDeviceRetry;
        }
    }
    if (hangupAt_) {
        if (now < *hangupAt_) {
            return;
        }
        hangupAt_.reset();
        hangUp();
    }
    for (;;) {
        if (active_) {
            transmit(now);
            if (active_) {
                return;
            }
            continue;
        }
        if (pending_.empty()) {
            return;
        }
        const Nanos due = std::max(replyFloor(pending_.front(), pacing_), lineFreeAt_);
        if (due > now) {
            return;
        }
        const RxFrame frame = std::move(pending_.front());
        pending_.pop_front();
        answer(frame, due);
    }
}

void Simulator::answer(const RxFrame& frame, Nanos due) {
    // The end of the scan in which the request was taken in: the program has run up to now.
    state_.advance(monotonicNow());
    if (!addressedTo(frame.bytes, responder_.station)) {
        return;
    }
    const ArmedFault fault = state_.fault.take(frame.bytes);
    std::string reply;
    if (fault.fault == Fault::Error) {
        reply = errorReply(responder_.station, fault.parameter);
    } else if (fault.fault != Fault::Silence) {
        reply = respond(frame.bytes, state_.memory, responder_);
    }
    Transmission tx = shape(std::move(reply), fault, seed_++);
    if (tx.bytes.empty() && !tx.hangup) {
        return;
    }
    active_ = Active{std::move(tx), due};
    active_->start += active_->tx.delay;
}

void Simulator::transmit(Nanos now) {
    Active& a = *active_;
    const std::size_t size = a.tx.bytes.size();
    std::size_t upTo = a.sent;
    if (!pacing_.enabled && a.tx.gap == 0) {
        upTo = now >= a.start ? size : a.sent;
    } else if (nextWriteAt(a) <= now) {
        // Packed, all of it once the last character is through; else one character at a
        // time, as a UART sends them.
        upTo = packReplies_ ? size : upTo + 1;
    }
    if (upTo > a.sent) {
        const Nanos written = monotonicNow();
        if (pacing_.enabled || a.tx.gap != 0) {
            // A character that leaves late by more than half a character moves the rest with
            // it: the line never catches up faster than its rate. Below that, the rest keep
            // their times, or every wake-up's latency would add up over a reply; the first
            // character (a packed reply's one write) sets the times of all.
            const Nanos late = written - nextWriteAt(a);
            if (late > 0 && (a.sent == 0 || late > pacing_.charOffset(1) / 2)) {
                a.start += late;
            }
        }
        if (a.sent == 0) {
            a.firstWrite = written;
        }
        a.lastWrite = written;
        if (line_.isOpen()) {
            const std::string_view chunk(a.tx.bytes.data() + a.sent, upTo - a.sent);
            const ssize_t n = ::write(line_.fd(), chunk.data(), chunk.size());
            // EAGAIN: nobody reads the line and its buffer is full; the bytes are lost, as on
            // a cable with nothing at its end.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                lineLost(); // ends this transmission
                return;
            }
        }
        a.sent = upTo;
    }
    if (a.sent == size) {
        finishTransmission();
    }
}

void Simulator::finishTransmission() {
    Active a = std::move(*active_);
    active_.reset();
    if (!a.tx.bytes.empty()) {
        state_.trace.add({toMicros(a.firstWrite), toMicros(a.lastWrite), false, a.tx.bytes});
    }
    const std::size_t size = a.tx.bytes.size();
    lineFreeAt_ = size == 0 ? a.start : byteTime(a, size - 1);
    if (a.tx.hangup) {
        hangupAt_ = std::max(lineFreeAt_, a.lastWrite) + kHangupLinger;
    }
    if (a.tx.repeatAfter >= 0 && size > 0) {
        // The copy a converter makes: the same bytes, paced as any reply, once the first
        // has left the line and the pause has passed. It holds the line as a reply does.
        Transmission copy;
        copy.bytes = std::move(a.tx.bytes);
        copy.gap = a.tx.gap;
        active_ = Active{std::move(copy), lineFreeAt_ + a.tx.repeatAfter};
    }
}

void Simulator::hangUp() {
    if (line_.isTcp()) {
        // The connection drops; the port goes on listening for the client to come back.
        line_.dropClient();
        startAfresh();
        ++state_.hangups;
        note("hung up the TCP client; " + line_.path() + " is listening");
        return;
    }
    line_.close();
    startAfresh();
    std::string error;
    if (!openLine(error)) {
        note("cannot open a new line after the hang-up: " + error);
        reopenAt_ = monotonicNow() + kDeviceRetry;
        return;
    }
    ++state_.hangups;
    note("hung up; the line is now " + line_.path());
}

// A new line: nothing heard on the old one is answered, nothing due on it is sent.
void Simulator::startAfresh() {
    framer_.reset();
    pending_.clear();
    active_.reset();
    hangupAt_.reset();
}

void Simulator::takeTcpClient() {
    const bool hadClient = line_.isOpen();
    bool starved = false;
    const bool taken = line_.acceptClients(starved);
    if (starved && !acceptPausedUntil_) {
        note("cannot take a TCP client for now: no descriptor or memory free; trying again");
    }
    acceptPausedUntil_.reset();
    if (starved) {
        acceptPausedUntil_ = monotonicNow() + kAcceptPause;
    }
    if (taken) {
        if (hadClient) {
            note("TCP client " + std::to_string(line_.connections()) +
                 " takes the line over; the one before is closed");
        }
        startAfresh();
        state_.connections = line_.connections();
    }
}

void Simulator::lineLost() {
    if (line_.isTcp()) {
        // The client went away (or reset the connection): quietly wait for the next.
        line_.dropClient();
        startAfresh();
        return;
    }
    note("line lost: " + std::string(std::strerror(errno)));
    line_.close();
    startAfresh();
    // A pty is replaced at once; a device is tried again until it comes back.
    std::string error;
    if (!line_.isPty() || !openLine(error)) {
        reopenAt_ = monotonicNow() + kDeviceRetry;
    }
}

void Simulator::readLine() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
        if (n > 0 && !line_.hearsAtLineRate()) {
            continue; // noise at another rate: nothing of it is a frame
        }
        if (n > 0) {
            const Nanos now = monotonicNow();
            for (auto& frame : framer_.feed({buffer, static_cast<std::size_t>(n)}, now)) {
                state_.trace.add({toMicros(frame.first), toMicros(frame.last), true, frame.bytes});
                pending_.push_back(std::move(frame));
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        // End of file or an error: the device is gone. A pty never gets here while we hold
        // its slave open.
        if (n == 0) {
            errno = EIO;
        }
        lineLost();
        return;
    }
}

} // namespace sim
