/*
 * Runs a panel window against simulated PLCs and counts where its display or its command traffic
 * disagrees with what the simulators were told to hold or received. The window subclass hands
 * polls, replies, failures and status changes to the rig, which reads the widgets back and
 * compares them with the image last set by hold(). Commands are kept as entries: place() adds one,
 * a scheduler tick marks it sent, and a reply, refusal, timeout or lost port settles it.
 * verifyCommands() then compares the entries with the frames that collect() took from each
 * simulator.
 */
#include "faults/faultrig.h"

#include "link/qserialdevice.h"
#include "protocol/frame.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <sys/resource.h>

namespace faults {

namespace {

// Caps the texts kept in notes, which both kinds of fault share; the counters go on past it.
constexpr int kNoteLimit = 20;

// 0x12AB gives "AB12"; padding to two digits keeps 1 as "0100".
QString wireHex(quint16 v) {
    // Low byte first, each byte with its high digit first.
    return QStringLiteral("%1%2")
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(v >> 8, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Highest bit first, the reverse of expectedLamps(): 5 in 4 bits gives "0101".
QString bitText(quint16 v, int bits) {
    QString text;
    for (int i = bits - 1; i >= 0; --i) {
        text += (v >> i) & 1 ? u'1' : u'0';
    }
    return text;
}

// Lamp 0 comes first. A colour that is neither on nor off becomes '?', which expectedLamps()
// cannot produce, so such a lamp makes the comparison fail.
QString lampText(panel::ui::Lamp* const* lamps, int n) {
    QString text;
    for (int i = 0; i < n; ++i) {
        text += lamps[i]->color() == panel::PanelWindow::kLampOn    ? u'1'
                : lamps[i]->color() == panel::PanelWindow::kLampOff ? u'0'
                                                                    : u'?';
    }
    return text;
}

// Lowest bit first, in the lamp order of lampText(): 5 in 4 bits gives "1010".
QString expectedLamps(quint16 v, int n) {
    QString text;
    for (int i = 0; i < n; ++i) {
        text += (v >> i) & 1 ? u'1' : u'0';
    }
    return text;
}

// Built once, on the first call, in the order of protocol::polls(). frameName() uses a frame's
// position here to pick its letter, so the order matters.
const QList<QByteArray>& pollFrames() {
    static const QList<QByteArray> frames = [] {
        QList<QByteArray> out;
        for (const auto& poll : protocol::polls()) {
            out << protocol::toWire(protocol::frame(poll.text));
        }
        return out;
    }();
    return frames;
}

} // namespace

QStringList PlcImage::controlLines() const {
    QStringList lines;
    for (int i = 0; i < 5; ++i) {
        lines << QStringLiteral("set DT%1 %2").arg(i).arg(dt[static_cast<size_t>(i)]);
    }
    lines << QStringLiteral("set WR0 %1").arg(r);
    lines << QStringLiteral("set WX0 %1").arg(x);
    // Leaving RUN clears the outputs, so the mode goes first.
    lines << (run ? QStringLiteral("mode run") : QStringLiteral("mode prog"));
    // A stopped PLC is given 0 whatever y says; hold() records the same 0, so the image and the
    // simulator agree.
    lines << QStringLiteral("set WY0 %1").arg(run ? y : 0);
    for (size_t i = 0; i < 2; ++i) {
        lines << QStringLiteral("set DT%1 %2").arg(kReadRegisters[i]).arg(reads[i]);
        lines << QStringLiteral("set R%1 %2").arg(kQueryContacts[i]).arg(queries[i] ? 1 : 0);
    }
    return lines;
}

// Only the reference to the rig is kept, so the rig has to outlive the window.
WatchedWindow::WatchedWindow(FaultRig& rig, PortMap map, panel::MessageSeam& messages)
    : panel::PanelWindow(std::make_unique<linklayer::QSerialDevice>(), std::move(map), messages),
      rig_(rig) {}

// The base class fills the widgets first, because checkDisplay() reads them back.
void WatchedWindow::showPoll(const protocol::PollDisplay& display) {
    panel::PanelWindow::showPoll(display);
    rig_.checkDisplay(static_cast<int>(display.poll));
}

void WatchedWindow::setLinkStatus(exchange::LinkStatus status) {
    rig_.statusChanged(status); // before the scheduler ends the wait, so it still knows the frame
    panel::PanelWindow::setLinkStatus(status);
}

void WatchedWindow::showReply(const exchange::Request& request, const QString& reply) {
    panel::PanelWindow::showReply(request, reply);
    rig_.operatorReply(request); // checks what the window now shows
}

void WatchedWindow::reportFailure(const exchange::Request& request, exchange::Failure failure,
                                  int errorCode) {
    panel::PanelWindow::reportFailure(request, failure, errorCode);
    // A timeout, a lost port and a request dropped unsent are seen where they happen (the status,
    // the line's loss, the slot); a refusal is the PLC's answer.
    if (failure == exchange::Failure::Refused) {
        rig_.operatorRefused(request);
    } else if (failure == exchange::Failure::Unconfirmed) {
        rig_.operatorUnconfirmed(request);
    }
}

// The per-simulator vectors get their full size before the window exists, since the checks index
// them by simulator without testing the size.
FaultRig::FaultRig(int simulators, const QStringList& simArgs) {
    clock_.start();
    for (int i = 0; i < simulators; ++i) {
        sims_.push_back(std::make_unique<sim::SimProcess>(simArgs));
    }
    images_.resize(sims_.size());
    previous_.resize(sims_.size());
    imageSet_.resize(sims_.size(), false);
    rx_.resize(sims_.size());
    names_.resize(sims_.size());
    marks_.resize(sims_.size(), 0);
    window_ = std::make_unique<WatchedWindow>(
        *this,
        [this](int n) {
            // Ports count from 1 and simulators from 0, so port 1 opens simulator 0. A port beyond
            // the last simulator gets an empty path.
            return n >= 1 && n <= int(sims_.size()) ? sim(n - 1).linkPath() : QString();
        },
        messages);
    connect(&window_->scheduler, &exchange::Scheduler::ticked, this, &FaultRig::afterTick);
    // After the scheduler's own handler, which was connected first.
    connect(&window_->line, &linklayer::Line::lost, this, &FaultRig::portLost);
}

// The window goes first: it holds a reference to the rig, and its port map reads sims_.
FaultRig::~FaultRig() {
    window_.reset();
    sims_.clear();
}

// Stops at the first simulator that is not running; why is written only then and must not be null.
bool FaultRig::ready(QString* why) const {
    for (const auto& s : sims_) {
        if (!s->isRunning()) {
            *why = s->errorString();
            return false;
        }
    }
    return true;
}

// An empty result means refusal. To keep that unambiguous, a bare "ok" is returned as "ok", while
// "ok 12" gives "12".
QString FaultRig::must(int i, const QString& line) {
    const QString reply = sim(i).command(line);
    if (!reply.startsWith(u"ok")) {
        qWarning("fp0sim refused '%s': %s", qPrintable(line), qPrintable(reply));
        return {};
    }
    return reply.size() > 3 ? reply.mid(3) : QStringLiteral("ok");
}

// Sends the lines in order and gives up at the first refusal. The image is recorded only once the
// simulator has accepted all of them, and from then on the displays are judged by it.
bool FaultRig::hold(int i, const PlcImage& image) {
    for (const QString& line : image.controlLines()) {
        if (must(i, line).isEmpty()) {
            return false;
        }
    }
    PlcImage held = image;
    if (!held.run) {
        held.y = 0;
    }
    // The outgoing image is kept so that a reply made from it can be recognised as stale. Before
    // the first hold() there is none, and keeping the default one would excuse displays of values
    // never held.
    if (imageSet_[static_cast<size_t>(i)]) {
        previous_[static_cast<size_t>(i)] = images_[static_cast<size_t>(i)];
    }
    imageSet_[static_cast<size_t>(i)] = true;
    images_[static_cast<size_t>(i)] = held;
    return true;
}

// Tests done() before the deadline, so a condition that already holds succeeds even with a timeout
// of 0. It is tested between rounds of event processing, not inside handlers, so a state that
// comes and goes within one round can be passed over.
bool FaultRig::runUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake; // so that the wait below never outlasts the deadline
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Spins a nested event loop, so the window keeps polling and the rig's checks keep running during
// the wait.
void FaultRig::runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool FaultRig::idle() const {
    return window_->scheduler.outstanding().what == exchange::Scheduler::Outstanding::None &&
           window_->scheduler.ticking();
}

// Stops with the port open, the line free, no command in the slot and the scheduler at the given
// step. On success the event loop is no longer being run here, so the caller can act before the
// next tick.
bool FaultRig::pauseBeforePoll(int step, int timeoutMs) {
    const auto& scheduler = window_->scheduler;
    return runUntil(
        [&] {
            return idle() && scheduler.portOpen() && !scheduler.requestPending() &&
                   scheduler.pollStep() == step;
        },
        timeoutMs);
}

// Adds the frames logged since markLog() to the simulator's own count: 3 logged and a count of 2
// satisfy a request for 5. The logged part grows only through collect() with keepLogs set.
bool FaultRig::runUntilReceived(int i, int frames, int timeoutMs) {
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    int received = 0;
    const auto logged = [&] { return int(names_[size_t(i)].size() - marks_[size_t(i)]); };
    return runUntil(
        [&] {
            // The simulator is asked at most once every 10 ms, as the condition is tested far more
            // often than that. A reply without a number leaves the last count in place.
            if (sinceAsked.elapsed() >= 10) {
                sinceAsked.restart();
                const QString reply = sim(i).command(QStringLiteral("count"));
                if (reply.startsWith(u"ok ")) {
                    received = reply.mid(3).toInt();
                }
            }
            return logged() + received >= frames;
        },
        timeoutMs);
}

// User plus system time of this process, child processes excluded, over the wall time actually
// spent: 50 ms of CPU in 1000 ms gives 5. Several busy threads can take it above 100.
double FaultRig::cpuPercentOver(int ms) {
    auto cpuUs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec +
               u.ru_stime.tv_usec;
    };
    QElapsedTimer wall;
    const qint64 before = cpuUs();
    wall.start();
    runFor(ms);
    const qint64 used = cpuUs() - before;
    // Both sides are in microseconds; the minimum of 1 prevents a division by zero for a very
    // short run.
    return 100.0 * double(used) / double(qMax<qint64>(1, wall.nsecsElapsed() / 1000));
}

// Fills in the widgets and calls the window's own handlers, as an operator's click would, then
// records the request the scheduler accepted. A command that brings up a message or leaves the
// slot empty is counted as a fault and gets no entry.
void FaultRig::place(Command command) {
    const auto& scheduler = window_->scheduler;
    auto& ui = window_->ui;
    // Settle older entries while the slot can still be seen empty; once the new request is
    // pending, reconcile() returns at once.
    reconcile();
    const qsizetype boxes = messages.shown.size();
    int target = 0;
    switch (command) {
    case Command::Write:
        ui.decimalOption->setChecked(true);
        ui.bits16Option->setChecked(true);
        ui.registerAddress->setText(QString::number(kWriteRegister));
        ui.registerValue->setText(QString::number(nextWriteValue_));
        // Runs from 1 to 30000 and wraps: 30000 % 30000 + 1 is 1.
        nextWriteValue_ = nextWriteValue_ % 30000 + 1; // every write of a run is told apart
        window_->writeRegister();
        break;
    case Command::Read:
        // Alternates between the two registers; the index goes into the entry so that
        // operatorReply() knows which held value to expect.
        target = reads_++ % 2;
        ui.registerAddress->setText(QString::number(kReadRegisters[size_t(target)]));
        window_->readRegister();
        break;
    case Command::Set:
    case Command::Reset:
        ui.contactROption->setChecked(true);
        ui.contactAddress->setText(kSetContact);
        command == Command::Set ? window_->setContact() : window_->resetContact();
        break;
    case Command::Query:
        ui.contactROption->setChecked(true);
        target = queries_++ % 2;
        ui.contactAddress->setText(kQueryContacts[size_t(target)]);
        window_->queryContact();
        break;
    case Command::Run:
        window_->switchToRun();
        break;
    }
    if (messages.shown.size() != boxes || !scheduler.requestPending()) {
        commandFault(QStringLiteral("a command was refused: ") + messages.shown.value(boxes));
        return;
    }
    const exchange::Request& placed = scheduler.lastPlacedRequest();
    // Kind and text are taken from the scheduler's request, not from the widgets, because later
    // frames and replies are matched against them.
    entries_.push_back({command, placed.kind, placed.message.text, target});
    // Remembers how many waits had ended unanswered so far; settleUnsent() excuses a drop only if
    // the count has risen since.
    entries_.back().placedAt = unanswered_;
    ++commandsPlaced;
}

// Moves the simulator's trace into the rig and clears it, so that the next call does not add the
// same frames again.
void FaultRig::collect(int i) {
    const QList<sim::TraceRecord> trace = sim(i).trace();
    sim(i).command(QStringLiteral("trace clear"));
    for (const sim::TraceRecord& e : trace) {
        if (!e.rx) {
            continue;
        }
        // Polls stay out of rx_, which verifyCommands() compares with commands alone; the name log
        // takes both.
        if (!pollFrames().contains(e.text)) {
            rx_[size_t(i)] << e.text;
        }
        if (keepLogs) {
            names_[size_t(i)] << frameName(e.text);
        }
    }
}

// The mark is a position in the collected log. Frames still in the simulator's trace count as
// later than the mark unless collect() has run first.
void FaultRig::markLog(int i) {
    marks_[size_t(i)] = names_[size_t(i)].size();
}

QStringList FaultRig::receivedSinceMark(int i) {
    collect(i);
    return names_[size_t(i)].mid(marks_[size_t(i)]);
}

// One letter for each frame, "?" for an unknown one. The exact match with a poll comes first, so a
// poll that shares a command's prefix still gets its own letter.
QString FaultRig::frameName(const QByteArray& frame) {
    // One letter for each poll, in the order of protocol::polls(); a change there has to be made
    // here too.
    static const char* const polls = "DRXYT";
    const qsizetype poll = pollFrames().indexOf(frame);
    if (poll >= 0) {
        return QString(QLatin1Char(polls[poll]));
    }
    // The last three bytes come off so that the test for a final '1' below sees the body. The
    // minimum keeps a shorter frame from being cut by more than its length.
    const QByteArray body = frame.chopped(qMin<qsizetype>(3, frame.size()));
    if (body.startsWith("%01#WD")) {
        return QStringLiteral("W");
    }
    if (body.startsWith("%01#RD")) {
        return QStringLiteral("G");
    }
    if (body.startsWith("%01#WCS")) {
        return body.endsWith('1') ? QStringLiteral("S") : QStringLiteral("C");
    }
    if (body.startsWith("%01#RCP1")) {
        return QStringLiteral("Q");
    }
    if (body.startsWith("%01#RM")) {
        return QStringLiteral("M");
    }
    return QStringLiteral("?");
}

// Compares content and order for each simulator. Call collect() for each one first, and do so
// while no command is waiting for its reply: a Sent entry is left out of the expected list
// although its frame may already be in rx_.
void FaultRig::verifyCommands() {
    reconcile();
    for (int i = 0; i < int(sims_.size()); ++i) {
        QList<QByteArray> expected;
        for (const Entry& e : entries_) {
            if (e.port == i && e.state != Entry::Sent) {
                expected << protocol::toWire(protocol::frame(e.text));
            }
        }
        QList<QByteArray>& wire = rx_[size_t(i)];
        if (wire != expected) {
            QStringList on, placed;
            for (const auto& f : wire) {
                on << QString::fromLatin1(f.chopped(1));
            }
            for (const auto& f : expected) {
                placed << QString::fromLatin1(f.chopped(1));
            }
            commandFault(QStringLiteral("Com%1: on the wire [%2], sent by the window [%3]")
                             .arg(i + 1)
                             .arg(on.join(u' '), placed.join(u' ')));
        }
        wire.clear();
    }
    // Settled entries go, as the frames they were compared with have been cleared; keeping them
    // would make the next call expect them again.
    std::vector<Entry> kept;
    for (Entry& e : entries_) {
        if (e.state == Entry::Placed || e.state == Entry::Sent) {
            kept.push_back(std::move(e)); // still to be sent, or its wait is not over
        }
    }
    entries_ = std::move(kept);
}

// Counts the changes into a status, not its reports, since statusChanged() stores a repeated
// status once.
int FaultRig::shown(exchange::LinkStatus status) const {
    int n = 0;
    for (const Status& s : statuses) {
        n += s.status == status;
    }
    return n;
}

// The position in the port list is the simulator's index; -1 stands for no selection or a port
// without a simulator.
int FaultRig::currentSim() const {
    const int index = window_->ui.portList->currentIndex();
    return index >= 0 && index < int(sims_.size()) ? index : -1;
}

// Writes what the widgets show and what the image calls for as two texts in the same layout, so
// one comparison covers the whole step and a mismatch can quote both. why is set only on a
// mismatch.
bool FaultRig::matches(int step, const PlcImage& image, QString* why) const {
    const auto& ui = window_->ui;
    QString shownText, expected;
    switch (step) {
    // Each register is checked twice, as a decimal in its box and as hex in the reply data: a
    // value of 1 must appear as "1" and as "0100".
    case 0:
        for (int i = 0; i < 5; ++i) {
            shownText += ui.registerBoxes[i]->text() + u' ';
            expected += QString::number(image.dt[size_t(i)]) + u' ';
        }
        for (int i = 0; i < 5; ++i) {
            expected += wireHex(quint16(image.dt[size_t(i)]));
        }
        shownText += ui.replyDataBox->text();
        break;
    // Lamps and reply data both run from the lowest bit: 5 gives "10100000" in each.
    case 1:
        shownText = lampText(ui.relayLamps, 8) + u' ' + ui.replyDataBox->text();
        expected = expectedLamps(image.r, 8) + u' ' + expectedLamps(image.r, 8);
        break;
    // Here the lamps start at the lowest bit but the reply data at the highest: with only bit 0
    // set, the first lamp is lit and the data ends in 1.
    case 2:
    case 3:
        shownText = lampText(step == 2 ? ui.inputLamps : ui.outputLamps, 16) + u' ' +
                    ui.replyDataBox->text();
        expected = expectedLamps(step == 2 ? image.x : image.y, 16) + u' ' +
                   bitText(step == 2 ? image.x : image.y, 16);
        break;
    // Both lamps are compared, so two lit or two dark lamps fail as well as the wrong one.
    default:
        shownText = QStringLiteral("run %1 prog %2")
                        .arg(ui.modeLamps[0]->color() == panel::PanelWindow::kModeLit)
                        .arg(ui.modeLamps[1]->color() == panel::PanelWindow::kModeLit);
        expected = QStringLiteral("run %1 prog %2").arg(image.run).arg(!image.run);
        break;
    }
    if (shownText == expected) {
        return true;
    }
    *why = QStringLiteral("shows [%1], the simulator held [%2]").arg(shownText, expected);
    return false;
}

// Judges the poll by the current image, then by the one before it. A match with the older image is
// only stale, as the reply may have been made before hold() changed the values; a match with
// neither is a misattribution.
void FaultRig::checkDisplay(int step) {
    ++exchanges;
    ++displays[size_t(qBound(0, step, 4))];
    const int i = currentSim();
    if (i < 0) {
        misattribution(QStringLiteral("a poll reply from a port with no simulator"));
        return;
    }
    QString why;
    if (matches(step, images_[size_t(i)], &why)) {
        return;
    }
    QString ignored;
    if (previous_[size_t(i)] && matches(step, *previous_[size_t(i)], &ignored)) {
        ++stale;
        return;
    }
    misattribution(QStringLiteral("poll step %1 on Com%2 %3").arg(step).arg(i + 1).arg(why));
}

// A failed status means that a wait ended unanswered. The count in unanswered_ rises for polls
// too, because any such end can explain a command dropped unsent, but an entry is settled only if
// a request was on the line.
void FaultRig::statusChanged(exchange::LinkStatus status) {
    if (status == exchange::LinkStatus::Failed) {
        ++timeouts;
        ++unanswered_;
        if (window_->scheduler.outstanding().what == exchange::Scheduler::Outstanding::Request) {
            if (Entry* e = sentEntry()) {
                e->state = Entry::TimedOut;
                ++commandsTimedOut;
            } else {
                commandFault(QStringLiteral("a request timed out that no command had sent"));
            }
        }
    }
    if (statuses.isEmpty() || statuses.back().status != status) {
        statuses.append({clock_.elapsed(), status});
    }
}

// Links the frame on the line to an entry. With A and B placed and B's frame going out, A is
// settled as unsent and B becomes Sent.
void FaultRig::afterTick() {
    reconcile();
    const auto& scheduler = window_->scheduler;
    const auto& sent = scheduler.outstanding();
    // A poll while a command waits is the window holding it back until the line is in step.
    if (!scheduler.portOpen() || sent.what != exchange::Scheduler::Outstanding::Request) {
        return;
    }
    // Commands go out in the order placed; one before it that did not has been dropped unsent
    // (its report comes once the tick is done), which a wait ended unanswered must explain.
    Entry* waiting = nullptr;
    for (Entry& e : entries_) {
        if (e.state == Entry::Placed && sent.frame == protocol::frame(e.text)) {
            waiting = &e;
            break;
        }
    }
    for (Entry& e : entries_) {
        if (&e == waiting) {
            break;
        }
        if (waiting && e.state == Entry::Placed) {
            settleUnsent(e, QStringLiteral("%1 was passed over"));
        }
    }
    // No entry has this frame, so the oldest one still placed is taken for it; the mismatch is
    // reported below.
    if (!waiting) {
        for (Entry& e : entries_) {
            if (e.state == Entry::Placed) {
                waiting = &e;
                break;
            }
        }
    }
    if (!waiting) {
        commandFault(QStringLiteral("%1 went out, which nobody placed").arg(sent.frame));
        return;
    }
    if (sent.frame != protocol::frame(waiting->text)) {
        commandFault(QStringLiteral("%1 went out for %2").arg(sent.frame, waiting->text));
    }
    // Marked even after a mismatch, so that the coming reply or timeout finds an entry to settle.
    waiting->state = Entry::Sent;
    // The port is fixed at sending, as the selection may change before verifyCommands() files the
    // frame under its simulator.
    waiting->port = currentSim();
}

// With placedAt at 3, a count of 4 means a wait has ended unanswered since and the drop is
// allowed; a count still at 3 makes it a fault. The text in fault needs a %1 for the command.
void FaultRig::settleUnsent(Entry& e, const QString& fault) {
    if (unanswered_ > e.placedAt) {
        e.state = Entry::Dropped;
        ++commandsDroppedUnsent;
    } else {
        e.state = Entry::Replaced; // counted once
        commandFault(fault.arg(e.text));
    }
}

void FaultRig::reconcile() {
    if (window_->scheduler.requestPending()) {
        return;
    }
    // Out of the slot without going out: allowed only where a wait has since ended unanswered,
    // which the window shows.
    for (Entry& e : entries_) {
        if (e.state == Entry::Placed) {
            settleUnsent(e, QStringLiteral("%1 left the slot unsent"));
        }
    }
}

// The reply belongs to the entry marked Sent, and its kind and text must agree with the request
// the window names. Unlike checkDisplay(), this accepts no earlier image, so avoid changing reads
// or queries with hold() while such a command is on the line.
void FaultRig::operatorReply(const exchange::Request& request) {
    reconcile();
    ++exchanges;
    ++operatorDecodes;
    const exchange::RequestKind kind = request.kind;
    Entry* e = sentEntry();
    if (!e) {
        misattribution(QStringLiteral("a reply to %1 while no placed command was on the line")
                           .arg(request.message.text));
    } else {
        if (e->kind != kind || e->text != request.message.text) {
            misattribution(QStringLiteral("%1 was on the line; its reply was shown as that to %2")
                               .arg(e->text, request.message.text));
        }
        e->state = Entry::Answered;
        ++commandsAnswered;
    }
    const int i = currentSim();
    // Without a simulator or an entry, a default image and target 0 stand in, so the comparisons
    // below still have values to work on.
    const PlcImage image = i >= 0 ? images_[size_t(i)] : PlcImage{};
    const size_t target = e ? size_t(e->target) : 0;
    if (kind == exchange::RequestKind::ReadRegister) {
        const QString want = QString::number(image.reads[target]);
        if (window_->ui.registerValue->text() != want) {
            misattribution(QStringLiteral("the read of DT%1 shows %2, the simulator held %3")
                               .arg(kReadRegisters[target])
                               .arg(window_->ui.registerValue->text(), want));
        }
    } else if (kind == exchange::RequestKind::QueryContact) {
        const QColor want =
            image.queries[target] ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff;
        if (window_->ui.contactLamp->color() != want) {
            misattribution(
                QStringLiteral("the query lamp does not show R%1").arg(kQueryContacts[target]));
        }
    }
}

// Settles the entry like a timeout but counts it apart from commandsTimedOut. verifyCommands()
// still expects the frame on the wire, since it was sent.
void FaultRig::operatorUnconfirmed(const exchange::Request& request) {
    reconcile();
    ++exchanges;
    ++commandsUnconfirmed;
    Entry* e = sentEntry();
    if (!e || e->text != request.message.text) {
        misattribution(QStringLiteral("%1 said unconfirmed while it was not on the line")
                           .arg(request.message.text));
        return;
    }
    e->state = Entry::TimedOut; // the PLC may or may not have acted, as after a timeout
}

// A refusal is an answer too, so it raises both commandsAnswered and commandsRefused.
void FaultRig::operatorRefused(const exchange::Request& request) {
    reconcile();
    ++exchanges;
    Entry* e = sentEntry();
    if (!e) {
        misattribution(QStringLiteral("a refusal of %1 while no placed command was on the line")
                           .arg(request.message.text));
        return;
    }
    if (e->kind != request.kind || e->text != request.message.text) {
        misattribution(QStringLiteral("%1 was on the line; its refusal was shown as that of %2")
                           .arg(e->text, request.message.text));
    }
    e->state = Entry::Answered;
    ++commandsAnswered;
    ++commandsRefused;
}

void FaultRig::portLost() {
    // The scheduler has dropped the request that was on the line, if any; the window shows why.
    ++unanswered_;
    if (Entry* e = sentEntry()) {
        e->state = Entry::PortLost;
        ++commandsPortLost;
    }
}

// Null when no command is on the line. The pointer goes into entries_, so it must not be kept
// across place() or verifyCommands(), which change that vector.
FaultRig::Entry* FaultRig::sentEntry() {
    for (Entry& e : entries_) {
        if (e.state == Entry::Sent) {
            return &e;
        }
    }
    return nullptr;
}

void FaultRig::misattribution(const QString& why) {
    ++misattributed;
    if (notes.size() < kNoteLimit) {
        notes << QStringLiteral("misattribution: ") + why;
    }
}

void FaultRig::commandFault(const QString& why) {
    ++commandFaults;
    if (notes.size() < kNoteLimit) {
        notes << QStringLiteral("command: ") + why;
    }
}

// Resident memory of this process from the Linux status file, or -1 if it cannot be read or has no
// such line. "VmRSS: 1234 kB" gives 1234.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

} // namespace faults
