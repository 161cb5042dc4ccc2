/*
 * Sits between a SerialDevice and a caller that works through properties. Bytes the device
 * announces gather in in_, OnComm is raised once the threshold is reached, and Input() takes them
 * out. Port number and line settings are only stored when set and reach the device at the next
 * opening. A refused setting or opening leaves its reason in error_; a failure of the open port
 * closes it and emits portLost.
 */
#include "link/commcontrol.h"

#include "link/frame.h"

namespace comm {
namespace {
// Nothing legitimate comes close: the longest reply is 29 characters. Keeps a babbling line from
// growing the buffer without bound while nobody reads it.
constexpr qsizetype kMaxBuffered = 64 * 1024;
} // namespace

// One bad field refuses the whole text, so no half-filled settings come back. Spaces around a
// field and the case of the parity letter do not matter: " 9600, O ,8,1" reads as "9600,o,8,1".
std::optional<LineSettings> ParseSettings(QStringView text) {
    const auto parts = text.split(u',');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    LineSettings s;
    bool ok = false;
    s.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baudRate <= 0) {
        return std::nullopt;
    }
    const QString parity = parts[1].trimmed().toString().toLower();
    if (parity == u"n") {
        s.parity = QSerialPort::NoParity;
    } else if (parity == u"o") {
        s.parity = QSerialPort::OddParity;
    } else if (parity == u"e") {
        s.parity = QSerialPort::EvenParity;
    } else if (parity == u"m") {
        s.parity = QSerialPort::MarkParity;
    } else if (parity == u"s") {
        s.parity = QSerialPort::SpaceParity;
    } else {
        return std::nullopt;
    }
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8) {
        return std::nullopt;
    }
    // The QSerialPort::DataBits enumerators equal their bit counts, so the range check above makes
    // the cast valid.
    s.dataBits = static_cast<QSerialPort::DataBits>(data);
    const QStringView stop = parts[3].trimmed();
    if (stop == u"1") {
        s.stopBits = QSerialPort::OneStop;
    } else if (stop == u"1.5") {
        s.stopBits = QSerialPort::OneAndHalfStop;
    } else if (stop == u"2") {
        s.stopBits = QSerialPort::TwoStop;
    } else {
        return std::nullopt;
    }
    return s;
}

CommControl::CommControl(std::unique_ptr<SerialDevice> device, PortMap map, QObject* parent)
    : QObject(parent), device_(std::move(device)), map_(std::move(map)) {
    connect(device_.get(), &SerialDevice::readyRead, this, &CommControl::onReadyRead);
    connect(device_.get(), &SerialDevice::failed, this, &CommControl::onFailed);
}

CommControl::~CommControl() = default;

bool CommControl::PortOpen() const {
    return device_->isOpen();
}

bool CommControl::setPortOpen(bool open) {
    if (!open) {
        device_->close();
        in_.clear();
        return true;
    }
    // A changed port number or setting waits until the port is closed and opened again.
    if (device_->isOpen()) {
        return true;
    }
    const QString path = DevicePath(commPort_);
    if (path.isEmpty()) {
        error_ =
            QStringLiteral("Com%1: no serial device on this computer (FP0PANEL_COM%1 names one)")
                .arg(commPort_);
        return false;
    }
    if (!device_->open(path, settings_)) {
        error_ = device_->errorString();
        if (error_.isEmpty()) {
            error_ = QStringLiteral("%1: cannot be opened").arg(path);
        }
        return false;
    }
    error_.clear();
    // Bytes that reached the device before it was opened belong to nobody.
    device_->discardInput();
    in_.clear();
    return true;
}

bool CommControl::setSettings(const QString& text) {
    const auto parsed = ParseSettings(text);
    if (!parsed) {
        error_ = QStringLiteral("Invalid line settings: %1").arg(text);
        return false;
    }
    settingsText_ = text;
    settings_ = *parsed;
    return true;
}

// Bytes already held count towards the threshold: with n 10 and 4 bytes in in_, the device is
// asked for 6 more.
void CommControl::setRThreshold(int n) {
    threshold_ = n;
    device_->setWakeThreshold(n - static_cast<int>(in_.size()));
}

void CommControl::setInBufferCount(int n) {
    if (n != 0) {
        return;
    }
    // Unread bytes can wait both here and in the device, so both are emptied; with nothing held,
    // the full threshold applies again.
    in_.clear();
    device_->discardInput();
    device_->setWakeThreshold(threshold_);
}

void CommControl::setOutBufferCount(int n) {
    if (n == 0) {
        device_->discardOutput();
    }
}

void CommControl::setOutput(const QString& text) {
    if (device_->isOpen()) {
        device_->write(ToWire(text));
    }
}

// With InputLen 5 and 9 bytes held, the first 5 go out and 4 stay for the next call; 0 takes
// everything.
QString CommControl::Input() {
    QByteArray taken;
    if (inputLen_ <= 0 || inputLen_ >= in_.size()) {
        taken.swap(in_);
    } else {
        taken = in_.first(inputLen_);
        in_.remove(0, inputLen_);
    }
    return FromWire(taken);
}

void CommControl::onReadyRead() {
    in_ += device_->readAll();
    if (in_.size() > kMaxBuffered) {
        in_.remove(0, in_.size() - kMaxBuffered);
    }
    if (threshold_ > 0 && in_.size() >= threshold_) {
        // Set before the signal, so that a directly connected slot already reads the new value.
        commEvent_ = EvReceive;
        emit OnComm();
    } else if (threshold_ > 0) {
        device_->setWakeThreshold(threshold_ - static_cast<int>(in_.size()));
    }
}

void CommControl::onFailed(const QString& description) {
    // Closing and emptying come before the signal, so a slot finds no bytes left from the lost
    // port.
    device_->close();
    in_.clear();
    emit portLost(description);
}

} // namespace comm
