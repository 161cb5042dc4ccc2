#pragma once
// The traffic log: every frame sent, every run of characters received and the port's events, as
// lines of the logging category "fp0panel.traffic". Off unless enabled (fp0panel --log, or
// QT_LOGGING_RULES="fp0panel.traffic=true"); while it is off, a log call costs one flag test and
// its arguments are not evaluated.
//
// A line reads "<direction> <port> <text>": "tx" and "rx" for characters, the port being the
// device path the line opened, the text escaped by escapeTraffic(); "ev" for an event of the
// port, its text in words.
//
// A babbling line (a wrong baud rate, a loose wire, a talkative device on the port) would fill the
// disk at its own rate, so received characters are logged whole only within a budget:
// characters in the shape of a reply ('%', printable characters, CR) within
// kReplyBytesPerSecond, the others within kNoiseBytesPerSecond. Beyond it, a second's runs are
// summed up in one "ev <port> noise: ..." line (how many bytes, how many runs, the first bytes),
// and the reply-shaped parts within their budget still get "rx" lines of their own.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLoggingCategory>
#include <QString>

namespace linklayer {

Q_DECLARE_LOGGING_CATEGORY(trafficLog)

// The bytes as one line of printable ASCII: CR as \r, LF as \n, a backslash as \\ and any other
// byte outside printable ASCII as \xHH.
QByteArray escapeTraffic(QByteArrayView bytes);

// Logs a run of characters received on `path`: "rx" lines, or the summary once over budget.
// A summary still open is written when its second is over, also if nothing more comes.
void logReceived(const QString& path, QByteArrayView run);
// Writes the summaries still open at once: for the end of the program.
void endReceivedLog();

// The budget itself, on a clock given by the caller: the lines (without the time stamp) that the
// runs of one port are logged as.
class ReceivedTrafficLimiter {
public:
    // Far more than any line carries in replies: 96 exchanges a second on an unpaced pty bring
    // under 3000; 9600 baud carries 873 characters a second in all.
    static constexpr qsizetype kReplyBytesPerSecond = 8192;
    static constexpr qsizetype kNoiseBytesPerSecond = 256;
    // How many of the first bytes a summary shows.
    static constexpr qsizetype kSummaryBytes = 16;

    explicit ReceivedTrafficLimiter(QString path) : path_(std::move(path)) {}

    // The lines for a run received at `nowMs` (a monotonic clock, milliseconds): a summary whose
    // second is over comes first.
    QList<QByteArray> take(QByteArrayView run, qint64 nowMs);
    // The summary line, if one is open and its second is over at `nowMs` (or `now` is true).
    QList<QByteArray> expire(qint64 nowMs, bool now = false);
    // When the open summary's second is over; -1 if none is open.
    qint64 summaryDueMs() const { return summarised_ > 0 ? windowStartMs_ + 1000 : -1; }

private:
    struct Segment {
        bool replyShaped;
        QByteArrayView bytes;
    };
    QList<Segment> split(QByteArrayView run);
    void startWindowIfOver(qint64 nowMs, QList<QByteArray>& lines);
    QByteArray rxLine(QByteArrayView bytes) const;
    void summarise(QByteArrayView bytes);

    QString path_;
    // Where the shape of a reply stands across runs: inside one since its '%', and how long.
    bool inReply_ = false;
    qsizetype replyLength_ = 0;
    // This second's window.
    qint64 windowStartMs_ = -1;
    qsizetype replyBytes_ = 0;
    qsizetype noiseBytes_ = 0;
    // What the open summary holds.
    qsizetype summarised_ = 0;
    int summarisedRuns_ = 0;
    QByteArray summaryFirst_;
};

} // namespace linklayer
