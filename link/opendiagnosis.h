#pragma once
// What a failed open of a host serial port means, and who holds a port in use. QSerialPort says
// "permission error" alike for a denied open, a lock file of another program and an exclusive
// open, and reports "inappropriate ioctl" (not a terminal) as an unsupported operation, like
// settings the driver refuses; the file itself and the lock file tell them apart.

#include "link/linedevice.h"

#include <QSerialPort>
#include <QString>

namespace linklayer {

// The lock file QSerialPort keeps for the device at `path` while it is open (LCK..ttyUSB0 for
// /dev/ttyUSB0, LCK.._tmp_com1 for /tmp/com1), in the lock folder it would use; empty where
// there is none (not a Unix host).
QString lockFilePath(const QString& path);

// The live process the port's lock file names (its first line is the PID), with its name where
// /proc lets this account read it. None for a stale file: QSerialPort takes that one over.
PortHolder lockHolder(const QString& path);

// What QSerialPort's `error` for an open of `path` means; `holder` is the process that holds the
// port where the kind is InUse and a lock file names it, none otherwise.
ErrorKind failureKind(QSerialPort::SerialPortError error, const QString& path, PortHolder& holder);

} // namespace linklayer
