#include "ctl/finder.h"

#include "ctl/json.h"
#include "ctl/runner.h"
#include "link/portdevice.h"
#include "protocol/frame.h"
#include "protocol/reply.h"
#include "protocol/status.h"
#include "wording/shellwords.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ctl {

namespace {

// A character of 8O1: start, eight data bits, parity, stop.
constexpr int kBitsPerCharacter = 11;
constexpr int kStatusReplyLength = 25;

void complain(const QString& line) {
    std::fprintf(stderr, "fp0ctl: %s\n", qUtf8Printable(line));
}

} // namespace

QList<int> findRates() {
    return {9600, 19200, 115200, 38400, 57600, 4800, 2400};
}

namespace {
int wireMs(int baud, int frameCharacters, int replyCharacters) {
    const double wire = (frameCharacters + replyCharacters) * kBitsPerCharacter * 1000.0 / baud;
    return static_cast<int>(std::ceil(wire));
}
} // namespace

int tryWaitMs(int baud, int frameCharacters, int replyCharacters, int marginMs) {
    return wireMs(baud, frameCharacters, replyCharacters) + marginMs;
}

int stationMarginMs(int lateMs) {
    return std::clamp(3 * lateMs + 20, kTryMarginMs, kSecondPassMarginMs);
}

Finder::Finder(const Invocation& invocation)
    : in_(invocation), line_(std::make_unique<linklayer::PortDevice>()) {}

std::optional<QByteArray> Finder::exchange(const QString& text, int replyCharacters, int marginMs,
                                           const std::function<bool(QByteArrayView)>& whole) {
    const QByteArray wire = protocol::toWire(protocol::frame(text));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool found = false;
    const auto look = [&] {
        if (whole(line_.received())) {
            found = true;
            loop.quit();
        } else {
            line_.awaitCharacters(line_.bufferedCharacters() + 1, replyCharacters);
        }
    };
    const QMetaObject::Connection arrived =
        QObject::connect(&line_, &linklayer::Line::charactersArrived, &loop, look);
    const QMetaObject::Connection lost =
        QObject::connect(&line_, &linklayer::Line::lost, &loop, &QEventLoop::quit);
    line_.discardBuffers();
    line_.takeReceived();
    line_.awaitCharacters(protocol::kBareReplyLength, replyCharacters);
    QElapsedTimer since;
    since.start();
    line_.send(wire);
    timer.start(tryWaitMs(baud_, int(wire.size()), replyCharacters, marginMs));
    loop.exec();
    lateMs_ = std::max(0, int(since.elapsed()) - wireMs(baud_, int(wire.size()), replyCharacters));
    QObject::disconnect(arrived);
    QObject::disconnect(lost);
    if (!found) {
        return std::nullopt;
    }
    return line_.takeReceived();
}

std::optional<Found> Finder::tryStation(int station, int marginMs) {
    const protocol::Message rt = protocol::readStatus(station);
    std::optional<protocol::Reply> reply;
    const auto got = exchange(rt.text, rt.replyLength, marginMs, [&](QByteArrayView bytes) {
        reply = protocol::scanReply(bytes, rt).reply;
        return reply.has_value();
    });
    if (!got || !reply || reply->errorCode) {
        return std::nullopt;
    }
    const auto status = protocol::decodeStatus(reply->text);
    if (!status) {
        return std::nullopt;
    }
    return Found{station, baud_, status->modelCode};
}

int Finder::run() {
    const QString path = resolvePort(in_.port);
    if (path.isEmpty()) {
        complain(QStringLiteral("cannot open %1: no such port on this computer").arg(in_.port));
        return kNoReply;
    }
    for (const int pass : {1, 2}) {
        for (const int baud : findRates()) {
            baud_ = baud;
            linklayer::LineSettings settings;
            settings.baudRate = baud;
            if (!line_.open(path, settings)) {
                if (line_.opening()) {
                    QEventLoop wait;
                    QObject::connect(&line_, &linklayer::Line::opened, &wait, &QEventLoop::quit);
                    QObject::connect(&line_, &linklayer::Line::openFailed, &wait,
                                     &QEventLoop::quit);
                    wait.exec();
                }
                if (!line_.isOpen()) {
                    complain(wording::portFailureLine(path, line_.errorKind(), line_.errorText(),
                                                      line_.holder()));
                    return kNoReply;
                }
            }
            std::optional<protocol::AnyStationReply> any;
            const auto got =
                exchange(protocol::readStatusOfAnyText(), kStatusReplyLength,
                         pass == 1 ? kTryMarginMs : kSecondPassMarginMs, [&](QByteArrayView bytes) {
                             any = protocol::statusReplyIn(bytes);
                             return any.has_value();
                         });
            if (!got) {
                continue;
            }
            const int margin = stationMarginMs(lateMs_);
            // The station it names, if it names one, is tried first; then each in turn.
            QList<int> stations;
            const auto [first, last] =
                in_.stations.value_or(std::pair{protocol::kFirstStation, protocol::kLastStation});
            if (any->station && !in_.stations) {
                stations << *any->station;
            }
            for (int s = first; s <= last; ++s) {
                if (!stations.contains(s)) {
                    stations << s;
                }
            }
            QList<Found> found;
            for (const int s : std::as_const(stations)) {
                if (const auto f = tryStation(s, margin)) {
                    found << *f;
                    if (!in_.stations) {
                        break;
                    }
                }
            }
            line_.close();
            if (found.isEmpty()) {
                complain(QStringLiteral("a PLC answers station EE at %1 baud on %2, but none of "
                                        "stations %3-%4")
                             .arg(baud)
                             .arg(in_.port)
                             .arg(first)
                             .arg(last));
                return kNoReply;
            }
            QStringList lines;
            for (const Found& f : std::as_const(found)) {
                lines << (in_.json ? foundJson(f) : foundWords(f));
            }
            const QString out = in_.json && in_.stations ? jsonArray(lines) : lines.join(u'\n');
            std::fprintf(stdout, "%s\n", qUtf8Printable(out));
            return kDone;
        }
    }
    line_.close();
    complain(
        QStringLiteral("no PLC answers on %1 at any rate (2400 to 115200 baud)").arg(in_.port));
    return kNoReply;
}

} // namespace ctl
