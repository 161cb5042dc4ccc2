/*
 * Builds the rows of the poll cycle, fixed polls first and watched frames after, with each row's
 * wire bytes ready to send.
 */
#include "exchange/cycle.h"

#include "protocol/frame.h"

namespace exchange {

int replyValues(const protocol::Message& message) {
    // What exceeds the bare reply is data: 16 characters are 16 contacts as single digits, or 4
    // words of four hex digits.
    const int data = message.replyLength - protocol::kBareReplyLength;
    return message.replyData == protocol::ReplyData::Digits ? data : data / 4;
}

CycleTable cycleTable(int station, const std::vector<protocol::Message>& watched) {
    // Paired by index with protocol::polls(), so the two orders must change together.
    static constexpr PollReads kFixed[protocol::kFixedPolls] = {
        PollReads::Registers, PollReads::Relays, PollReads::Inputs, PollReads::Outputs,
        PollReads::Status};
    CycleTable table;
    table.reserve(static_cast<std::size_t>(protocol::kFixedPolls) + watched.size());
    const auto& polls = protocol::polls(station);
    for (int i = 0; i < protocol::kFixedPolls; ++i) {
        table.push_back({kFixed[i], polls[static_cast<std::size_t>(i)], -1, 0, {}, {}});
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
        // The index i ties the reply back to the caller's list, so watched order must be kept.
        const protocol::Message m = protocol::atStation(watched[i], station);
        table.push_back({PollReads::Watched, m, static_cast<int>(i), replyValues(m), {}, {}});
    }
    // Done last, once each message carries its final station, which is part of the framed text.
    for (PollRow& row : table) {
        row.frame = protocol::frame(row.message.text);
        row.wire = protocol::toWire(row.frame);
    }
    return table;
}

protocol::FixedPoll fixedPoll(PollReads reads) {
    switch (reads) {
    case PollReads::Registers:
        return protocol::FixedPoll::Registers;
    case PollReads::Relays:
        return protocol::FixedPoll::Relays;
    case PollReads::Inputs:
        return protocol::FixedPoll::Inputs;
    case PollReads::Outputs:
        return protocol::FixedPoll::Outputs;
    case PollReads::Status:
    case PollReads::Watched: // no fixed poll: never asked
        break;
    }
    return protocol::FixedPoll::Status;
}

} // namespace exchange
