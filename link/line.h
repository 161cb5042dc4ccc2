#pragma once
// The serial line to the PLC: opened with its line settings, it says once when the characters it
// was told to await have arrived, and hands them over whole. Only this class touches the device.
// What it sends and receives goes to the traffic log (link/traffic.h) when that is on.

#include "link/linedevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace linklayer {

// The line settings as "9600,o,8,1" (baud, parity n/o/e/m/s, data bits 5-8, stop bits 1/1.5/2).
std::optional<LineSettings> parseLineSettings(QStringView text);

class Line : public QObject {
    Q_OBJECT
public:
    explicit Line(std::unique_ptr<LineDevice> device, QObject* parent = nullptr);
    ~Line() override;

    // Opens the device at `path` (a device path or a "tcp://" target), dropping whatever it held
    // from before; false with errorKind() and errorText() on failure. An open line is closed
    // first. False with opening() true: the open goes on, and opened() or openFailed() follows.
    bool open(const QString& path, const LineSettings& settings);
    void close();
    bool isOpen() const;
    bool opening() const;
    ErrorKind errorKind() const { return errorKind_; }
    // Who holds the port, when the last open failed as InUse and its lock file names a process.
    PortHolder holder() const { return holder_; }
    QString errorText() const { return error_; }
    // The path of the last open, whether or not it succeeded.
    QString path() const { return path_; }
    // The device the last frame went out on: the path of an earlier open once another is tried.
    QString sentOn() const { return sentOn_; }

    // charactersArrived() is emitted once this many characters are buffered (0: never).
    // `expected`: how many the answer most likely brings, if more; the line may wait for them
    // before it looks.
    void awaitCharacters(int count, int expected = 0);
    int bufferedCharacters() const { return static_cast<int>(in_.size()); }

    // Drops what was received and not taken, and what was not yet transmitted.
    void discardBuffers();
    // Sends a frame. Bytes that the device says came before any answer to it could have begun
    // are dropped as they come, never handed up: they cannot be its reply.
    void send(const QByteArray& bytes);
    // Everything received so far; the buffer is empty afterwards.
    QByteArray takeReceived();
    // What has been received, left in the buffer; and dropping its first n bytes.
    QByteArrayView received() const { return in_; }
    void dropReceived(qsizetype n);
    // Bytes taken out go back to the buffer's front, to be scanned again (a reply held back).
    void putBack(QByteArrayView bytes);
    // The bytes dropped since the last send as having come before any answer to it could begin
    // (their first 128): what they hold tells a line that repeats replies.
    QByteArrayView droppedEarly() const { return earlyDropped_; }
    // The bytes the last discardBuffers() dropped unread (their first 128).
    QByteArrayView discarded() const { return discarded_; }
    // Since the device last handed characters up (a large number before it ever did).
    qint64 nsSinceLastRead() const;
    // What was handed up since the last send may hold a whole reply that came before the peer can
    // have heard the frame, from a peer not known to keep to the line's time: the answer of a
    // peer faster than the line, or a copy of an earlier reply. Time cannot tell which.
    bool answerUnconfirmed() const { return unconfirmed_; }
    // The line repeats replies: whole ones that come too soon are copies from now until the next
    // open, never a fast peer's answers.
    void setRepeating();

signals:
    // The end of an open that returned with opening().
    void opened();
    void openFailed();
    void charactersArrived();
    // The open device failed (pulled adapter, far end gone) and has been closed. Once per open.
    void lost(const QString& description);

private:
    void onReadyRead();
    void onFailed(const QString& description);
    void onOpened();
    void onOpenFailed();
    void takeOpenError();
    void discardInput();

    std::unique_ptr<LineDevice> device_;
    int awaited_ = 0;
    QByteArray in_;
    // Bytes received since the last send that are no longer in `in_` (taken, dropped).
    qint64 goneSinceSend_ = 0;
    bool earlyLogged_ = false; // that some of them came before the answer could begin
    QByteArray earlyDropped_;
    QByteArray discarded_;
    QElapsedTimer lastRead_;
    bool unconfirmed_ = false;
    QString path_;
    QString sentOn_;
    ErrorKind errorKind_ = ErrorKind::None;
    PortHolder holder_;
    QString error_;
};

} // namespace linklayer
