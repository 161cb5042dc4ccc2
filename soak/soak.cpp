// fp0soak: the window, in this process, polling fp0sim without pacing for a long time, with a
// fault of the line every few hundred frames and operator commands placed at random moments.
// Every display update and operator reply is checked against what the simulator held, and every
// command against what went on the wire. Prints the figures; exits 1 if any value was shown for
// the wrong reply, any command was lost or repeated, or (in the long mode) the resident memory
// grew by 1 MB or more.
#include "faults/faultrig.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>

using faults::Command;
using faults::FaultRig;
using faults::PlcImage;

namespace {

constexpr const char* kUsage =
    "usage: fp0soak [--short] [--exchanges N] [--seed N] [--tick-ms N] [--paced]\n"
    "\n"
    "  --short         1500 exchanges in all, a fault every 40-120 frames (CI)\n"
    "  --exchanges N   handled replies after the warm-up (default 100000)\n"
    "  --seed N        seed of the random faults and commands (default 1)\n"
    "  --tick-ms N     send tick interval (default 10, the window's own)\n"
    "  --paced         fp0sim at the line rate of 9600 baud, not at once\n"
    "\n"
    "Needs FP0SIM (the fp0sim binary); runs the window offscreen.\n";

struct Options {
    bool shortRun = false;
    qint64 exchanges = 100000;
    unsigned seed = 1;
    int tickMs = 10;
    bool paced = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](long low, long high, long& out) {
            if (i + 1 >= argc) {
                return false;
            }
            char* end = nullptr;
            out = std::strtol(argv[++i], &end, 10);
            return *end == '\0' && out >= low && out <= high;
        };
        long n = 0;
        if (arg == "--short") {
            o.shortRun = true;
            o.exchanges = 1500;
        } else if (arg == "--exchanges" && value(1, 100000000, n)) {
            o.exchanges = n;
        } else if (arg == "--seed" && value(0, 1L << 30, n)) {
            o.seed = static_cast<unsigned>(n);
        } else if (arg == "--paced") {
            o.paced = true;
        } else if (arg == "--tick-ms" && value(1, 1000, n)) {
            o.tickMs = static_cast<int>(n);
        } else {
            return false;
        }
    }
    return true;
}

// Resident memory once the heap has handed its free pages back, so that the figure follows what
// is held rather than the peak of some earlier burst.
qint64 residentAfterTrim() {
    malloc_trim(0);
    return faults::residentKb();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Soak {
public:
    Soak(const Options& options)
        : o_(options), rng_(options.seed),
          rig_(1, options.paced ? QStringList{} : QStringList{"--no-pacing"}) {
        rig_.keepLogs = false;
    }

    int run();

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    PlcImage randomImage();
    void drive();
    void armFault();
    void placeSomething();
    Command placeCommand();

    Options o_;
    std::mt19937 rng_;
    FaultRig rig_;
    QTimer operator_;
    QElapsedTimer sinceHangupCheck_;

    qint64 framesAtFault_ = 0;    // handled replies + timeouts when the last fault was armed
    qint64 exchangesAtFault_ = 0; // handled replies then
    int nextFault_ = 40;
    int warmupFaults_ = 0;
    bool warming_ = true;
    std::optional<Command> again_; // to be placed once the faulted command is on the line
    qint64 lastVerify_ = 0;
    qint64 lastImage_ = 0;
    int hangupsSeen_ = 0;
    QElapsedTimer sinceChoice_; // since the port was last chosen again after a hang-up
    int portsChosenAgain_ = 0;
    int operatorChoices_ = 0;
    std::map<std::string, int> faults_;
};

PlcImage Soak::randomImage() {
    PlcImage p;
    for (auto& v : p.dt) {
        v = static_cast<qint16>(uniform(-32768, 32767));
    }
    p.r = static_cast<quint8>(uniform(0, 255));
    p.x = static_cast<quint16>(uniform(0, 65535));
    p.y = static_cast<quint16>(uniform(0, 65535));
    p.run = true; // the operator's RUN command must not change what is expected
    for (size_t i = 0; i < 2; ++i) {
        p.reads[i] = static_cast<qint16>(uniform(-32768, 32767));
        p.queries[i] = uniform(0, 1) == 1;
    }
    return p;
}

void Soak::armFault() {
    static const char* const kinds[] = {"silence", "error", "badcheck", "garbage", "truncate",
                                        "extra",   "delay", "delay",    "trickle", "hangup"};
    // The warm-up meets every kind once, in order; after that they come at random.
    const std::string kind = warmupFaults_ < int(std::size(kinds))
                                 ? kinds[warmupFaults_++]
                                 : kinds[uniform(0, int(std::size(kinds)) - 1)];
    // The parameter is appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
    // `" " + std::string` once it is inlined here.
    std::string param;
    if (kind == "silence") {
        param = std::to_string(uniform(1, 3)); // that many frames in a row
    } else if (kind == "error") {
        param = std::to_string(uniform(0, 99));
    } else if (kind == "delay") {
        // Within the timeout half of the time, after it the other half.
        param = uniform(0, 1) ? "1100" : "400";
    } else if (kind == "trickle") {
        param = std::to_string(uniform(5, 40));
    }
    std::string line = "fault " + kind;
    if (!param.empty()) {
        line += ' ';
        line += param;
    }
    if (!rig_.must(0, QString::fromStdString(line)).isEmpty()) {
        ++faults_[kind];
    }
    // Armed while idle, the fault hits the next frame: half the time an operator command, which
    // the operator then clicks again, with another address, while it waits: always for a read or
    // a query, whose answers the window shows, and half the time for the others.
    if (uniform(0, 1) == 1) {
        const Command command = placeCommand();
        if (command == Command::Read || command == Command::Query || uniform(0, 1) == 1) {
            again_ = command;
        }
    }
    framesAtFault_ = rig_.exchanges + rig_.timeouts;
    exchangesAtFault_ = rig_.exchanges;
    // Every few hundred frames; a short run packs them closer so that it meets each kind.
    nextFault_ = o_.shortRun || warming_ ? uniform(40, 120) : uniform(200, 400);
}

void Soak::placeSomething() {
    operator_.start(uniform(50, 500));
    auto& window = rig_.window();
    const int roll = uniform(0, 999);
    if (roll < 5 && window.scheduler.portOpen()) {
        // The operator chooses the same port again, perhaps in the middle of a wait.
        window.ui.portList->setCurrentIndex(0);
        window.openChosenPort();
        ++operatorChoices_;
        return;
    }
    if (!window.scheduler.portOpen()) {
        // A hang-up has just closed the port, and drive() has not chosen it again yet: a click
        // now is refused with a box, rightly. The operator waits for the port instead.
        return;
    }
    placeCommand();
    if (uniform(0, 9) == 0) {
        placeCommand(); // replaces the first, if that has not gone out
    }
}

Command Soak::placeCommand() {
    static const Command commands[] = {Command::Write, Command::Read,  Command::Set,
                                       Command::Reset, Command::Query, Command::Run};
    const Command command = commands[uniform(0, int(std::size(commands)) - 1)];
    // With eight commands waiting the operator waits too: a ninth's refusal box is the queue's
    // own behaviour (tested beside the scheduler), not a lost command. A slow panel (a sanitized
    // build) meets it here.
    if (rig_.window().scheduler.waitingRequests() < exchange::kMaxWaitingRequests) {
        rig_.place(command);
    }
    return command;
}

void Soak::drive() {
    auto& window = rig_.window();
    if (!window.scheduler.portOpen()) {
        // After a hang-up the simulator puts a new pty behind the link; choose the port again.
        if (sinceHangupCheck_.elapsed() < 20) {
            return;
        }
        sinceHangupCheck_.restart();
        const int hangups = rig_.must(0, QStringLiteral("get hangups")).toInt();
        // A choice made before the new pty was behind the link (a loaded machine) found no port:
        // the operator chooses again, as one would.
        const bool stillClosed = sinceChoice_.isValid() && sinceChoice_.elapsed() >= 500;
        if (hangups > hangupsSeen_ || stillClosed) {
            hangupsSeen_ = hangups;
            window.ui.portList->setCurrentIndex(0);
            window.openChosenPort();
            sinceChoice_.start();
            ++portsChosenAgain_;
        }
        return;
    }
    sinceChoice_.invalidate();
    if (again_ &&
        window.scheduler.outstanding().what == exchange::Scheduler::Outstanding::Request) {
        rig_.place(*again_);
        again_.reset();
        operator_.stop(); // and then waits for the answer
    }
    if (!rig_.idle()) {
        return;
    }
    if (!operator_.isActive() && !window.scheduler.requestPending()) {
        operator_.start(uniform(50, 500));
    }
    if (rig_.exchanges - lastVerify_ >= 1000) {
        rig_.collect(0);
        rig_.verifyCommands();
        rig_.statuses.clear();
        lastVerify_ = rig_.exchanges;
    }
    if (rig_.exchanges + rig_.timeouts - framesAtFault_ >= nextFault_) {
        armFault();
    } else if (rig_.exchanges - exchangesAtFault_ >= 20 && rig_.exchanges - lastImage_ >= 500) {
        // No faulted reply is still on its way: every reply from here on carries the new values.
        rig_.hold(0, randomImage());
        lastImage_ = rig_.exchanges;
    }
}

int Soak::run() {
    QString why;
    if (!rig_.ready(&why)) {
        std::fprintf(stderr, "fp0soak: %s\n", qPrintable(why));
        return 2;
    }
    auto& window = rig_.window();
    rig_.hold(0, randomImage());
    window.start();
    window.scheduler.setTickInterval(o_.tickMs);
    if (!rig_.messages.shown.isEmpty()) {
        std::fprintf(stderr, "fp0soak: %s\n", qPrintable(rig_.messages.shown.join(u' ')));
        return 2;
    }
    QObject::connect(&operator_, &QTimer::timeout, [this] { placeSomething(); });
    operator_.setSingleShot(true);
    sinceHangupCheck_.start();

    QTimer wake; // drive() also runs when nothing else happens
    wake.start(5);
    operator_.start(100);

    // Warm up before the first memory figure: the first cycles, commands and faults of each kind
    // allocate what stays (fonts for the status texts, the port's notifiers, Qt's caches).
    rig_.runUntil(
        [&] {
            drive();
            return warmupFaults_ >= 10 && rig_.exchanges >= (o_.shortRun ? 0 : 1000) && rig_.idle();
        },
        120000);
    warming_ = false;
    const qint64 warmup = rig_.exchanges;
    const qint64 rssStart = residentAfterTrim();
    const double cpuStart = cpuSeconds();
    const qint64 timeoutsStart = rig_.timeouts;
    QElapsedTimer wall;
    wall.start();

    QElapsedTimer progress;
    progress.start();
    // The short run counts its warm-up; the long one runs its exchanges after it.
    const qint64 target = o_.shortRun ? o_.exchanges : warmup + o_.exchanges;
    qint64 lastExchanges = rig_.exchanges;
    QElapsedTimer stuck;
    stuck.start();
    while (rig_.exchanges < target) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drive();
        if (rig_.exchanges != lastExchanges) {
            lastExchanges = rig_.exchanges;
            stuck.restart();
        } else if (stuck.elapsed() > 30000) {
            std::fprintf(stderr, "fp0soak: no reply handled for 30 s; stopping\n");
            break;
        }
        if (!o_.shortRun && progress.elapsed() >= 60000) {
            progress.restart();
            std::fprintf(stderr, "fp0soak: %lld exchanges, RSS %lld kB\n", rig_.exchanges - warmup,
                         faults::residentKb());
        }
    }
    operator_.stop();
    // Let the last wait end, so that every command placed has gone out or been dropped.
    rig_.runUntil([&] { return rig_.idle() && !window.scheduler.requestPending(); }, 5000);
    rig_.collect(0);
    rig_.verifyCommands();
    const qint64 rssEnd = residentAfterTrim();
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpuStart;

    std::string faultList;
    int faultCount = 0;
    for (const auto& [name, count] : faults_) {
        faultList += (faultList.empty() ? "" : ", ") + name + " " + std::to_string(count);
        faultCount += count;
    }
    std::printf("fp0soak: %s mode, seed %u, tick %d ms, %s\n", o_.shortRun ? "short" : "long",
                o_.seed, o_.tickMs, o_.paced ? "paced" : "no pacing");
    std::printf("exchanges completed:      %lld, %lld of them in %.0f s after the warm-up "
                "(%.0f a second)\n",
                rig_.exchanges, rig_.exchanges - warmup, seconds,
                double(rig_.exchanges - warmup) / seconds);
    std::printf("displays checked:         %lld DT, %lld R, %lld X, %lld Y, %lld status\n",
                rig_.displays[0], rig_.displays[1], rig_.displays[2], rig_.displays[3],
                rig_.displays[4]);
    std::printf("faults injected:          %d (%s)\n", faultCount, faultList.c_str());
    std::printf("timeouts shown:           %lld, %lld of them after the warm-up\n", rig_.timeouts,
                rig_.timeouts - timeoutsStart);
    std::printf("hang-ups, port re-chosen: %d, %d (and %d choices by the operator)\n", hangupsSeen_,
                portsChosenAgain_, operatorChoices_);
    std::printf("commands placed:          %lld: %lld answered, %lld dropped by a timeout, "
                "%lld dropped with the port, %lld held back and dropped unsent, "
                "%lld replaced before their send\n",
                rig_.commandsPlaced, rig_.commandsAnswered, rig_.commandsTimedOut,
                rig_.commandsPortLost, rig_.commandsDroppedUnsent, rig_.commandsReplaced);
    std::printf("operator replies checked: %lld\n", rig_.operatorDecodes);
    std::printf("misattributions:          %lld\n", rig_.misattributed);
    std::printf("stale displays:           %lld\n", rig_.stale);
    std::printf("lost or repeated commands: %lld\n", rig_.commandFaults);
    std::printf("message boxes:            %lld\n", qint64(rig_.messages.shown.size()));
    std::printf(
        "RSS:                      %lld kB after the warm-up, %lld kB at the end (%+lld kB)\n",
        rssStart, rssEnd, rssEnd - rssStart);
    std::printf("CPU:                      %.1f s, %.1f %% of one core\n", cpu,
                100.0 * cpu / seconds);
    for (const QString& note : rig_.notes) {
        std::printf("  %s\n", qPrintable(note));
    }
    for (const QString& box : rig_.messages.shown) {
        std::printf("  message box: %s\n", qPrintable(box));
    }

    bool ok = rig_.misattributed == 0 && rig_.commandFaults == 0 && rig_.exchanges >= target;
    if (!o_.shortRun && rssEnd - rssStart >= 1024) {
        std::printf("RSS grew by 1 MB or more\n");
        ok = false;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Soak soak(options);
    return soak.run();
}
