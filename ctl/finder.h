#pragma once
// find: which rate and station a PLC on the port answers at. RT to station EE at each rate, most
// common first, then RT to each station at the rate that answered. Each try waits the frame's
// and the reply's time on the wire and kTryMarginMs more.

#include "ctl/cli.h"
#include "ctl/report.h"
#include "link/line.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace ctl {

inline constexpr int kTryMarginMs = 60;
// The rates in the order find tries them.
QList<int> findRates();
// How long one try of `frameCharacters` out and `replyCharacters` back waits at `baud`.
int tryWaitMs(int baud, int frameCharacters, int replyCharacters);

class Finder {
public:
    explicit Finder(const Invocation& invocation);
    // Returns the exit status; prints what it found.
    int run();

private:
    // Sends `frame` and waits for a reply that `whole` finds in what came; what it found, or
    // nothing when the wait ended first.
    std::optional<QByteArray> exchange(const QString& frame, int replyCharacters,
                                       const std::function<bool(QByteArrayView)>& whole);
    std::optional<Found> tryStation(int station);

    Invocation in_;
    linklayer::Line line_;
    int baud_ = 9600;
};

} // namespace ctl
