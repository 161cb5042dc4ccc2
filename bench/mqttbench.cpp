/*
 * Measures how MQTT bridges behave as their number grows, each on a simulator of its own and all
 * on one broker. For a row, measureRow() starts the broker, the simulators, a Listener subscribed
 * to everything and then the bridges, and waits until every line has been heard. It then sets DT0
 * on the lines in turn, noting when, and pairs those times with the arrivals the Listener stamped.
 * Process samples around that window give the CPU and memory figures. The Listener's callbacks run
 * on libmosquitto's thread, so what they share with the run is atomic or under its mutex.
 */
#include "bench/mqttbench.h"

#include "bench/cannotmeasure.h"
#include "bench/monotonic.h"
#include "bench/procstat.h"
#include "bench/report.h"
#include "support/mosquittoprocess.h"
#include "support/simprocess.h"

#include <QProcess>
#include <QThread>

#include <mosquitto.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>

namespace bench {
namespace {

constexpr int kBaud = 115200;
constexpr int kStartMs = 20000; // every bridge connected and its first DT0 heard
constexpr int kLateMs = 1000;   // a change made at the window's end may still come

// Children die with the run, even one that is killed before its destructors run.
void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The topic prefix of one bridge. onMessage() reads the number back out of it, so the two must
// change together.
QString prefix(int line) {
    return QStringLiteral("bench/line%1").arg(line);
}

// Takes its own copy because it sorts. An empty input gives a default Spread.
Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) {
        return s;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.n = int(n);
    s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    // For 150 values, 0.99 x 150 = 148.5 rounds up to rank 149, which is v[148]. With fewer than
    // 100 values the rank is the last one, so p99 equals the maximum.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * double(n))); // nearest rank
    s.p99 = v[std::max<std::size_t>(rank, 1) - 1];
    s.max = v.back();
    return s;
}

// The subscriber to everything, on libmosquitto's own thread so that each message is stamped
// the moment it is read, whatever the run is doing. PREFIX/DT0 is kept with its value.
class Listener {
public:
    struct Arrival {
        int line = 0;
        int value = 0;
        qint64 us = 0;
    };

    Listener() = default;
    // The order matters: disconnect, end the thread, and only then free the client that the thread
    // uses. A null client_ means start() never made one, or has already done the library's cleanup
    // itself.
    ~Listener() {
        if (!client_) {
            return;
        }
        if (looping_) {
            // A client that never got in has no session to end: its thread is stopped as it is.
            const bool clean = mosquitto_disconnect(client_) == MOSQ_ERR_SUCCESS;
            // Without force this waits for the thread to end by itself, which it does after a
            // disconnect. If the disconnect failed it might wait forever, hence the force.
            mosquitto_loop_stop(client_, !clean);
        }
        mosquitto_destroy(client_);
        mosquitto_lib_cleanup();
    }
    // Connects and subscribes to #; fails when the broker refuses or does not answer. Started
    // on an object already made, so that its destructor stops the thread however it ends.
    void start(const mqtt::MosquittoProcess& broker) {
        mosquitto_lib_init();
        // No client id, so the library makes one up; a clean session; and this object as the
        // pointer handed to each callback.
        client_ = mosquitto_new(nullptr, true, this);
        if (!client_) {
            mosquitto_lib_cleanup();
            fail(QStringLiteral("mosquitto_new failed"));
        }
        // The callbacks are in place before the connection is made, so no answer from the broker
        // can slip past them.
        mosquitto_connect_callback_set(client_, onConnect);
        mosquitto_subscribe_callback_set(client_, onSubscribe);
        mosquitto_message_callback_set(client_, onMessage);
        mosquitto_username_pw_set(client_, broker.user().toUtf8().constData(),
                                  broker.password().toUtf8().constData());
        // Success here does not yet mean that the broker accepted the login. That answer comes to
        // onConnect() once the loop thread runs.
        int rc = mosquitto_connect(client_, "127.0.0.1", broker.port(), 30);
        if (rc == MOSQ_ERR_SUCCESS) {
            rc = mosquitto_loop_start(client_);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            fail(QStringLiteral("the subscriber cannot connect: %1")
                     .arg(QString::fromUtf8(mosquitto_strerror(rc))));
        }
        looping_ = true;
        // Waits for the subscription's acknowledgement and not just the connection, since messages
        // published before it would be missed. A refusal ends the wait early.
        for (int waited = 0; !subscribed_ && waited < 5000; waited += 10) {
            if (refused_ > 0) {
                fail(QStringLiteral("the broker refused the subscriber: %1")
                         .arg(QString::fromUtf8(mosquitto_connack_string(refused_))));
            }
            QThread::msleep(10);
        }
        if (!subscribed_) {
            fail(QStringLiteral("the subscriber's # was not taken within 5 s"));
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    qint64 messages() const { return messages_; }
    // Returns a copy made under the lock, because the library's thread may be appending meanwhile.
    std::vector<Arrival> arrivals() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return arrivals_;
    }
    // The lines whose DT0 has come at least once.
    int linesHeard() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return int(heard_.size());
    }

private:
    // Subscribing here and not in start() means that a connection the library restores by itself
    // gets its subscription back too.
    static void onConnect(mosquitto* client, void* self, int rc) {
        if (rc != 0) {
            static_cast<Listener*>(self)->refused_ = rc;
            return;
        }
        mosquitto_subscribe(client, nullptr, "#", 0);
    }
    static void onSubscribe(mosquitto*, void* self, int, int, const int*) {
        static_cast<Listener*>(self)->subscribed_ = true;
    }
    static void onMessage(mosquitto*, void* object, const mosquitto_message* m) {
        // Stamped before any parsing and before the lock, so neither adds to the latency.
        const qint64 us = monotonicUs();
        auto* self = static_cast<Listener*>(object);
        // Counts every message, whatever its topic, for the broker's message rate. The tests below
        // only choose what is kept as an arrival.
        ++self->messages_;
        const QByteArray topic(m->topic);
        // "bench/line0" less its last character: the part that all lines share.
        static const QByteArray head = prefix(0).chopped(1).toLatin1();
        if (!topic.startsWith(head) || !topic.endsWith("/DT0")) {
            return;
        }
        bool lineOk = false;
        bool valueOk = false;
        // In "bench/line12/DT0" the head is 10 characters and the tail 4, so 16 - 10 - 4 = 2
        // characters are left, "12".
        const int line = topic.mid(head.size(), topic.size() - head.size() - 4).toInt(&lineOk);
        const int value =
            QByteArray(static_cast<const char*>(m->payload), m->payloadlen).toInt(&valueOk);
        if (lineOk && valueOk) {
            const std::lock_guard<std::mutex> lock(self->mutex_);
            self->arrivals_.push_back({line, value, us});
            self->heard_[line] = true;
        }
    }

    mosquitto* client_ = nullptr;
    bool looping_ = false;
    std::atomic<bool> subscribed_{false};
    std::atomic<int> refused_{0};
    std::atomic<qint64> messages_{0};
    // Guards arrivals_ and heard_, which the library's thread fills while the run reads them.
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::map<int, bool> heard_;
};

// The bridges, one per simulator; stopped together (SIGTERM: each says "offline" and goes),
// killed if one lingers.
class Bridges {
public:
    // All bridges are asked to end before the first is waited for, so they shut down side by side
    // instead of one after another.
    ~Bridges() {
        for (auto& p : processes_) {
            p->terminate();
        }
        for (auto& p : processes_) {
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    void start(const QString& program, const QString& link, const QString& url,
               const QString& password) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FP0_MQTT_PASSWORD"), password); // never on the command line
        p->setProcessEnvironment(env);
        // Only the output is dropped. Standard error stays readable, so that requireRunning() can
        // report what a failed bridge said.
        p->setStandardOutputFile(QProcess::nullDevice());
        // Runs in the child before the program is loaded, and the setting survives that. The
        // kernel sends the signal when the thread that started the child ends, so bridges must be
        // started from a thread that outlives them.
        p->setChildProcessModifier(dieWithParent);
        p->start(program, {QStringLiteral("--port"), link, QStringLiteral("--baud"),
                           QString::number(kBaud), QStringLiteral("--gap"), QStringLiteral("0"),
                           QStringLiteral("bridge"), QStringLiteral("--mqtt"), url});
        if (!p->waitForStarted(10000)) {
            fail(program + QStringLiteral(": ") + p->errorString());
        }
        p->closeWriteChannel();
        processes_.push_back(std::move(p));
    }

    std::size_t size() const { return processes_.size(); }
    qint64 pid(std::size_t i) const { return processes_[i]->processId(); }
    // Fails with what a bridge that has gone said.
    void requireRunning() {
        for (std::size_t i = 0; i < processes_.size(); ++i) {
            QProcess& p = *processes_[i];
            // With no event loop the process learns of its child's end only when it looks.
            if (p.waitForFinished(0) || p.state() != QProcess::Running) {
                fail(QStringLiteral("bridge %1 ended: %2")
                         .arg(i)
                         .arg(QString::fromUtf8(p.readAllStandardError()).trimmed()));
            }
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

MqttRow measureRow(const Options& o, int lines, int seconds) {
    // The locals below are destroyed in reverse order: bridges, subscriber, simulators, broker.
    // The bridges can therefore still reach the broker when they sign off, so keep the
    // declarations in this order.
    mqtt::MosquittoProcess broker; // one of each row's own: no retained values of another row
    if (!broker.start()) {
        fail(broker.errorString());
    }
    std::vector<std::unique_ptr<sim::SimProcess>> sims;
    for (int i = 0; i < lines; ++i) {
        sim::SimProcess::Launch launch;
        launch.extraArgs = {QStringLiteral("--baud"), QString::number(kBaud)};
        launch.program = o.sim;
        launch.inChild = dieWithParent;
        sims.push_back(std::make_unique<sim::SimProcess>(launch));
        if (!sims.back()->isRunning()) {
            fail(sims.back()->errorString());
        }
    }
    Listener listener;
    // The subscriber listens before any bridge exists, so it cannot miss a line's first DT0.
    listener.start(broker);
    Bridges bridges;
    for (int i = 0; i < lines; ++i) {
        bridges.start(o.ctl, sims[std::size_t(i)]->linkPath(), broker.url(prefix(i)),
                      broker.password());
    }
    // linesHeard() counts different lines, so one busy bridge cannot make up for a silent one.
    for (int waited = 0; listener.linesHeard() < lines; waited += 20) {
        bridges.requireRunning();
        if (waited > kStartMs) {
            fail(QStringLiteral("only %1 of %2 bridges published DT0 within %3 s")
                     .arg(listener.linesHeard())
                     .arg(lines)
                     .arg(kStartMs / 1000));
        }
        QThread::msleep(20);
    }
    QThread::msleep(1000); // past the start-up

    std::vector<ProcessSample> before;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        before.push_back(sampleProcess(bridges.pid(i)));
    }
    const ProcessSample brokerBefore = sampleProcess(broker.processId());
    const qint64 messagesBefore = listener.messages();
    const qint64 t0 = monotonicUs();
    const qint64 end = t0 + qint64(seconds) * 1000000;
    // Spreads the changes evenly: with ten lines a step comes every tenth of kMqttChangeEveryMs,
    // and each line still changes once in that time.
    const double stepUs = kMqttChangeEveryMs * 1000.0 / lines;
    std::map<std::pair<int, int>, qint64> sent; // (line, value) -> when it was set
    std::vector<int> next(std::size_t(lines), 0);
    for (qint64 step = 0;; ++step) {
        // Reckoned from t0 and not from the previous step, so one slow command does not push back
        // all the later ones. A step that is already late goes out at once.
        const qint64 due = t0 + qint64(double(step) * stepUs);
        if (due >= end) {
            break;
        }
        if (const qint64 now = monotonicUs(); due > now) {
            QThread::usleep(static_cast<unsigned long>(due - now));
        }
        const int line = int(step % lines);
        int& value = next[std::size_t(line)];
        // Runs from 1 to 30000 and then starts again at 1. A value does not return on a line
        // before 30000 changes, so line and value together identify one change.
        value = value % 30000 + 1; // never 0, the value before the first change
        // Taken before the command is sent, so the latency includes the simulator's handling of
        // it.
        const qint64 at = monotonicUs();
        const QString reply =
            sims[std::size_t(line)]->command(QStringLiteral("set DT0 %1").arg(value));
        if (reply != QLatin1String("ok")) {
            fail(QStringLiteral("fp0sim refused set DT0: ") + reply);
        }
        sent[{line, value}] = at;
    }
    // The window's real end. Rates and percentages divide by t1 - t0 and not by the seconds asked
    // for.
    const qint64 t1 = monotonicUs();
    const qint64 messagesAfter = listener.messages();
    const ProcessSample brokerAfter = sampleProcess(broker.processId());
    std::vector<ProcessSample> after;
    for (std::size_t i = 0; i < bridges.size(); ++i) {
        after.push_back(sampleProcess(bridges.pid(i)));
    }
    bridges.requireRunning();
    // The last changes may still be on their way. This wait comes after the closing samples, so it
    // affects the arrivals but not the CPU figures.
    QThread::msleep(kLateMs);

    MqttRow r;
    r.lines = lines;
    r.seconds = double(t1 - t0) / 1e6;
    std::vector<double> cpu;
    std::vector<double> rss;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (!before[i].ok || !after[i].ok) {
            fail(QStringLiteral("bridge %1 could not be sampled").arg(i));
        }
        // A percentage of one core: 50,000 us of CPU time over a window of 10 s is 0.5.
        cpu.push_back(double(after[i].cpuUs - before[i].cpuUs) / double(t1 - t0) * 100.0);
        rss.push_back(double(after[i].rssKb) / 1024.0);
    }
    r.cpuPercent = spread(cpu);
    r.rssMb = spread(rss);
    r.brokerCpuPercent = double(brokerAfter.cpuUs - brokerBefore.cpuUs) / double(t1 - t0) * 100.0;
    r.brokerRssMb = double(brokerAfter.rssKb) / 1024.0;
    r.messagesPerSecond = double(messagesAfter - messagesBefore) / r.seconds;
    // Must be read before the loop below, which removes each change once it is matched.
    r.changes = int(sent.size());
    std::vector<double> latency;
    for (const Listener::Arrival& a : listener.arrivals()) {
        const auto it = sent.find({a.line, a.value});
        // An arrival with no matching change is ignored, such as the value from before the first
        // one, and so is one stamped earlier than its change.
        if (it != sent.end() && a.us >= it->second) {
            latency.push_back(double(a.us - it->second) / 1000.0);
            sent.erase(it); // its first arrival only
        }
    }
    // Lower than `changes` when some values never arrived. Those have no latency and do not show
    // in the spread.
    r.heard = int(latency.size());
    r.latencyMs = spread(latency);
    return r;
}

} // namespace

// A failure ends the series but keeps the rows already measured, so the caller can get both rows
// and a reason. The exception stops here, which lets the rest of the run stand.
std::vector<MqttRow> measureMqtt(const Options& o, QString& whyNot) {
    std::vector<MqttRow> rows;
    if (const QStringList missing = mqtt::MosquittoProcess::missingPrograms(); !missing.isEmpty()) {
        whyNot = QStringLiteral("not installed: ") + missing.join(u' ');
        return rows;
    }
    // Each count gets a fresh broker, simulators and bridges in measureRow(), so one row leaves
    // nothing behind for the next.
    const std::vector<int> counts = o.quick ? std::vector<int>{1} : std::vector<int>{1, 10, 50};
    try {
        for (const int n : counts) {
            note(QStringLiteral("%1 bridge%2 on one mosquitto, %3 s")
                     .arg(n)
                     .arg(n == 1 ? "" : "s")
                     .arg(o.mqttSeconds));
            rows.push_back(measureRow(o, n, o.mqttSeconds));
        }
    } catch (const CannotMeasure& e) {
        whyNot = e.why;
    }
    return rows;
}

} // namespace bench
