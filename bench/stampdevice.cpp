/*
 * Forwards to the real port and reads the clock as data passes in either direction.
 */
#include "bench/stampdevice.h"

#include "bench/monotonic.h"

namespace bench {

StampDevice::StampDevice(QObject* parent) : serial::SerialDevice(parent) {
    connect(&port_, &serial::SerialDevice::readyRead, this, [this] {
        // Taken before the signal goes out; directly connected handlers run inside the emit, so
        // afterDelivery follows them.
        const qint64 t = monotonicUs();
        emit readyRead();
        if (afterDelivery) {
            afterDelivery(t);
        }
    });
    connect(&port_, &serial::SerialDevice::failed, this, &serial::SerialDevice::failed);
}

bool StampDevice::open(const QString& path, const serial::LineSettings& settings) {
    return port_.open(path, settings);
}

void StampDevice::write(const QByteArray& bytes) {
    if (onWrite) {
        onWrite(monotonicUs());
    }
    port_.write(bytes);
}

} // namespace bench
