#include "link/qserialdevice.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

namespace comm {

QSerialDevice::QSerialDevice(QObject* parent) : SerialDevice(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialDevice::readyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QSerialDevice::onError);
}

bool QSerialDevice::open(const QString& path, const LineSettings& settings) {
    port_.setPortName(path);
    port_.setBaudRate(settings.baudRate);
    port_.setParity(settings.parity);
    port_.setDataBits(settings.dataBits);
    port_.setStopBits(settings.stopBits);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    failedOnce_ = false;
    if (port_.open(QIODevice::ReadWrite)) {
        return true;
    }
    // A pty has no parity: the kernel drops the flag, and the C library then reports the
    // settings as refused if nothing else changes, which is the case once an earlier client
    // left the pty set up without closing it (it was killed). Open it with what it can do.
    if (settings.parity != QSerialPort::NoParity &&
        QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"))) {
        port_.setParity(QSerialPort::NoParity);
        return port_.open(QIODevice::ReadWrite);
    }
    return false;
}

void QSerialDevice::close() {
    if (port_.isOpen()) {
        port_.close();
    }
}

void QSerialDevice::write(const QByteArray& bytes) {
    if (port_.isOpen()) {
        port_.write(bytes);
        // Hand the frame to the driver now rather than on the event loop's next pass, which
        // repaints first: the line time starts only once the first character is out.
        port_.flush();
    }
}

void QSerialDevice::discardInput() {
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
    }
}

void QSerialDevice::setWakeThreshold(int characters) {
#ifndef Q_OS_UNIX
    Q_UNUSED(characters)
#else
    if (!port_.isOpen()) {
        return;
    }
    // The terminal driver holds back readiness until VMIN characters wait (VTIME 0): one wake-up
    // a reply instead of one a character.
    const int fd = static_cast<int>(port_.handle());
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return;
    }
    const auto wanted = static_cast<cc_t>(qBound(1, characters, 255));
    if (t.c_cc[VMIN] == wanted && t.c_cc[VTIME] == 0) {
        return;
    }
    t.c_cc[VMIN] = wanted;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
#endif
}

void QSerialDevice::discardOutput() {
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Output);
    }
}

void QSerialDevice::onError(QSerialPort::SerialPortError error) {
    // Open errors are reported by open() itself; NoError fires on every successful open.
    const bool fatal = error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
                       error == QSerialPort::ResourceError;
    if (!fatal || !port_.isOpen() || failedOnce_) {
        return;
    }
    failedOnce_ = true;
    const QString description = port_.errorString();
    // Close at once: an open port whose far end is gone raises this error without end.
    port_.close();
    emit failed(description);
}

} // namespace comm
