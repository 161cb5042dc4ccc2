#pragma once
// One fp0ctl command over the window's core: the line and the scheduler (this is its view), the
// commands library for the requests and, for watch, the session and the record's rows. The
// operator's requests go out one at a time ahead of the polls; the first failure ends the run.

#include "bridge/bridge.h"
#include "commands/entries.h"
#include "ctl/cli.h"
#include "ctl/report.h"
#include "exchange/scheduler.h"
#include "history/session.h"
#include "link/line.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace ctl {

enum ExitStatus { kDone = 0, kRefused = 1, kUsage = 2, kNoReply = 3, kCredentials = 4 };

// Where a port name leads: a Com n to its device (empty when it has none), anything else to
// itself.
QString resolvePort(const QString& port);

class Runner : public QObject, public exchange::ExchangeView {
    Q_OBJECT
public:
    explicit Runner(const Invocation& invocation, QObject* parent = nullptr);
    ~Runner() override;

    // Builds the requests (a bad entry or value ends here, with kUsage and nothing sent), opens
    // the port and runs until done; returns the exit status.
    int run();

    void setLinkStatus(exchange::LinkStatus status) override;
    void setActivityLamp(bool) override {}
    void showPoll(const protocol::PollDisplay& display) override;
    void showReply(const exchange::Request& request, const QString& reply) override;
    void reportFailure(const exchange::Request& request, exchange::Failure failure,
                       int errorCode) override;
    void showWatched(int frame, const std::optional<QList<quint16>>& words) override;
    void pollUnanswered(int step) override;
    void watchedRefused(int frame, int errorCode) override;

private:
    struct Step {
        exchange::Request request;
        // What its reply means; false ends the run (with finish() called).
        std::function<bool(const QString& reply)> answered;
        // A refusal that is no failure of the run (the scan time of a PLC without it).
        std::function<bool(int errorCode)> refusedIsFine;
    };

    bool prepare();
    // bridge: the URL and the list checked, the bridge made and started.
    bool prepareBridge();
    // watch and bridge run the cycle.
    bool cycles() const { return in_.command == Command::Watch || in_.command == Command::Bridge; }
    void opened();
    void next();
    void finish(int status);
    void printLine(const QString& line);
    void complain(const QString& line);

    Invocation in_;
    linklayer::Line line_;
    exchange::Scheduler scheduler_;
    history::Session session_;
    std::deque<Step> steps_;
    QStringList readLines_; // read: NAME VALUE
    QStringList readJson_;  // read --json: "NAME": VALUE
    protocol::PlcStatus status_{};
    std::optional<ScanTime> scan_;
    commands::WatchList watchList_;
    std::unique_ptr<bridge::Bridge> bridge_;
    int rows_ = 0;
    qint64 lastRowMs_ = -1;
    int exit_ = kDone;
    bool finished_ = false;
};

} // namespace ctl
