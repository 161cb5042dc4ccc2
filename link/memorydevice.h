#pragma once

#include "link/linedevice.h"

#include <QStringList>

namespace linklayer {

// A serial device in memory, for tests: records what is written, delivers what a test feeds.
class MemoryDevice final : public LineDevice {
    Q_OBJECT
public:
    using LineDevice::LineDevice;

    bool open(const QString& path, const LineSettings& settings) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    QString errorString() const override { return error_; }
    ErrorKind errorKind() const override { return errorKind_; }
    PortHolder holder() const override { return holder_; }
    void write(const QByteArray& bytes) override;
    QByteArray readAll() override;
    QByteArray discardInput() override { return std::exchange(pending_, {}); }
    void discardOutput() override { ++outputDiscards; }

    // Test side.
    void feed(const QByteArray& bytes);        // bytes arrive from the line
    void failWith(const QString& description); // the device breaks while open
    QStringList openablePaths;                 // empty: every path opens
    QString openError = QStringLiteral("No such file or directory");
    // What a refused open reports.
    ErrorKind openErrorKind = ErrorKind::NoSuchDevice;
    PortHolder openHolder;     // and who holds the port
    QStringList opened;        // every path that open() was asked for
    LineSettings lastSettings; // settings of the last open
    QByteArray written;        // everything written since the last take
    QList<QByteArray> writes;  // the same, one entry per write
    int outputDiscards = 0;

private:
    bool open_ = false;
    QString error_;
    ErrorKind errorKind_ = ErrorKind::None;
    PortHolder holder_;
    QByteArray pending_;
};

} // namespace linklayer
