/*
 * Builds the real window on a simulator's pty, clicks its mode buttons and notes when things
 * happen at its port and at its send tick. StampDevice supplies the port's times through two
 * hooks, the scheduler's tickFired signal supplies the tick's, and all of them collect in one
 * WindowRecord. Everything runs on the calling thread, so the waits have to spin an event loop for
 * the window to poll at all.
 */
#include "bench/inprocesswindow.h"

#include "bench/monotonic.h"
#include "bench/stampdevice.h"
#include "support/simprocess.h"

#include "panel/messages.h"
#include "panel/panelwindow.h"
#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>

namespace bench {
namespace {

// Keeps each text and returns at once, so no dialog holds up the run.
class SilentMessages final : public panel::MessageSeam {
public:
    void information(QWidget*, const QString& text) override { texts << text; }
    QStringList texts;
};

// Lets queued events run while waiting, so that the in-process window keeps working.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

WindowRecord clickInWindow(sim::SimProcess& sim, int clicks) {
    WindowRecord r;
    std::vector<qint64> ticksUs;
    auto device = std::make_unique<StampDevice>();
    // Ownership of the device moves into the window below, so this plain pointer is for use only
    // while `form` lives.
    StampDevice* stamps = device.get();
    SilentMessages messages;
    const QString link = sim.linkPath();
    {
        panel::PanelWindow form(
            std::move(device), [link](int n) { return n == 1 ? link : QString(); }, messages);
        stamps->afterDelivery = [&](qint64 t) {
            // The tick armed by this delivery: a reply was taken.
            if (form.scheduler.ticking() &&
                form.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None) {
                r.deliveries.push_back({t, monotonicUs()});
            }
        };
        stamps->onWrite = [&](qint64 t) { r.writesUs.push_back(t); };
        // Each tick, before its handler runs.
        QObject::connect(&form.scheduler, &exchange::Scheduler::tickFired,
                         [&ticksUs] { ticksUs.push_back(monotonicUs()); });
        form.start();
        form.show();
        waitMs(1500);
        // The trace and all the stamps are emptied with no event loop in between, so they cover
        // the same stretch of polling.
        sim.clearTrace();
        r.deliveries.clear();
        r.writesUs.clear();
        ticksUs.clear();

        // A fixed seed gives the same sequence of pauses on every run.
        std::mt19937 random(6);
        std::uniform_int_distribution<int> pause(150, 450);
        const QByteArray run = protocol::toWire(protocol::frame(protocol::setMode(true).text));
        const QByteArray prog = protocol::toWire(protocol::frame(protocol::setMode(false).text));
        for (int i = 0; i < clicks; ++i) {
            waitMs(pause(random));
            QPushButton* button = i % 2 == 0 ? form.ui.runButton : form.ui.progButton;
            // Read before the click, so the latency includes the window's own handling of it.
            const qint64 t = monotonicUs();
            QTest::mouseClick(button, Qt::LeftButton);
            r.clicks.emplace_back(t, i % 2 == 0 ? run : prog);
        }
        // Time for the last click's frame to reach the simulator's trace.
        waitMs(500);
        // The hooks refer to locals of this function, so they are taken off before the window is
        // torn down. The disconnect below drops every connection to tickFired, not just the one
        // made here.
        stamps->afterDelivery = nullptr;
        stamps->onWrite = nullptr;
        QObject::disconnect(&form.scheduler, &exchange::Scheduler::tickFired, nullptr, nullptr);
    }
    r.tickFiredUs = std::move(ticksUs);
    r.messages = messages.texts;
    return r;
}

} // namespace bench
