/*
 * Picks the device kind from the target and passes the device's signals on as its own. A change of
 * kind in open() replaces the device through take(), while the same kind reuses it.
 */
#include "link/portdevice.h"

#include "link/endpoint.h"
#include "link/qserialdevice.h"
#include "link/tcpdevice.h"

namespace serial {
namespace {

std::unique_ptr<SerialDevice> makeDevice(QStringView target) {
    if (isTcpTarget(target)) {
        return std::make_unique<TcpDevice>();
    }
    return std::make_unique<QSerialDevice>();
}

} // namespace

PortDevice::PortDevice(QObject* parent) : SerialDevice(parent) {
    // Having a device from the start means the forwarding methods never meet a null device_.
    take(makeDevice(u""));
}

PortDevice::~PortDevice() {
    // device_ is destroyed only after this body, so signals it may emit while going must no longer
    // reach this object.
    device_->disconnect(this);
}

void PortDevice::take(std::unique_ptr<SerialDevice> device) {
    if (device_) {
        device_->close();
        device_->disconnect(this);
    }
    device_ = std::move(device);
    connect(device_.get(), &SerialDevice::opened, this, &SerialDevice::opened);
    connect(device_.get(), &SerialDevice::openFailed, this, &SerialDevice::openFailed);
    connect(device_.get(), &SerialDevice::readyRead, this, &SerialDevice::readyRead);
    connect(device_.get(), &SerialDevice::failed, this, &SerialDevice::failed);
}

bool PortDevice::open(const QString& target, const LineSettings& settings) {
    const bool tcp = isTcpTarget(target);
    if (tcp != tcp_) {
        tcp_ = tcp;
        take(makeDevice(target));
    }
    return device_->open(target, settings);
}

} // namespace serial
