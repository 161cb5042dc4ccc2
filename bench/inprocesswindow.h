#pragma once
// The window built in this process on the real serial port, with a clock read at the port's edges
// and at the send tick. The one place the benchmark reaches into the window.

#include <QByteArray>
#include <QStringList>

#include <utility>
#include <vector>

namespace sim {
class SimProcess;
}

namespace bench {

struct WindowRecord {
    struct Delivery {
        qint64 deliveredUs; // received bytes handed up by the port
        qint64 doneUs;      // everything that delivery set off has run, and the tick is armed
    };
    std::vector<Delivery> deliveries;                  // only those that took a reply
    std::vector<qint64> writesUs;                      // frames handed to the port
    std::vector<qint64> tickFiredUs;                   // timer events of the send tick
    std::vector<std::pair<qint64, QByteArray>> clicks; // each click, with the frame it sends
    QStringList messages;                              // what the window would have shown
};

// Lets the window poll `sim` for a moment, then clicks RUN and PROG in turn `clicks` times at
// random pauses. The record, like `sim`'s trace (cleared then), starts after that first moment.
WindowRecord clickInWindow(sim::SimProcess& simulator, int clicks);

} // namespace bench
