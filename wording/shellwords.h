#pragma once
// The words of fp0ctl's stderr and of its status, in English like every line the programs write
// on stderr: what the PLC refused and why, why a port did not open (naming the holder of a port
// in use), what the PLC says of its errors. The layers below hand up codes and kinds.

#include "exchange/scheduler.h"
#include "link/linedevice.h"
#include "protocol/status.h"

#include <QString>

namespace wording {

// The meaning of one of the PLC's error codes: "no such data (67)"; "error code 77" for a code
// the protocol does not list.
QString plcErrorLine(int code);
// A port that did not open: "cannot open /dev/ttyUSB0: in use by fp0panel (PID 4242, lock file
// /var/lock/LCK..ttyUSB0)".
QString portFailureLine(const QString& port, linklayer::ErrorKind kind, const QString& detail,
                        const linklayer::PortHolder& holder = {});
// An operator request that ended without its effect confirmed, for stderr.
QString failureLine(const exchange::Request& request, exchange::Failure failure, int errorCode,
                    int timeoutSeconds);
// The verdict of a write that the plant network's bridge placed, as its result topic carries it:
// "refused 61: data error", "no reply", "not sent: the line is not in step".
QString remoteVerdict(exchange::Failure failure, int errorCode);
// One error flag of the status: "self-diagnostic error".
QString errorFlagWords(protocol::ErrorFlag flag);

} // namespace wording
