#pragma once

#include "link/microtimer.h"
#include "link/serialdevice.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

namespace serial {

// The lock file QSerialPort keeps for the device at `path` while it is open (LCK..ttyUSB0 for
// /dev/ttyUSB0, LCK.._tmp_com1 for /tmp/com1), in the lock folder it would use; empty where
// there is none (not a Unix host).
QString lockFilePath(const QString& path);

// A host serial port (or a pty) through QSerialPort.
class QSerialDevice final : public SerialDevice {
    Q_OBJECT
public:
    explicit QSerialDevice(QObject* parent = nullptr);

    bool open(const QString& path, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    // Whether readiness of the port is heard now (it is not during a quiet spell).
    bool isListening() const { return readNotifier_ ? readNotifier_->isEnabled() : port_.isOpen(); }
    QString errorString() const override { return port_.errorString(); }
    ErrorKind errorKind() const override { return errorKind_; }
    PortHolder holder() const override { return holder_; }
    void write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    QByteArray discardInput() override;
    void discardOutput() override;
    void setWakeThreshold(int characters) override;
    void setExpectedCharacters(int characters) override { expected_ = characters; }
    qint64 charactersBeforeAnswer() const override { return beforeAnswer_; }
    qint64 charactersPerhapsBeforeAnswer() const override { return perhapsBeforeAnswer_; }
    void setRepeating() override { repeating_ = true; }

private:
    void onError(QSerialPort::SerialPortError error);
    void findReadNotifier();
    void forget();
    void onQuietTimer();
    // How long after a write the peer can have heard all of it, a fast clock allowed for.
    qint64 frameHeardUs() const;
    void lookAtFrameEnd();
    void endQuiet();
    void noteEarlyCharacters();

    QSerialPort port_;
    ErrorKind errorKind_ = ErrorKind::None;
    PortHolder holder_;
    bool failedOnce_ = false;
    // Nanoseconds one character takes on the line at the settings of the open; in microseconds,
    // cut, for the judgements made in them.
    qint64 characterNs_ = 0;
    qint64 characterUs() const { return characterNs_ / 1000; }
    // Characters the reader waits for (the last wake threshold), and the VMIN last set for it
    // (0: not known since the open).
    int awaited_ = 0;
    int expected_ = 0; // of the answer to the next frame written
    int vmin_ = 0;
    // Whole replies were there before the line could have carried them, several in a row: a pty
    // with a peer that does not keep to the line's time. One alone may be a stray copy.
    bool fasterThanLine_ = false;
    int earlyWholeReplies_ = 0;
    // The port's own read notifier, switched off while no reply can be complete yet.
    QPointer<QSocketNotifier> readNotifier_;
    MicroTimer quiet_;
    // When the last frame went out, and how soon after it a whole reply could be in.
    QElapsedTimer sinceWrite_;
    qint64 earliestReplyUs_ = 0;
    // The last frame's length; how long after it the characters read can be judged (the quiet
    // spell's end: a peer faster than the line is then not yet told from stray bytes before it);
    // what has been read since it; and how many of those came before an answer could begin.
    qint64 writtenCharacters_ = 0;
    qint64 judgeAfterUs_ = 0;
    qint64 readSinceWrite_ = 0;
    qint64 beforeAnswer_ = 0;
    qint64 perhapsBeforeAnswer_ = 0;
    // A quiet spell first wakes when the peer can just have heard the frame: what waits then came
    // before any answer could begin. Once nothing waited then, the peer keeps to the line's time,
    // and a whole reply waiting then is a stray copy too.
    bool lookAtFrameEndDue_ = false;
    qint64 quietUs_ = 0;
    bool pacedPeer_ = false;
    // The line has shown copies of replies: a whole reply there too early is one of them, and
    // no sign of a peer faster than the line.
    bool repeating_ = false;
    // A spell after the first: the reply had hardly begun when the last one ended. What of it
    // was there at that end, to tell a reply still coming from one that stopped.
    bool restSpell_ = false;
    qint64 thereAtLastLook_ = 0;
};

} // namespace serial
