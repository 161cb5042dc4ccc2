#include "link/traffic.h"

#include <QTimer>

#include <chrono>
#include <map>

namespace linklayer {

// Info and debug off until something enables them.
Q_LOGGING_CATEGORY(trafficLog, "fp0panel.traffic", QtWarningMsg)

namespace {
// A frame is at most 118 characters; anything longer without its CR is not one.
constexpr qsizetype kMaxReplyShape = 128;

bool isPrintable(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b <= 0x7E;
}
} // namespace

QByteArray escapeTraffic(QByteArrayView bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b > 0x7E) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Cuts the run into reply-shaped parts and the rest. A part is reply-shaped if it runs from '%'
// through printable characters to CR, or is still open at the end of the run (the rest of a reply
// may come in the next run); a '%' whose run turns out otherwise is noise with it, as far as it
// lies in this run.
QList<ReceivedTrafficLimiter::Segment> ReceivedTrafficLimiter::split(QByteArrayView run) {
    QList<Segment> segments;
    const auto add = [&segments, run](bool replyShaped, qsizetype from, qsizetype to) {
        if (to <= from) {
            return;
        }
        if (!replyShaped && !segments.isEmpty() && !segments.last().replyShaped) {
            Segment& last = segments.last();
            last.bytes = QByteArrayView(last.bytes.data(), last.bytes.size() + (to - from));
            return;
        }
        segments.append({replyShaped, run.sliced(from, to - from)});
    };
    qsizetype start = 0; // where the part being read began
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char c = run[i];
        if (inReply_) {
            if (c == '\r') {
                add(true, start, i + 1);
                start = i + 1;
                inReply_ = false;
                continue;
            }
            if (isPrintable(c) && replyLength_ < kMaxReplyShape) {
                ++replyLength_;
                continue;
            }
            inReply_ = false; // not a reply after all; this byte is read afresh below
        }
        if (c == '%') {
            add(false, start, i);
            start = i;
            inReply_ = true;
            replyLength_ = 1;
        }
    }
    add(inReply_, start, run.size());
    return segments;
}

void ReceivedTrafficLimiter::startWindowIfOver(qint64 nowMs, QList<QByteArray>& lines) {
    if (windowStartMs_ >= 0 && nowMs < windowStartMs_ + 1000) {
        return;
    }
    lines += expire(nowMs);
    windowStartMs_ = nowMs;
    replyBytes_ = 0;
    noiseBytes_ = 0;
}

QByteArray ReceivedTrafficLimiter::rxLine(QByteArrayView bytes) const {
    return "rx " + path_.toUtf8() + ' ' + escapeTraffic(bytes);
}

void ReceivedTrafficLimiter::summarise(QByteArrayView bytes) {
    summarised_ += bytes.size();
    if (summaryFirst_.size() < kSummaryBytes) {
        summaryFirst_ += bytes.first(std::min(bytes.size(), kSummaryBytes - summaryFirst_.size()));
    }
}

QList<QByteArray> ReceivedTrafficLimiter::take(QByteArrayView run, qint64 nowMs) {
    QList<QByteArray> lines;
    startWindowIfOver(nowMs, lines);
    const QList<Segment> segments = split(run);
    qsizetype reply = 0;
    qsizetype noise = 0;
    for (const Segment& s : segments) {
        (s.replyShaped ? reply : noise) += s.bytes.size();
    }
    if (summarised_ == 0 && replyBytes_ + reply <= kReplyBytesPerSecond &&
        noiseBytes_ + noise <= kNoiseBytesPerSecond) {
        replyBytes_ += reply;
        noiseBytes_ += noise;
        if (!run.isEmpty()) {
            lines.append(rxLine(run));
        }
        return lines;
    }
    // Over budget: until the second is over, the rest is summed up, but for reply-shaped parts
    // within their own budget.
    const qsizetype before = summarised_;
    for (const Segment& s : segments) {
        if (s.replyShaped && replyBytes_ + s.bytes.size() <= kReplyBytesPerSecond) {
            replyBytes_ += s.bytes.size();
            lines.append(rxLine(s.bytes));
        } else {
            summarise(s.bytes);
        }
    }
    if (summarised_ > before) {
        ++summarisedRuns_;
    }
    return lines;
}

QList<QByteArray> ReceivedTrafficLimiter::expire(qint64 nowMs, bool now) {
    if (summarised_ == 0 || (!now && nowMs < summaryDueMs())) {
        return {};
    }
    QByteArray line =
        "ev " + path_.toUtf8() + " noise: " + QByteArray::number(summarised_) + " bytes in " +
        QByteArray::number(summarisedRuns_) + (summarisedRuns_ == 1 ? " run" : " runs") +
        " within 1 s not logged whole (over " + QByteArray::number(kNoiseBytesPerSecond) +
        " a second), the first: " + escapeTraffic(summaryFirst_);
    summarised_ = 0;
    summarisedRuns_ = 0;
    summaryFirst_.clear();
    return {line};
}

namespace {

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct PortLimiter {
    ReceivedTrafficLimiter limiter;
    bool timerArmed = false;
};

// One a port, on the thread of the lines (the window's). Never destroyed: the last summaries are
// written at exit, after the static objects made later are gone.
std::map<QString, PortLimiter>& limiters() {
    static auto* all = new std::map<QString, PortLimiter>;
    return *all;
}

void writeLines(const QList<QByteArray>& lines) {
    for (const QByteArray& line : lines) {
        qCInfo(trafficLog, "%s", line.constData());
    }
}

void armSummaryTimer(const QString& path, PortLimiter& port) {
    const qint64 due = port.limiter.summaryDueMs();
    if (port.timerArmed || due < 0) {
        return;
    }
    port.timerArmed = true;
    QTimer::singleShot(std::chrono::milliseconds(std::max<qint64>(0, due - monotonicMs())), [path] {
        const auto it = limiters().find(path);
        if (it == limiters().end()) {
            return;
        }
        it->second.timerArmed = false;
        writeLines(it->second.limiter.expire(monotonicMs()));
        armSummaryTimer(path, it->second);
    });
}

} // namespace

void logReceived(const QString& path, QByteArrayView run) {
    if (!trafficLog().isInfoEnabled()) {
        return;
    }
    auto& port =
        limiters().try_emplace(path, PortLimiter{ReceivedTrafficLimiter(path)}).first->second;
    writeLines(port.limiter.take(run, monotonicMs()));
    armSummaryTimer(path, port);
}

void endReceivedLog() {
    for (auto& [path, port] : limiters()) {
        writeLines(port.limiter.expire(monotonicMs(), true));
    }
}

} // namespace linklayer
