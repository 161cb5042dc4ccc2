#pragma once
// find: which rate and station a PLC on the port answers at. RT to station EE at each rate, most
// common first, then RT to each station at the rate that answered. Each try waits the frame's
// and the reply's time on the wire and kTryMarginMs more. A PLC answers at its scan's end and a
// host may be loaded: when no rate answered in time, they are all tried once more with
// kSecondPassMarginMs, and the stations wait by how late the rate's answer came.
#include "ctl/cli.h"
#include "ctl/report.h"
#include "link/line.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace ctl {

inline constexpr int kTryMarginMs = 60;
inline constexpr int kSecondPassMarginMs = 250;
// The rates in the order find tries them.
QList<int> findRates();
// How long one try of `frameCharacters` out and `replyCharacters` back waits at `baud`.
int tryWaitMs(int baud, int frameCharacters, int replyCharacters, int marginMs);
// The margin of the station tries, from how long past its wire time the rate's answer came.
int stationMarginMs(int lateMs);

class Finder {
public:
    explicit Finder(const Invocation& invocation);
    // Returns the exit status; prints what it found.
    int run();

private:
    // Sends `frame` and waits for a reply that `whole` finds in what came; what it found, or
    // nothing when the wait ended first.
    std::optional<QByteArray> exchange(const QString& frame, int replyCharacters, int marginMs,
                                       const std::function<bool(QByteArrayView)>& whole);
    std::optional<Found> tryStation(int station, int marginMs);

    Invocation in_;
    linklayer::Line line_;
    int baud_ = 9600;
    // How long past its wire time the last exchange's answer came.
    int lateMs_ = 0;
};

} // namespace ctl
