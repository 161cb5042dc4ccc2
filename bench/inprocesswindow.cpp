#include "bench/inprocesswindow.h"

#include "bench/monotonic.h"
#include "bench/stampdevice.h"
#include "sim/simprocess.h"

#include "app/form1.h"
#include "app/messages.h"
#include "link/frame.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>

namespace bench {
namespace {

// Notes when a timer's event arrives, before the timer's own handlers run.
class TimerStamps final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            firedUs.push_back(monotonicUs());
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<qint64> firedUs;
};

class SilentMessages final : public MessageSeam {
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

WindowRecord clickInWindow(SimProcess& sim, int clicks) {
    WindowRecord r;
    TimerStamps ticks;
    auto device = std::make_unique<StampDevice>();
    StampDevice* stamps = device.get();
    SilentMessages messages;
    const QString link = sim.linkPath();
    {
        Form1 form(
            std::move(device), [link](int n) { return n == 1 ? link : QString(); }, messages);
        stamps->afterDelivery = [&](qint64 t) {
            // The tick armed by this delivery: a reply was taken.
            if (form.scheduler.Timer1.isActive() &&
                form.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None) {
                r.deliveries.push_back({t, monotonicUs()});
            }
        };
        stamps->onWrite = [&](qint64 t) { r.writesUs.push_back(t); };
        form.scheduler.Timer1.installEventFilter(&ticks);
        form.Load();
        form.show();
        waitMs(1500);
        sim.clearTrace();
        r.deliveries.clear();
        r.writesUs.clear();
        ticks.firedUs.clear();

        std::mt19937 random(6);
        std::uniform_int_distribution<int> pause(150, 450);
        const QByteArray run = comm::ToWire(comm::Frame(QStringLiteral("%01#RMR")));
        const QByteArray prog = comm::ToWire(comm::Frame(QStringLiteral("%01#RMP")));
        for (int i = 0; i < clicks; ++i) {
            waitMs(pause(random));
            QPushButton* button = i % 2 == 0 ? form.ui.Command1 : form.ui.Command2;
            const qint64 t = monotonicUs();
            QTest::mouseClick(button, Qt::LeftButton);
            r.clicks.emplace_back(t, i % 2 == 0 ? run : prog);
        }
        waitMs(500);
        stamps->afterDelivery = nullptr;
        stamps->onWrite = nullptr;
        form.scheduler.Timer1.removeEventFilter(&ticks);
    }
    r.tickFiredUs = std::move(ticks.firedUs);
    r.messages = messages.texts;
    return r;
}

} // namespace bench
