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
//   5..  Watched    RD/RCC/RS/RK/RCP   protocol::registerWords or contactBits
//   ExchangeView::showWatched
//
// The five fixed polls are always the first rows, in this order; the watched registers' frames
// follow, one row each, when a watch list is set. Without one, the cycle is the five alone.

#include "protocol/builders.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace exchange {

enum class PollReads { Registers, Relays, Inputs, Outputs, Status, Watched };

struct PollRow {
    PollReads reads = PollReads::Registers;
    protocol::Message message;
    int watchedFrame = -1; // Watched: the frame's index among the watched frames
    int words = 0;         // Watched: the words (or the contacts, one each) its reply carries
    // The frame with its check code and its bytes on the wire: made once with the table, since
    // the row goes out again at every cycle.
    QString frame;
    QByteArray wire;
};

using CycleTable = std::vector<PollRow>;

// The cycle to a station: the fixed polls, then one row per watched frame (its message, sent to
// this station whatever station it was built for), in the order given.
CycleTable cycleTable(int station, const std::vector<protocol::Message>& watched = {});

// The values a watched frame's normal reply carries: four hex digits a word, or one digit a
// contact.
int replyValues(const protocol::Message& message);

// The fixed poll a row other than Watched reads.
protocol::FixedPoll fixedPoll(PollReads reads);

} // namespace exchange
