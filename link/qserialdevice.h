#pragma once

#include "link/drivervmin.h"
#include "link/linedevice.h"
#include "link/microtimer.h"
#include "link/opendiagnosis.h"
#include "link/replytiming.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>

namespace linklayer {

// A host serial port (or a pty) through QSerialPort: the port's I/O only. Why an open failed is
// opendiagnosis.h's; when to listen while a reply comes, replytiming.h's.
class QSerialDevice final : public LineDevice {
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
    void setExpectedCharacters(int characters) override { timing_.setExpected(characters); }
    qint64 charactersBeforeAnswer() const override { return timing_.charactersBeforeAnswer(); }
    qint64 charactersPerhapsBeforeAnswer() const override {
        return timing_.charactersPerhapsBeforeAnswer();
    }
    void setRepeating() override { timing_.setRepeating(); }

private:
    void onError(QSerialPort::SerialPortError error);
    void onPortReadyRead();
    void applyVmin();
    void findReadNotifier();
    void forget();
    // What the port and the driver hold, taken and thrown away.
    QByteArray dropInput();
    void onQuietTimer();
    void lookAtFrameEnd();
    void endQuiet();

    QSerialPort port_{this}; // a child, so that its notifiers are found from the device
    ErrorKind errorKind_ = ErrorKind::None;
    PortHolder holder_;
    bool failedOnce_ = false;
    int emptyReads_ = 0; // reads in a row that found nothing where the loop had seen some
    // Read from the driver at a spell's end, after what the port holds: no pass of the loop to
    // learn what the look has just seen.
    QByteArray readAtSpellEnd_;
    // When to listen: the quiet spells and what the line has shown of its peer.
    ReplyTiming timing_;
    // The VMIN last set for the wake threshold (0: not known since the open), and the one the
    // wait needs. A higher one than set waits until the device listens on the driver.
    int vmin_ = 0;
    int wantedVmin_ = 1;
    DriverVmin driverVmin_;
    // The port's own read notifier, switched off while no reply can be complete yet.
    QPointer<QSocketNotifier> readNotifier_;
    MicroTimer quiet_;
    // When the last frame went out.
    QElapsedTimer sinceWrite_;
};

} // namespace linklayer
