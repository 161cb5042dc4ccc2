#pragma once
// The window in this process against one or two fp0sim processes (Com1, Com2), watched at every
// display update, every operator reply, every send and every timeout. From that it tells whether
// a value on the screen came from a reply to another frame (a misattribution) and whether each
// command the operator placed went on the wire exactly once or was dropped where the window
// showed it.

#include "app/windowfixture.h"
#include "panel/panelwindow.h"
#include "protocol/builders.h"
#include "support/simprocess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace faults {

// What one simulator holds, in the areas the window shows and the operator commands touch.
struct PlcImage {
    std::array<qint16, protocol::kFixedRegisters> dt{};
    quint8 r = 0;  // R0-R7
    quint16 x = 0; // WX0
    quint16 y = 0; // WY0; a PLC in PROG holds its outputs off
    bool run = true;
    std::array<qint16, 2> reads{}; // DT101 and DT102, which the operator reads in turn
    std::array<bool, 2> queries{}; // R21 and R22, which the operator queries in turn

    // The control lines that make a simulator hold this image.
    QStringList controlLines() const;
};

// Addresses the operator commands use: none of them is shown by a poll.
inline constexpr int kWriteRegister = 100;
inline constexpr std::array<int, 2> kReadRegisters{101, 102};
inline const QString kSetContact = QStringLiteral("20"); // R20
inline const std::array<QString, 2> kQueryContacts{QStringLiteral("21"), QStringLiteral("22")};

enum class Command { Write, Read, Set, Reset, Query, Run };

class FaultRig;

// PanelWindow with its view calls watched; each still does what PanelWindow does.
class WatchedWindow : public panel::PanelWindow {
public:
    WatchedWindow(FaultRig& rig, PortMap map, panel::MessageSeam& messages);
    void showPoll(const protocol::PollDisplay& display) override;
    void setLinkStatus(exchange::LinkStatus status) override;
    void showReply(const exchange::Request& request, const QString& reply) override;
    void reportFailure(const exchange::Request& request, exchange::Failure failure,
                       int errorCode) override;

private:
    FaultRig& rig_;
};

class FaultRig : public QObject {
    Q_OBJECT
public:
    // `simulators` fp0sim processes, each started with simArgs; simulator i is Com(i+1).
    explicit FaultRig(int simulators = 1, const QStringList& simArgs = {});
    ~FaultRig() override;

    bool ready(QString* why) const;
    sim::SimProcess& sim(int i = 0) { return *sims_[static_cast<size_t>(i)]; }
    WatchedWindow& window() { return *window_; }
    RecordingMessages messages;

    // Makes simulator i hold `image` and expects the window to show it. Call it only while no
    // frame is outstanding, so that every reply from now on carries the new values.
    bool hold(int i, const PlcImage& image);
    const PlcImage& image(int i) const { return images_[static_cast<size_t>(i)]; }
    // One control line that must succeed; returns the text after "ok ", or empty on refusal.
    QString must(int i, const QString& line);

    // The event loop, run from here.
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    void runFor(int ms);
    // Nothing outstanding: the next tick sends.
    bool idle() const;
    // Runs until the window is idle with the poll at `step` next and no request waiting.
    bool pauseBeforePoll(int step, int timeoutMs = 3000);
    // Runs until simulator i has received `frames` frames since its log mark.
    bool runUntilReceived(int i, int frames, int timeoutMs);
    // This process's CPU use, in percent of one core, while the event loop runs for `ms`.
    double cpuPercentOver(int ms);

    // The operator's click for one command, with the entries it needs.
    void place(Command command);

    // Frames received by simulator i, fetched from its trace; the trace is cleared as it is
    // read, so call this while idle. The log keeps everything since the start.
    void collect(int i);
    // Short names of the frames received by simulator i since its mark (see frameName).
    QStringList receivedSinceMark(int i);
    void markLog(int i);
    // D R X Y T for the five polls; W write, G read, S set, C reset, Q query, M mode.
    static QString frameName(const QByteArray& frame);

    // Checks, while idle and after collect(), that every command placed and not replaced before
    // its send went on the wire exactly once, to the port open at its send, and ended by its
    // reply, by a timeout that the window showed, or with a port that failed; a replaced one never
    // went out. Checked commands and frames are then forgotten. Adds to commandFaults.
    void verifyCommands();
    // Keep the received frames for receivedSinceMark(); a long run turns this off.
    bool keepLogs = true;

    // Observations.
    struct Status {
        qint64 atMs;
        exchange::LinkStatus status;
    };
    QList<Status> statuses;                           // every change of the link status shown
    qint64 nowMs() const { return clock_.elapsed(); } // the clock of Status::atMs
    int shown(exchange::LinkStatus status) const;
    qint64 exchanges = 0; // replies handled: polls and operator requests
    qint64 timeouts = 0;
    std::array<qint64, 5> displays{}; // display updates checked, by poll step
    qint64 operatorDecodes = 0;
    qint64 misattributed = 0;
    qint64 stale = 0; // displays that matched a simulator's previous image, not its current one
    qint64 commandsPlaced = 0;
    qint64 commandsReplaced = 0;
    qint64 commandsUnconfirmed = 0; // replies a copy may have been, on a line that repeats
    qint64 commandsAnswered = 0;    // by the PLC's reply, normal or a refusal
    qint64 commandsRefused = 0;     // of those, by an error reply
    qint64 commandsTimedOut = 0;
    qint64 commandsPortLost = 0;
    qint64 commandsDroppedUnsent = 0; // held back, then dropped when a wait ended unanswered
    qint64 commandFaults = 0;         // lost, repeated, misdirected or never ended
    QStringList notes; // the first few misattributions and command faults, for the log

private:
    friend class WatchedWindow;
    struct Entry {
        Command command;
        exchange::RequestKind kind;
        QString text;   // command text as placed
        int target = 0; // which of the two registers or contacts a read or query asks for
        enum State { Placed, Replaced, Sent, Answered, TimedOut, PortLost, Dropped };
        State state = Placed;
        int port = -1;       // simulator it was sent to
        qint64 placedAt = 0; // waits that had ended without a reply when it was placed
    };

    int currentSim() const;
    void checkDisplay(int step);
    bool matches(int step, const PlcImage& image, QString* why) const;
    void statusChanged(exchange::LinkStatus status);
    void afterTick();
    void operatorReply(const exchange::Request& request);
    void operatorRefused(const exchange::Request& request);
    void operatorUnconfirmed(const exchange::Request& request);
    void portLost();
    Entry* sentEntry();
    void reconcile();
    // A command that never went out: allowed only where a wait has since ended unanswered.
    void settleUnsent(Entry& e, const QString& fault);
    void misattribution(const QString& why);
    void commandFault(const QString& why);

    std::vector<std::unique_ptr<sim::SimProcess>> sims_;
    std::vector<PlcImage> images_;
    std::vector<std::optional<PlcImage>> previous_;
    std::vector<bool> imageSet_;
    std::vector<QList<QByteArray>> rx_; // received, not yet checked against the commands
    std::vector<QStringList> names_;    // received, by short name, if keepLogs
    std::vector<qsizetype> marks_;
    std::unique_ptr<WatchedWindow> window_;
    std::vector<Entry> entries_;
    int nextWriteValue_ = 1;
    qint64 unanswered_ = 0; // waits ended by a timeout or a failed port
    int reads_ = 0;
    int queries_ = 0;
    QElapsedTimer clock_;
};

// Resident set size of this process in kB.
qint64 residentKb();

} // namespace faults
