/*
 * Simulates a device with plain buffers: fed bytes wait in one until read or discarded, while
 * writes are recorded apart and never echoed. Feeding, writing and failing do nothing unless an
 * open has succeeded.
 */
#include "link/memorydevice.h"

namespace linklayer {

bool MemoryDevice::open(const QString& path, const LineSettings& settings) {
    opened.append(path);
    lastSettings = settings;
    if (!openablePaths.isEmpty() && !openablePaths.contains(path)) {
        error_ = openError;
        errorKind_ = openErrorKind;
        holder_ = openHolder;
        return false;
    }
    error_.clear();
    errorKind_ = ErrorKind::None;
    holder_ = {};
    open_ = true;
    return true;
}

void MemoryDevice::write(const QByteArray& bytes) {
    if (!open_) {
        return;
    }
    written += bytes;
    writes.append(bytes);
}

QByteArray MemoryDevice::readAll() {
    QByteArray out;
    out.swap(pending_);
    return out;
}

void MemoryDevice::feed(const QByteArray& bytes) {
    if (!open_) {
        return;
    }
    // Stored before the signal, so a directly connected slot can already read them.
    pending_ += bytes;
    emit readyRead();
}

void MemoryDevice::failWith(const QString& description) {
    if (!open_) {
        return;
    }
    // Closed first, so slots see a closed device and a second call emits nothing.
    open_ = false;
    error_ = description;
    emit failed(description);
}

} // namespace linklayer
