#include "link/line.h"

#include "link/traffic.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace linklayer {
namespace {
// Nothing legitimate comes close: the longest reply is 29 characters. Keeps a babbling line from
// growing the buffer without bound while nobody reads it.
constexpr qsizetype kMaxBuffered = 64 * 1024;
// Of the bytes dropped as early in an exchange, the first this many are kept for the scheduler
// to look at: more than two of the longest reply.
constexpr qsizetype kEarlyKept = 128;

// Appends to `kept` what of `bytes` fits within its first kEarlyKept bytes.
void keepFirst(QByteArray& kept, QByteArrayView bytes) {
    kept.append(
        bytes.first(std::min(bytes.size(), std::max<qsizetype>(0, kEarlyKept - kept.size()))));
}
} // namespace

std::optional<LineSettings> parseLineSettings(QStringView text) {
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

Line::Line(std::unique_ptr<LineDevice> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
    connect(device_.get(), &LineDevice::readyRead, this, &Line::onReadyRead);
    connect(device_.get(), &LineDevice::failed, this, &Line::onFailed);
    connect(device_.get(), &LineDevice::opened, this, &Line::onOpened);
    connect(device_.get(), &LineDevice::openFailed, this, &Line::onOpenFailed);
}

Line::~Line() = default;

bool Line::isOpen() const {
    return device_->isOpen();
}

bool Line::opening() const {
    return device_->isOpening();
}

bool Line::open(const QString& path, const LineSettings& settings) {
    close();
    path_ = path;
    if (!device_->open(path, settings)) {
        if (device_->isOpening()) {
            errorKind_ = ErrorKind::None;
            holder_ = {};
            error_.clear();
        } else {
            takeOpenError();
        }
        return false;
    }
    errorKind_ = ErrorKind::None;
    holder_ = {};
    error_.clear();
    // Bytes that reached the device before it was opened belong to nobody.
    discardBuffers();
    return true;
}

void Line::takeOpenError() {
    errorKind_ = device_->errorKind();
    if (errorKind_ == ErrorKind::None) {
        errorKind_ = ErrorKind::Other; // a device that failed must not pass for an open one
    }
    holder_ = errorKind_ == ErrorKind::InUse ? device_->holder() : PortHolder{};
    error_ = device_->errorString();
    if (error_.isEmpty()) {
        error_ = QStringLiteral("%1: cannot be opened").arg(path_);
    }
}

void Line::onOpened() {
    errorKind_ = ErrorKind::None;
    holder_ = {};
    error_.clear();
    discardBuffers();
    emit opened();
}

void Line::onOpenFailed() {
    takeOpenError();
    emit openFailed();
}

void Line::close() {
    if (device_->isOpen() || device_->isOpening()) {
        device_->close();
    }
    in_.clear();
}

void Line::awaitCharacters(int count, int expected) {
    awaited_ = count;
    device_->setExpectedCharacters(std::max(count, expected) - static_cast<int>(in_.size()));
    device_->setWakeThreshold(count - static_cast<int>(in_.size()));
}

void Line::discardInput() {
    goneSinceSend_ += in_.size();
    // What is dropped is kept for a look (its first bytes): what came where no reply was awaited.
    discarded_.resize(0);
    keepFirst(discarded_, in_);
    in_.clear();
    const QByteArray fromDevice = device_->discardInput();
    if (!fromDevice.isEmpty()) {
        logReceived(path_, fromDevice);
        keepFirst(discarded_, fromDevice);
    }
    device_->setWakeThreshold(awaited_);
}

void Line::discardBuffers() {
    discardInput();
    device_->discardOutput();
}

void Line::send(const QByteArray& bytes) {
    if (device_->isOpen()) {
        goneSinceSend_ = -in_.size(); // what is buffered now came before it
        earlyLogged_ = false;
        unconfirmed_ = false;
        earlyDropped_.resize(0); // keeps its room from one exchange to the next
        device_->write(bytes);   // the frame first, then its line in the log
        sentOn_ = path_;
        qCInfo(trafficLog, "tx %s %s", qUtf8Printable(path_), escapeTraffic(bytes).constData());
    }
}

QByteArray Line::takeReceived() {
    QByteArray taken;
    taken.swap(in_);
    goneSinceSend_ += taken.size();
    return taken;
}

void Line::dropReceived(qsizetype n) {
    n = std::min(n, in_.size());
    in_.remove(0, n);
    goneSinceSend_ += n;
}

void Line::putBack(QByteArrayView bytes) {
    in_.prepend(bytes);
    goneSinceSend_ = std::max<qint64>(0, goneSinceSend_ - bytes.size());
}

void Line::onReadyRead() {
    const QByteArray run = device_->readAll();
    if (!run.isEmpty()) {
        lastRead_.start();
        logReceived(path_, run); // whole, or summed up once a babbling line is over its budget
    }
    in_ += run;
    if (in_.size() > kMaxBuffered) {
        goneSinceSend_ += in_.size() - kMaxBuffered;
        in_.remove(0, in_.size() - kMaxBuffered);
    }
    // What came before the last frame could have been answered: a copy of an earlier reply, a
    // late one, noise. The reply to it starts after them.
    const qint64 beforeAnswer = device_->charactersBeforeAnswer();
    // A whole reply that soon, from a peer not known to keep to the line's time, may be the
    // answer of a peer faster than the line, or a copy: it ends the wait, unconfirmed.
    if (device_->charactersPerhapsBeforeAnswer() > beforeAnswer) {
        unconfirmed_ = true;
    }
    const qint64 early = std::min<qint64>(beforeAnswer - goneSinceSend_, in_.size());
    if (beforeAnswer > 0 && early > 0) {
        // Once a frame: a babbling line must not fill the log through this line either.
        if (!earlyLogged_) {
            earlyLogged_ = true;
            qCInfo(trafficLog,
                   "ev %s characters that came before the answer could begin: not a reply",
                   qUtf8Printable(path_));
        }
        keepFirst(earlyDropped_, QByteArrayView(in_).first(early));
        in_.remove(0, early);
        goneSinceSend_ += early;
    }
    if (awaited_ > 0 && in_.size() >= awaited_) {
        emit charactersArrived();
    } else if (awaited_ > 0) {
        device_->setWakeThreshold(awaited_ - static_cast<int>(in_.size()));
    }
}

qint64 Line::nsSinceLastRead() const {
    return lastRead_.isValid() ? lastRead_.nsecsElapsed() : std::numeric_limits<qint64>::max() / 2;
}

void Line::setRepeating() {
    device_->setRepeating();
}

void Line::onFailed(const QString& description) {
    device_->close();
    in_.clear();
    emit lost(description);
}

} // namespace linklayer
