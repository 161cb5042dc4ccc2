#pragma once
// Which rate and station a PLC on a port answers at, for fp0ctl's find and the window's search
// from the port box. RT to station EE at each rate, most common first, then RT to each station at
// the rate that answered. Each try waits the frame's and the reply's time on the wire and
// kTryMarginMs more. A PLC answers at its scan's end and a host may be loaded: when no rate
// answered in time, they are all tried once more with kSecondPassMarginMs; the stations wait by
// how late the rate's answer came, and are all tried once more with kSecondPassMarginMs when none
// answered. It runs from the event loop on a line of its own, and can be
// cancelled between any two events.

#include "link/line.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace exchange {

inline constexpr int kTryMarginMs = 60;
inline constexpr int kSecondPassMarginMs = 250;
// The rates in the order find tries them.
QList<int> findRates();
// How long one try of `frameCharacters` out and `replyCharacters` back waits at `baud`.
int tryWaitMs(int baud, int frameCharacters, int replyCharacters, int marginMs);
// The margin of the station tries, from how long past its wire time the rate's answer came.
int stationMarginMs(int lateMs);

struct FoundPlc {
    int station = 0;
    int baud = 0;
    int modelCode = 0;
};

class Finder : public QObject {
    Q_OBJECT
public:
    enum class End {
        Found,      // found() holds what answered
        NoRate,     // nothing answered station EE at any rate
        NoStation,  // a PLC answered EE at answeredBaud(), but no station of the range did
        PortFailed, // the port did not open: line() says why
        Cancelled,
    };

    explicit Finder(std::unique_ptr<linklayer::LineDevice> device, QObject* parent = nullptr);
    ~Finder() override;

    // Starts on `path` with `rates` in that order. The stations first..last: each in turn up to
    // the first that answers (the one the rate's reply names first), or all of them with
    // `allStations` (a multi-drop line).
    void start(const QString& path, const QList<int>& rates, int first, int last, bool allStations);
    // Ends the search now, the port closed; finished() follows with End::Cancelled. Before
    // start() it ends the search before it begins: start() then does nothing.
    void cancel();
    bool running() const { return running_; }
    // finished() has been emitted.
    bool over() const { return over_; }

    End end() const { return end_; }
    const QList<FoundPlc>& found() const { return found_; }
    int answeredBaud() const { return baud_; }
    // The line it used: errorKind(), errorText() and holder() of a failed open.
    const linklayer::Line& line() const { return line_; }

signals:
    // A try begins: RT at `baud` to `station`, 0 for EE.
    void trying(int baud, int station);
    // The search ended, the port closed; end() says how.
    void finished();

private:
    enum class Phase { Rate, Station };

    void nextRate();
    void rateOpened();
    void nextStation();
    // Sends `text` and awaits a reply that `whole` finds in what came, for up to the wire time
    // and `marginMs`; tryEnded follows from the event loop.
    void send(const QString& text, int replyCharacters, int marginMs,
              std::function<bool(QByteArrayView)> whole);
    void look();
    void tryEnded(bool answered);
    void finish(End end);

    linklayer::Line line_;
    QTimer wait_;
    QElapsedTimer since_;
    QString path_;
    QList<int> rates_;
    int first_ = 1;
    int last_ = 99;
    bool allStations_ = false;
    bool running_ = false;
    bool over_ = false;
    bool awaiting_ = false;
    Phase phase_ = Phase::Rate;
    int pass_ = 1;
    qsizetype rateIndex_ = 0;
    int baud_ = 0;
    QList<int> stations_;
    qsizetype stationIndex_ = 0;
    int stationMargin_ = kTryMarginMs;
    std::optional<int> namedStation_; // the station the rate's reply named
    int frameCharacters_ = 0;
    int replyCharacters_ = 0;
    std::function<bool(QByteArrayView)> whole_;
    QByteArray answer_;
    End end_ = End::Cancelled;
    QList<FoundPlc> found_;
};

} // namespace exchange
