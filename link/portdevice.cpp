/*
 * Relays to one inner device, serial or TCP, picked by the target's form. Its signals are passed
 * on as this object's own, so listeners stay connected when the inner device is swapped.
 */
#include "link/portdevice.h"

#include "link/endpoint.h"
#include "link/qserialdevice.h"
#include "link/tcpdevice.h"

namespace linklayer {
namespace {

std::unique_ptr<LineDevice> makeDevice(QStringView target) {
    if (isTcpTarget(target)) {
        return std::make_unique<TcpDevice>();
    }
    return std::make_unique<QSerialDevice>();
}

} // namespace

PortDevice::PortDevice(QObject* parent) : LineDevice(parent) {
    take(makeDevice(u""));
}

PortDevice::~PortDevice() {
    // The inner device is destroyed after this body; its signals must not reach a half-destroyed
    // relay.
    device_->disconnect(this);
}

void PortDevice::take(std::unique_ptr<LineDevice> device) {
    if (device_) {
        device_->close();
        device_->disconnect(this);
    }
    device_ = std::move(device);
    connect(device_.get(), &LineDevice::opened, this, &LineDevice::opened);
    connect(device_.get(), &LineDevice::openFailed, this, &LineDevice::openFailed);
    connect(device_.get(), &LineDevice::readyRead, this, &LineDevice::readyRead);
    connect(device_.get(), &LineDevice::failed, this, &LineDevice::failed);
}

bool PortDevice::open(const QString& target, const LineSettings& settings) {
    const bool tcp = isTcpTarget(target);
    // Only a change of kind replaces the device; otherwise the same one is opened again.
    if (tcp != tcp_) {
        tcp_ = tcp;
        take(makeDevice(target));
    }
    return device_->open(target, settings);
}

} // namespace linklayer
