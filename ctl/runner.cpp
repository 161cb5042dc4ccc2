/*
 * Carries out one command and yields its exit status. run() has prepare() turn the arguments into
 * queued steps, each a request with a handler for its reply, or into a watch list or a bridge;
 * then it opens the port and enters the event loop. The scheduler calls back through showReply()
 * and reportFailure(): a reply matching the front step goes to its handler, and next() pops the
 * step and places the following request. Watch and bridge queue no steps; their polls feed the
 * session, whose completed cycles become rows for watch. finish() records the status once and
 * leaves the loop.
 */
#include "ctl/runner.h"

#include "ctl/json.h"
#include "history/record.h"
#include "lineoptions/options.h"
#include "link/portdevice.h"
#include "link/portmap.h"
#include "protocol/decode.h"
#include "protocol/status.h"
#include "wording/historytexts.h"
#include "wording/shellwords.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cstdio>

namespace ctl {

namespace {

// Monotonic, so a change of the system time does not disturb the row spacing. The initialiser
// starts it once, on first use, because elapsed() on a timer not yet started is undefined.
QElapsedTimer& clock() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

// The entry as the record names it, and its value as JSON: a number, or a string for hex digits.
QString jsonValue(const commands::WatchEntry& entry, const QString& value) {
    // Hex digits such as 00FF are no JSON number and must be quoted; the other formats go in bare,
    // so their text has to be a valid JSON number as it stands.
    return entry.format == commands::WatchFormat::Hex16 ? jsonString(value) : value;
}

} // namespace

QString resolvePort(const QString& port) {
    // Text that yields no positive COM number is taken as a device path unchanged. An empty result
    // is what run() reports as a missing port.
    const int com = lineoptions::comNumber(port);
    return com > 0 ? linklayer::comPortDevice(com) : port;
}

// The scheduler is handed a reference to line_, so line_ must stay declared before it in the
// class: members are built in that order and destroyed in reverse.
Runner::Runner(const Invocation& invocation, QObject* parent)
    : QObject(parent), in_(invocation), line_(std::make_unique<linklayer::PortDevice>()),
      scheduler_(line_, *this) {
    scheduler_.setStation(in_.station);
    scheduler_.setReplyTimeout(in_.timeoutSeconds);
    // Without a gap in the invocation the scheduler keeps its own interval.
    if (in_.gapMs) {
        scheduler_.setTickInterval(*in_.gapMs);
    }
    connect(&line_, &linklayer::Line::opened, this, &Runner::opened);
    // For an open that fails while the event loop runs; run() itself reports one that fails at
    // once.
    connect(&line_, &linklayer::Line::openFailed, this, [this] {
        complain(wording::portFailureLine(in_.port, line_.errorKind(), line_.errorText(),
                                          line_.holder()));
        finish(kNoReply);
    });
    connect(&line_, &linklayer::Line::lost, this, [this](const QString& description) {
        complain(QStringLiteral("the port %1 went away (%2)").arg(in_.port, description));
        finish(kNoReply);
    });
    // A watched frame the PLC refuses for good leaves the cycle; the others go on.
    connect(&session_, &history::Session::framesChanged, this,
            [this] { scheduler_.setWatchedFrames(session_.frameMessages()); });
    connect(&session_, &history::Session::cycleCompleted, this,
            [this](const history::CycleSample& sample) {
                // The bridge fills the same session, so its cycles arrive here too, but they print
                // no rows.
                if (in_.command != Command::Watch) {
                    return;
                }
                const qint64 now = clock().elapsed();
                // -1 means no row yet, so the first cycle prints. After that the gap counts from
                // the last printed row: with everyMs 1000 and a row at 5000, a cycle at 5900 is
                // skipped, one at 6100 prints, and the next is due from 7100.
                if (lastRowMs_ >= 0 && now - lastRowMs_ < in_.everyMs) {
                    return;
                }
                lastRowMs_ = now;
                const QByteArray row = history::Record::row(sample, watchList_);
                std::fwrite(row.constData(), 1, size_t(row.size()), stdout);
                // Flushed row by row, since stdout to a pipe or file is block buffered and a
                // reader would otherwise wait for many rows.
                std::fflush(stdout);
                // rows_ advances only when a count was given; with a count of 3 the third printed
                // row ends the run.
                if (in_.count && ++rows_ >= *in_.count) {
                    finish(kDone);
                }
            });
}

Runner::~Runner() {
    // The destructor's body runs before the members go, so whatever closing the line sets off
    // still finds the scheduler and the session alive.
    line_.close();
}

void Runner::printLine(const QString& line) {
    std::fprintf(stdout, "%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

void Runner::complain(const QString& line) {
    // Complaints go to stderr, which leaves stdout with nothing but values, rows or JSON for a
    // program reading it.
    std::fprintf(stderr, "fp0ctl: %s\n", qUtf8Printable(line));
}

// False means the complaint is printed and exit_ is kUsage; run() then returns before the port is
// opened.
bool Runner::prepare() {
    const auto usage = [this](const QString& line) {
        complain(line);
        exit_ = kUsage;
        return false;
    };
    const auto refusalLine = [](const commands::Refusal& r, const QString& entry,
                                const QString& value) {
        switch (r.kind) {
        case commands::RefusalKind::NoAddress:
            return QStringLiteral("'%1' is no contact: X, Y or R and up to three digits and a hex "
                                  "digit (R1F, X0, Y10)")
                .arg(entry);
        case commands::RefusalKind::OutOfRange:
            return QStringLiteral("'%1' does not fit %2").arg(value, entry);
        case commands::RefusalKind::InvalidValue:
            return QStringLiteral("'%1' is no value of %2's format").arg(value, entry);
        }
        return entry;
    };
    const int station = in_.station;
    switch (in_.command) {
    case Command::Read: {
        // An argument may expand to several entries, as a range does. Each entry becomes its own
        // step, so the values come out in the order given.
        for (const QString& arg : std::as_const(in_.arguments)) {
            const commands::EntryParse parsed = commands::parseEntries(arg);
            if (parsed.refusal) {
                return usage(wording::HistoryTexts::watchRefusalLine(*parsed.refusal));
            }
            for (const commands::WatchEntry& entry : parsed.entries) {
                // The handler runs long after this loop, so it holds its own copy of the entry.
                // The request is dereferenced unchecked: an entry that parsed must be one that can
                // be read.
                steps_.push_back({*commands::readEntry(entry, station).request,
                                  [this, entry](const QString& reply) {
                                      const auto value = commands::entryValue(entry, reply);
                                      if (!value) {
                                          complain(QStringLiteral("the reply to %1 holds no value")
                                                       .arg(entry.name()));
                                          // The false return keeps showReply() from going on to
                                          // the next step; finish() has already ended the run.
                                          finish(kNoReply);
                                          return false;
                                      }
                                      // Both forms are gathered and next() prints the one asked
                                      // for, after the last reply. A failure halfway therefore
                                      // prints none of the values already read.
                                      readLines_ << entry.name() + u' ' + *value;
                                      readJson_ << jsonString(entry.name()) + QStringLiteral(": ") +
                                                       jsonValue(entry, *value);
                                      return true;
                                  },
                                  {}});
            }
        }
        return true;
    }
    case Command::Write: {
        // Both arguments are indexed unchecked here and below, so the invocation must carry an
        // entry and a value.
        const commands::EntryParse parsed = commands::parseEntries(in_.arguments[0]);
        if (parsed.refusal) {
            return usage(wording::HistoryTexts::watchRefusalLine(*parsed.refusal));
        }
        if (parsed.entries.size() != 1) {
            return usage(
                QStringLiteral("write takes one entry, not the range '%1'").arg(in_.arguments[0]));
        }
        const commands::WatchEntry entry = parsed.entries.front();
        const commands::Outcome w = commands::writeEntry(entry, in_.arguments[1], station);
        if (!w.request) {
            return usage(refusalLine(*w.refusal, entry.name(), in_.arguments[1]));
        }
        // The write's reply needs no decoding. The second step reads the entry back, so the line
        // printed is what the PLC then holds rather than what was asked for. If that read is
        // refused or unanswered the run ends as a failure, although the write was already
        // acknowledged.
        steps_.push_back({*w.request, [](const QString&) { return true; }, {}});
        steps_.push_back({*commands::readEntry(entry, station).request,
                          [this, entry](const QString& reply) {
                              const auto value = commands::entryValue(entry, reply);
                              // A read-back without a value prints nothing, and the run still ends
                              // with kDone.
                              if (value) {
                                  readLines_ << entry.name() + u' ' + *value;
                              }
                              return true;
                          },
                          {}});
        return true;
    }
    case Command::Set:
    case Command::Reset: {
        const QString& contact = in_.arguments[0];
        const QString type = contact.left(1).toUpper();
        // The first character is the type and the rest the number: r1f gives R and 1f. The min
        // keeps the slice within an empty contact, where starting at 1 would be out of range.
        const commands::Outcome o = commands::contactCommand(
            in_.command == Command::Set ? commands::ContactAction::Set
                                        : commands::ContactAction::Reset,
            type, QStringView(contact).sliced(std::min<qsizetype>(1, contact.size())), station);
        if (!o.request) {
            // An outcome with neither request nor refusal is reported as no address, so the
            // operator still gets a line.
            return usage(refusalLine(
                o.refusal.value_or(commands::Refusal{commands::RefusalKind::NoAddress, {}}),
                contact, {}));
        }
        steps_.push_back({*o.request, [](const QString&) { return true; }, {}});
        return true;
    }
    case Command::Run:
    case Command::Prog:
        steps_.push_back({*commands::switchMode(in_.command == Command::Run, station).request,
                          [](const QString&) { return true; },
                          {}});
        return true;
    case Command::Status: {
        const exchange::Request rt{exchange::RequestKind::ReadRegister,
                                   protocol::readStatus(station), QStringLiteral("RT")};
        // The status goes first because it is required: a reply that does not decode ends the run
        // before the scan time is asked for.
        steps_.push_back({rt,
                          [this](const QString& reply) {
                              const auto s = protocol::decodeStatus(reply);
                              if (!s) {
                                  complain(QStringLiteral("the status reply holds no status"));
                                  finish(kNoReply);
                                  return false;
                              }
                              status_ = *s;
                              return true;
                          },
                          {}});
        const exchange::Request scan{
            exchange::RequestKind::ReadRegister, protocol::readScanTime(station),
            QStringLiteral("DT%1-DT%2").arg(protocol::kScanTimeFirst).arg(protocol::kScanTimeLast)};
        steps_.push_back({scan,
                          [this](const QString& reply) {
                              // The three registers come in the order of ScanTime's fields:
                              // current, least, most. If they do not decode, scan_ stays empty and
                              // the status is printed without them.
                              const auto words = protocol::registerWords(reply, 3);
                              if (words) {
                                  scan_ = ScanTime{(*words)[0], (*words)[1], (*words)[2]};
                              }
                              return true;
                          },
                          // A PLC without these registers still has a status.
                          [](int) { return true; }});
        return true;
    }
    case Command::Watch: {
        const commands::WatchParse parsed = commands::parseWatchList(in_.arguments[0]);
        if (!parsed.list) {
            return usage(wording::HistoryTexts::watchRefusalLine(*parsed.refusal));
        }
        // No step is queued: opened() gives the list to the session once the port is open.
        watchList_ = *parsed.list;
        return true;
    }
    case Command::Bridge:
        return prepareBridge();
    case Command::Find:
        break;
    }
    return true;
}

bool Runner::prepareBridge() {
    const auto usage = [this](const QString& line) {
        complain(line);
        exit_ = kUsage;
        return false;
    };
    // The list is optional for the bridge; without one watchList_ stays empty and the cycle has no
    // watched frames.
    if (!in_.watch.isEmpty()) {
        const commands::WatchParse parsed = commands::parseWatchList(in_.watch);
        if (!parsed.list) {
            return usage(QStringLiteral("--watch: ") +
                         wording::HistoryTexts::watchRefusalLine(*parsed.refusal));
        }
        watchList_ = *parsed.list;
    }
    bridge::UrlRefusal refusal{};
    const std::optional<bridge::BrokerUrl> url = bridge::readBrokerUrl(
        in_.mqtt, in_.caFile, in_.passwordFile, bridge::environmentPassword(), refusal);
    if (!url) {
        return usage(QStringLiteral("--mqtt: ") + bridge::urlRefusalLine(refusal));
    }
    // The list before the bridge, which names its values after it.
    session_.setWatchList(watchList_);
    // The bridge gets references to the session and the scheduler. Declared after both in the
    // class, it is destroyed before them.
    bridge_ = std::make_unique<bridge::Bridge>(*url, session_, scheduler_);
    const QString where = url->where();
    connect(bridge_.get(), &bridge::Bridge::brokerFailed, this, [this, where](const QString& why) {
        complain(QStringLiteral("the broker at %1: %2; polling goes on, and the bridge tries "
                                "again")
                     .arg(where, why));
    });
    // A refused login ends the run, unlike the broker failure above, which leaves polling under
    // way.
    connect(bridge_.get(), &bridge::Bridge::credentialsRefused, this, [this, where] {
        complain(QStringLiteral("the broker at %1 refused the user or password").arg(where));
        finish(kCredentials);
    });
    QString error;
    if (!bridge_->start(error)) {
        return usage(error);
    }
    return true;
}

int Runner::run() {
    if (!prepare()) {
        return exit_;
    }
    const QString path = resolvePort(in_.port);
    if (path.isEmpty()) {
        complain(QStringLiteral("cannot open %1: no such port on this computer").arg(in_.port));
        return kNoReply;
    }
    linklayer::LineSettings settings;
    settings.baudRate = in_.baud;
    // An open that succeeds at once is taken up here. One still under way is left to the opened
    // and openFailed signals, which need the event loop below.
    if (line_.open(path, settings)) {
        opened();
    } else if (!line_.opening()) {
        complain(
            wording::portFailureLine(path, line_.errorKind(), line_.errorText(), line_.holder()));
        return kNoReply;
    }
    // QCoreApplication::exit() has no effect before exec(), so if opened() already led to
    // finish(), entering the loop now would leave nothing to end it.
    if (!finished_) {
        exit_ = QCoreApplication::exec();
    }
    if (bridge_) {
        // A signal or a failure ended the run: "offline", then a clean disconnect.
        bridge_->stop();
    }
    return exit_;
}

void Runner::opened() {
    if (in_.command == Command::Watch) {
        session_.setWatchList(watchList_);
        // The header waits for the port, so a failed open leaves stdout empty.
        const QByteArray header = history::Record::header(watchList_);
        std::fwrite(header.constData(), 1, size_t(header.size()), stdout);
        std::fflush(stdout);
    }
    scheduler_.setPortOpen(true);
    scheduler_.start();
    // A command that does not cycle must have queued at least one step by now, since front() of an
    // empty deque is undefined.
    if (!cycles()) {
        // Before the first tick: the request goes out ahead of any poll.
        scheduler_.placeRequest(steps_.front().request);
    }
}

void Runner::next() {
    // Destroys the step together with its handlers, so next() may be called only after a handler
    // has returned, as showReply() and reportFailure() do. A handler calling it would destroy
    // itself while running.
    steps_.pop_front();
    if (!steps_.empty()) {
        scheduler_.placeRequest(steps_.front().request);
        return;
    }
    switch (in_.command) {
    case Command::Read:
        printLine(in_.json ? u'{' + readJson_.join(QStringLiteral(", ")) + u'}'
                           : readLines_.join(u'\n'));
        break;
    case Command::Write:
        if (!readLines_.isEmpty()) {
            printLine(readLines_.join(u'\n'));
        }
        break;
    case Command::Status:
        // status_ is filled by now: had its step failed, the run would have ended before this.
        printLine(in_.json ? statusJson(status_, scan_) : statusWords(status_, scan_));
        break;
    default:
        break;
    }
    finish(kDone);
}

void Runner::finish(int status) {
    // The first ending wins: a later failure cannot replace the status or stop the loop again.
    if (finished_) {
        return;
    }
    finished_ = true;
    exit_ = status;
    // finished_ is already set, so any callback this brings finds the run over and adds no second
    // complaint.
    scheduler_.setPortOpen(false);
    QCoreApplication::exit(status);
}

void Runner::setLinkStatus(exchange::LinkStatus status) {
    if (bridge_) {
        // Polling goes on through a PLC away: the broker hears that the link fails.
        bridge_->setLinkStatus(status);
        return;
    }
    // Watch has no request of its own to fail, so the link status is what ends it. The one-shot
    // commands ignore it and end through reportFailure().
    if (in_.command == Command::Watch && status == exchange::LinkStatus::Failed && !finished_) {
        complain(
            QStringLiteral("no reply within %1 s on %2").arg(in_.timeoutSeconds).arg(in_.port));
        finish(kNoReply);
    }
}

void Runner::showPoll(const protocol::PollDisplay& display) {
    if (cycles()) {
        session_.poll(display, QDateTime::currentDateTime());
    }
}

void Runner::showReply(const exchange::Request& request, const QString& reply) {
    // The bridge places requests of its own and gets first look; a true answer means the reply was
    // for it.
    if (bridge_ && bridge_->heard(request)) {
        return;
    }
    // A reply that does not belong to the front step is dropped, so it cannot be decoded as that
    // step's value.
    if (finished_ || steps_.empty() || !(request.message == steps_.front().request.message)) {
        return;
    }
    if (steps_.front().answered(reply)) {
        next();
    }
}

void Runner::reportFailure(const exchange::Request& request, exchange::Failure failure,
                           int errorCode) {
    if (bridge_ && bridge_->failed(request, failure, errorCode)) {
        return;
    }
    if (finished_) {
        return;
    }
    // Covers refusals alone: a PLC that stays silent still fails the run. Steps queued with an
    // empty refusedIsFine test false here, so their refusal ends it.
    if (failure == exchange::Failure::Refused && !steps_.empty() && steps_.front().refusedIsFine &&
        steps_.front().refusedIsFine(errorCode)) {
        next();
        return;
    }
    complain(wording::failureLine(request, failure, errorCode, in_.timeoutSeconds));
    finish(failure == exchange::Failure::Refused ? kRefused : kNoReply);
}

void Runner::showWatched(int frame, const std::optional<QList<quint16>>& words) {
    session_.frame(frame, words, QDateTime::currentDateTime());
}

void Runner::pollUnanswered(int step) {
    // Outside watch and bridge no session is kept, so a missed poll is not recorded.
    if (cycles()) {
        session_.unanswered(step, QDateTime::currentDateTime());
    }
}

void Runner::watchedRefused(int frame, int errorCode) {
    session_.refuseFrame(frame, errorCode);
}

} // namespace ctl
