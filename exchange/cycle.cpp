/*
 * Builds the cycle in two passes: the first lays down the requests, fixed rows then watched ones,
 * and the second derives each row's framed text and wire bytes from its command.
 */
#include "exchange/cycle.h"

#include "protocol/frame.h"

namespace exchange {

CycleTable cycleTable(int station, const std::vector<RegisterRange>& watched) {
    static constexpr PollReads kFixed[kFixedPolls] = {PollReads::Registers, PollReads::Relays,
                                                      PollReads::Inputs, PollReads::Outputs,
                                                      PollReads::Status};
    CycleTable table;
    table.reserve(static_cast<std::size_t>(kFixedPolls) + watched.size());
    const auto& polls = protocol::polls(station);
    for (int i = 0; i < kFixedPolls; ++i) {
        table.push_back({kFixed[i], polls[static_cast<std::size_t>(i)], -1, 0, {}, {}});
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const RegisterRange& r = watched[i];
        // Both ends count: DT100 to DT104 gives 104 - 100 + 1 = 5 words.
        table.push_back({PollReads::Watched,
                         protocol::readRegisters(r.first, r.last, station),
                         static_cast<int>(i),
                         r.last - r.first + 1,
                         {},
                         {}});
    }
    for (PollRow& row : table) {
        row.frame = protocol::frame(row.command.text);
        row.wire = protocol::toWire(row.frame);
    }
    return table;
}

int fixedStep(PollReads reads) {
    // Relies on the fixed enumerators being declared in row order; Watched would give 5, which is
    // no fixed step.
    return static_cast<int>(reads);
}

} // namespace exchange
