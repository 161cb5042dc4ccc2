#pragma once
// Which host device stands behind Com1..Com10.

#include <QString>
#include <QStringList>

namespace serial {

// FP0PANEL_COM<n> if set; COM<n> on Windows; else the n-th serial port the host lists, USB and
// ACM adapters first. Empty when there is no such device.
QString comPortDevice(int n);

// The host's serial ports as the host lists them now, in the order of orderHostPorts(). Empty on
// Windows, where Com n is COMn.
QStringList hostPorts();

// The host's serial ports in the order Com1, Com2, ... take them: ttyUSB/ttyACM first, each group
// in natural order (ttyUSB2 before ttyUSB10). Takes and returns device names or paths.
QStringList orderHostPorts(QStringList ports);

} // namespace serial
