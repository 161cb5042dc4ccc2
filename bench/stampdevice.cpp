/*
 * Forwards a serial port's bytes and failures unchanged, reading the monotonic clock just before
 * each delivery goes up and each write goes down.
 */
#include "bench/stampdevice.h"

#include "bench/monotonic.h"

namespace bench {

StampDevice::StampDevice(QObject* parent) : linklayer::LineDevice(parent) {
    connect(&port_, &linklayer::LineDevice::readyRead, this, [this] {
        // Read before the emit, because directly connected handlers run inside readyRead() and
        // would delay it.
        const qint64 t = monotonicUs();
        emit readyRead();
        if (afterDelivery) {
            afterDelivery(t);
        }
    });
    connect(&port_, &linklayer::LineDevice::failed, this, &linklayer::LineDevice::failed);
}

bool StampDevice::open(const QString& path, const linklayer::LineSettings& settings) {
    return port_.open(path, settings);
}

void StampDevice::write(const QByteArray& bytes) {
    if (onWrite) {
        onWrite(monotonicUs());
    }
    port_.write(bytes);
}

} // namespace bench
