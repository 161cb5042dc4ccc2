#pragma once
// The poll cycle as data: one row per poll, in the order they go out. Each row says what it
// reads, the request that reads it, and so how its reply is decoded and where it is shown:
//
//   row  reads      request            decoded by                   shown by
//   0    Registers  RD D DT0-DT4       protocol::decodePoll         ExchangeView::showPoll
//   1    Relays     RC P R0-R7         protocol::decodePoll         ExchangeView::showPoll
//   2    Inputs     RC C X word 0      protocol::decodePoll         ExchangeView::showPoll
//   3    Outputs    RC C Y word 0      protocol::decodePoll         ExchangeView::showPoll
//   4    Status     RT                 protocol::decodePoll         ExchangeView::showPoll
//   5..  Watched    RD D first-last    protocol::registerWords      ExchangeView::showWatched
//
// The five fixed polls are always the first rows, in this order; the watched registers' frames
// follow, one row each, when a watch list is set. Without one, the cycle is the five alone.

#include "protocol/builders.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace exchange {

enum class PollReads { Registers, Relays, Inputs, Outputs, Status, Watched };

// The registers DTfirst..DTlast one watched frame reads.
struct RegisterRange {
    int first = 0;
    int last = 0;
    friend bool operator==(const RegisterRange&, const RegisterRange&) = default;
};

struct PollRow {
    PollReads reads = PollReads::Registers;
    protocol::Message message;
    int watchedFrame = -1; // Watched: the frame's index among the watched frames
    int words = 0;         // Watched: the registers its reply carries
    // The frame with its check code and its bytes on the wire: made once with the table, since
    // the row goes out again at every cycle.
    QString frame;
    QByteArray wire;
};

using CycleTable = std::vector<PollRow>;

// The cycle to a station: the fixed polls, then one row per watched frame, in the order given.
CycleTable cycleTable(int station, const std::vector<RegisterRange>& watched = {});

// The fixed poll a row other than Watched reads.
protocol::FixedPoll fixedPoll(PollReads reads);

} // namespace exchange
