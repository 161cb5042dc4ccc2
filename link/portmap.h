#pragma once
// Which host device stands behind Com1..Com10.

#include <QHash>
#include <QString>
#include <QStringList>

namespace linklayer {

// FP0PANEL_COM<n> if set; COM<n> on Windows; else the n-th serial port the host lists, USB and
// ACM adapters first. Empty when there is no such device.
QString comPortDevice(int n);

// The host's serial ports as the host lists them now, in the order of orderHostPorts(). Empty on
// Windows, where Com n is COMn.
QStringList hostPorts();

// The host's serial ports in the order Com1, Com2, ... take them: ttyUSB/ttyACM first, each group
// in natural order (ttyUSB2 before ttyUSB10). Takes and returns device names or paths.
QStringList orderHostPorts(QStringList ports);

// Where udev keeps a stable name for each USB serial adapter, made of its maker, model and serial
// number: the same name whichever socket and ttyUSB number the adapter has now.
inline const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");

// The stable name under `byIdFolder` of the device at `device` (a link there that leads to it),
// or empty when it has none (a built-in port, a pty, a TCP endpoint).
QString stableDeviceName(const QString& device, const QString& byIdFolder = kByIdFolder);

// Whether two paths lead to the same device node (a by-id link and the ttyUSB it points to).
bool sameDevice(const QString& a, const QString& b);

// What the host says of a serial port: empty fields where it says nothing (a pty).
struct PortFacts {
    QString description;  // "FT232R USB UART"
    QString manufacturer; // "FTDI"
    QString serialNumber; // "A50285BI"
};
// The facts of every serial port the host lists now, by its device path.
QHash<QString, PortFacts> hostPortFacts();

} // namespace linklayer
