/*
 * Cuts received bytes into frames, works out when a reply may start, and applies an armed fault to
 * it. The framer keeps a partial frame between calls, so a request may arrive in pieces. Nothing
 * here waits or writes: timing faults only set fields of the Transmission.
 */
#include "sim/wire.h"

#include <algorithm>
#include <ctime>

namespace sim {

Nanos monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

std::vector<RxFrame> Framer::feed(std::string_view bytes, Nanos now) {
    std::vector<RxFrame> frames;
    for (char c : bytes) {
        if (c == '%') {
            inFrame_ = true;
            current_.bytes.assign(1, c);
            // All bytes of one call share a single time, so a frame read in one piece has first
            // equal to last.
            current_.first = now;
            continue;
        }
        if (!inFrame_) {
            continue;
        }
        if (current_.bytes.size() < kMaxHeld) {
            current_.bytes += c;
        }
        // Once kMaxHeld bytes are held, the rest are dropped, the CR too; it then overwrites the
        // last held byte, so each frame still ends in CR.
        if (c == '\r') {
            if (current_.bytes.back() != '\r') {
                current_.bytes.back() = '\r';
            }
            current_.last = now;
            frames.push_back(std::move(current_));
            current_ = {};
            inFrame_ = false;
        }
    }
    return frames;
}

Nanos replyFloor(const RxFrame& frame, const Pacing& pacing) {
    if (!pacing.enabled) {
        return frame.last;
    }
    const auto length = static_cast<std::int64_t>(frame.bytes.size());
    // At 9600 baud a 19-byte request takes 19 * 11 / 9600 s, about 21.77 ms; with a 2 ms scan the
    // reply may start 23.77 ms after the '%'.
    return std::max(frame.first + pacing.charOffset(length), frame.last) + pacing.scan;
}

Transmission shape(std::string reply, const ArmedFault& fault, std::uint32_t seed) {
    Transmission t;
    switch (fault.fault) {
    case Fault::None:
    case Fault::Error:
        break;
    case Fault::Silence:
        reply.clear();
        break;
    case Fault::BadCheck:
        if (reply.size() >= 3) {
            // Flip one bit of the check code's last digit: still a hex digit, never the right one.
            char& digit = reply[reply.size() - 2];
            digit = static_cast<char>(digit ^ 1);
            if (digit == '@' || digit == 'G') { // from A and F
                digit = 'E';
            }
        }
        break;
    case Fault::Garbage: {
        std::uint32_t x = seed * 2654435761U + 1;
        for (char& c : reply) {
            // Draws again on '%' and CR, so the garbage can neither start nor end a frame. The
            // length stays, and the same seed gives the same bytes.
            do {
                x = x * 1103515245U + 12345U;
                c = static_cast<char>(x >> 16);
            } while (c == '%' || c == '\r');
        }
        break;
    }
    case Fault::Truncate:
        reply.resize(reply.size() / 2);
        break;
    case Fault::Extra:
        reply += kExtraBytes;
        break;
    case Fault::Delay:
        t.delay = static_cast<Nanos>(fault.parameter) * 1'000'000;
        break;
    case Fault::Trickle:
        t.gap = static_cast<Nanos>(fault.parameter) * 1'000'000;
        break;
    case Fault::Hangup:
        reply.resize(reply.size() / 2);
        t.hangup = true;
        break;
    case Fault::Repeat:
        t.repeatAfter = static_cast<Nanos>(fault.parameter) * 1'000'000;
        break;
    }
    // Added rather than assigned, so it stacks with Fault::Delay: a parameter of 400 and afterMs
    // of 100 give 500 ms.
    t.delay += static_cast<Nanos>(fault.afterMs) * 1'000'000;
    t.bytes = std::move(reply);
    return t;
}

} // namespace sim
