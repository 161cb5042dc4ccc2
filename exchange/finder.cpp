/*
 * Searches a serial port for a PLC by trying baud rates, then station numbers at the first rate
 * that answers. start() leads to nextRate(), which opens the line and sends a status request;
 * send() arms a timer, and a whole reply, a timeout or a lost port ends the try in tryEnded().
 * That either moves to the next rate or builds the station list and walks it through
 * nextStation(). Silent rates get a second pass with a longer wait. finish() ends the search once,
 * with end_ and found_ set before finished() is emitted.
 */
#include "exchange/finder.h"

#include "protocol/frame.h"
#include "protocol/reply.h"
#include "protocol/status.h"

#include <algorithm>
#include <cmath>

namespace exchange {

namespace {

// A character of 8O1: start, eight data bits, parity, stop.
constexpr int kBitsPerCharacter = 11;
// Given to send() for the rate try, where no message with its own reply length is at hand.
constexpr int kStatusReplyLength = 25;

int wireMs(int baud, int frameCharacters, int replyCharacters) {
    // At 9600 baud, 9 characters out and 25 back are 34 * 11 * 1000 / 9600 = 38.96 ms, rounded up
    // to 39 so the wait is not shorter than the wire needs.
    const double wire = (frameCharacters + replyCharacters) * kBitsPerCharacter * 1000.0 / baud;
    return static_cast<int>(std::ceil(wire));
}

} // namespace

QList<int> findRates() {
    return {9600, 19200, 115200, 38400, 57600, 4800, 2400};
}

int tryWaitMs(int baud, int frameCharacters, int replyCharacters, int marginMs) {
    return wireMs(baud, frameCharacters, replyCharacters) + marginMs;
}

int stationMarginMs(int lateMs) {
    // A first reply 25 ms late asks for 3 * 25 + 20 = 95 ms, then held between the two margins.
    // The lower one must not exceed the upper, or std::clamp is undefined.
    return std::clamp(3 * lateMs + 20, kTryMarginMs, kSecondPassMarginMs);
}

Finder::Finder(std::unique_ptr<linklayer::LineDevice> device, QObject* parent)
    : QObject(parent), line_(std::move(device)) {
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] {
        // Whichever comes first, the reply, the timeout or the loss of the port, clears awaiting_,
        // so a try ends once.
        if (awaiting_) {
            awaiting_ = false;
            tryEnded(false);
        }
    });
    connect(&line_, &linklayer::Line::charactersArrived, this, &Finder::look);
    // A port gone in a try ends it unanswered; the next rate opens it again.
    connect(&line_, &linklayer::Line::lost, this, [this] {
        if (awaiting_) {
            awaiting_ = false;
            wait_.stop();
            QMetaObject::invokeMethod(
                this, [this] { tryEnded(false); }, Qt::QueuedConnection);
        }
    });
    connect(&line_, &linklayer::Line::opened, this, [this] {
        if (running_) {
            rateOpened();
        }
    });
    connect(&line_, &linklayer::Line::openFailed, this, [this] {
        if (running_) {
            finish(End::PortFailed);
        }
    });
}

Finder::~Finder() {
    line_.close();
}

void Finder::start(const QString& path, const QList<int>& rates, int first, int last,
                   bool allStations) {
    // A Finder serves one search: after finish() a further start does nothing.
    if (over_) {
        return;
    }
    path_ = path;
    rates_ = rates;
    first_ = first;
    last_ = last;
    allStations_ = allStations;
    found_.clear();
    running_ = true;
    pass_ = 1;
    // nextRate() increments before it reads, so -1 makes it begin with the first rate.
    rateIndex_ = -1;
    nextRate();
}

void Finder::cancel() {
    if (!over_) {
        finish(End::Cancelled);
    }
}

void Finder::finish(End end) {
    // Cleared first, so a tryEnded() still queued returns without starting another try.
    running_ = false;
    over_ = true;
    awaiting_ = false;
    wait_.stop();
    line_.close();
    end_ = end;
    emit finished();
}

void Finder::nextRate() {
    // With two rates the indexes run 0, 1, then 0, 1 again in the second pass, and the next step
    // ends with NoRate. An empty list ends at once, before it is indexed.
    if (++rateIndex_ >= rates_.size()) {
        if (pass_ == 2 || rates_.isEmpty()) {
            finish(End::NoRate);
            return;
        }
        pass_ = 2;
        rateIndex_ = 0;
    }
    baud_ = rates_[rateIndex_];
    linklayer::LineSettings settings;
    settings.baudRate = baud_;
    if (line_.open(path_, settings)) {
        rateOpened();
    } else if (!line_.opening()) {
        finish(End::PortFailed);
    }
}

void Finder::rateOpened() {
    phase_ = Phase::Rate;
    // A station named at an earlier rate must not carry over to this one.
    namedStation_.reset();
    emit trying(baud_, 0);
    send(protocol::readStatusOfAnyText(), kStatusReplyLength,
         pass_ == 1 ? kTryMarginMs : kSecondPassMarginMs, [this](QByteArrayView bytes) {
             const auto any = protocol::statusReplyIn(bytes);
             if (any) {
                 namedStation_ = any->station;
             }
             return any.has_value();
         });
}

void Finder::nextStation() {
    // Raising the margin makes this condition false, so the stations are repeated at most once.
    if (stationIndex_ >= stations_.size() && found_.isEmpty() &&
        stationMargin_ < kSecondPassMarginMs) {
        // A PLC answered at this rate, so one of them is its station: a try that a loaded machine
        // made late missed it. Once more, each with the long wait.
        stationMargin_ = kSecondPassMarginMs;
        stationIndex_ = 0;
    }
    if (stationIndex_ >= stations_.size()) {
        finish(found_.isEmpty() ? End::NoStation : End::Found);
        return;
    }
    // The index moves on here, so tryEnded() finds the station just tried at stationIndex_ - 1.
    const int station = stations_[stationIndex_++];
    emit trying(baud_, station);
    const protocol::Message rt = protocol::readStatus(station);
    // The station the PLC named is worth the long wait, which costs nothing when it answers.
    const bool named = namedStation_ && station == *namedStation_;
    send(rt.text, rt.replyLength, named ? kSecondPassMarginMs : stationMargin_,
         [rt](QByteArrayView bytes) { return protocol::scanReply(bytes, rt).reply.has_value(); });
}

void Finder::send(const QString& text, int replyCharacters, int marginMs,
                  std::function<bool(QByteArrayView)> whole) {
    const QByteArray wire = protocol::toWire(protocol::frame(text));
    whole_ = std::move(whole);
    frameCharacters_ = int(wire.size());
    replyCharacters_ = replyCharacters;
    answer_.clear();
    // Leftovers of the previous try are dropped before the request goes out, or a late reply could
    // pass for an answer to this one.
    line_.discardBuffers();
    line_.takeReceived();
    line_.awaitCharacters(protocol::kBareReplyLength, replyCharacters);
    awaiting_ = true;
    since_.start();
    line_.send(wire);
    wait_.start(tryWaitMs(baud_, frameCharacters_, replyCharacters, marginMs));
}

void Finder::look() {
    if (!awaiting_) {
        return;
    }
    if (!whole_(line_.received())) {
        // The reply is not whole yet: look again when at least one more character is in. The timer
        // keeps running and still bounds the try.
        line_.awaitCharacters(line_.bufferedCharacters() + 1, replyCharacters_);
        return;
    }
    awaiting_ = false;
    wait_.stop();
    answer_ = line_.takeReceived();
    // Not inside the line's own handler: the next try may reopen the port.
    QMetaObject::invokeMethod(
        this, [this] { tryEnded(true); }, Qt::QueuedConnection);
}

void Finder::tryEnded(bool answered) {
    if (!running_) {
        return;
    }
    // The time beyond what the wire needs: 64 ms elapsed against 39 gives 25. A reply shorter than
    // allowed for can come in early, hence the floor of 0.
    const int lateMs =
        std::max(0, int(since_.elapsed()) - wireMs(baud_, frameCharacters_, replyCharacters_));
    if (phase_ == Phase::Rate) {
        if (!answered) {
            nextRate();
            return;
        }
        stationMargin_ = stationMarginMs(lateMs);
        // The station it names, if it names one, is tried first; then each in turn.
        stations_.clear();
        // With stations 1 to 3 and 2 named, the order is 2, 1, 3. The named one is tried even
        // outside the range; a search for all stations keeps to the range.
        if (namedStation_ && !allStations_) {
            stations_ << *namedStation_;
        }
        for (int s = first_; s <= last_; ++s) {
            if (!stations_.contains(s)) {
                stations_ << s;
            }
        }
        stationIndex_ = 0;
        phase_ = Phase::Station;
        nextStation();
        return;
    }
    if (answered) {
        const int station = stations_[stationIndex_ - 1];
        const auto reply = protocol::scanReply(answer_, protocol::readStatus(station)).reply;
        // An error reply ends the try as answered but is not counted as a find, and the search
        // goes on to the next station.
        if (reply && !reply->errorCode) {
            if (const auto status = protocol::decodeStatus(reply->text)) {
                found_ << FoundPlc{station, baud_, status->modelCode};
                if (!allStations_) {
                    finish(End::Found);
                    return;
                }
            }
        }
    }
    nextStation();
}

} // namespace exchange
