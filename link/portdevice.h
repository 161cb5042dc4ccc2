#pragma once

#include "link/linedevice.h"

#include <memory>

namespace linklayer {

// Whichever device the target of each open asks for (a TCP connection for "tcp://HOST:PORT", a
// serial port for anything else), kept while the targets that follow ask for the same kind; what
// the line and the port keeper hold.
class PortDevice final : public LineDevice {
    Q_OBJECT
public:
    explicit PortDevice(QObject* parent = nullptr);
    ~PortDevice() override;

    bool open(const QString& target, const LineSettings& settings) override;
    bool isOpening() const override { return device_->isOpening(); }
    void close() override { device_->close(); }
    bool isOpen() const override { return device_->isOpen(); }
    QString errorString() const override { return device_->errorString(); }
    ErrorKind errorKind() const override { return device_->errorKind(); }
    void write(const QByteArray& bytes) override { device_->write(bytes); }
    QByteArray readAll() override { return device_->readAll(); }
    QByteArray discardInput() override { return device_->discardInput(); }
    void discardOutput() override { device_->discardOutput(); }
    void setWakeThreshold(int characters) override { device_->setWakeThreshold(characters); }
    void setExpectedCharacters(int characters) override {
        device_->setExpectedCharacters(characters);
    }
    qint64 charactersBeforeAnswer() const override { return device_->charactersBeforeAnswer(); }
    qint64 charactersPerhapsBeforeAnswer() const override {
        return device_->charactersPerhapsBeforeAnswer();
    }
    void setRepeating() override { device_->setRepeating(); }
    PortHolder holder() const override { return device_->holder(); }

private:
    void take(std::unique_ptr<LineDevice> device);

    std::unique_ptr<LineDevice> device_;
    bool tcp_ = false;
};

} // namespace linklayer
