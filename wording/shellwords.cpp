/*
 * Turns PLC error codes, failure kinds and status flags into short English phrases. Two private
 * tables supply bare phrases, one for the PLC's refusals and one for ports that did not open; the
 * public functions wrap them with the code, the request's subject, the station or the process that
 * holds a port. Nothing is kept between calls, so the functions can be used in any order. The
 * switches have no default label: a value outside the listed cases falls to the return after the
 * switch.
 */
#include "wording/shellwords.h"

#include "protocol/reply.h"

namespace wording {

namespace {

// The bare phrase, without its number: plcErrorLine puts the code after it and remoteVerdict
// before it. An enumerator missing here would give an empty phrase beside the code, so a new
// PlcError needs its case.
QString meaning(protocol::PlcError error) {
    using E = protocol::PlcError;
    switch (error) {
    case E::CheckCode:
        return QStringLiteral("check code error");
    case E::Format:
        return QStringLiteral("format error");
    case E::NotSupported:
        return QStringLiteral("command not supported");
    case E::MultiFrame:
        return QStringLiteral("multiple frame procedure error");
    case E::LinkSetting:
        return QStringLiteral("link setting error");
    case E::Simultaneous:
        return QStringLiteral("simultaneous operation error");
    case E::SendingDisabled:
        return QStringLiteral("sending disabled");
    case E::Busy:
        return QStringLiteral("busy");
    case E::Parameter:
        return QStringLiteral("parameter error");
    case E::Data:
        return QStringLiteral("data error");
    case E::Registration:
        return QStringLiteral("registration error");
    case E::PlcMode:
        return QStringLiteral("not possible in the PLC's mode");
    case E::Protect:
        return QStringLiteral("protected");
    case E::Address:
        return QStringLiteral("address error");
    case E::NoData:
        return QStringLiteral("no such data");
    }
    return {};
}

// Worded to stand after "cannot open PORT: ", so each phrase starts in lower case and has no full
// stop. portFailureLine replaces the InUse phrase when it knows the holder.
QString cause(linklayer::ErrorKind kind) {
    using linklayer::ErrorKind;
    switch (kind) {
    case ErrorKind::NoSuchDevice:
        return QStringLiteral("no such device");
    case ErrorKind::PermissionDenied:
        return QStringLiteral("permission denied (join the dialout group)");
    case ErrorKind::InUse:
        return QStringLiteral("in use by another program");
    case ErrorKind::NotSerial:
        return QStringLiteral("not a serial device");
    case ErrorKind::SettingsRefused:
        return QStringLiteral("the device refuses the line settings (8 data bits, odd parity)");
    case ErrorKind::BadEndpoint:
        return QStringLiteral("not tcp://HOST:PORT");
    case ErrorKind::ConnectionRefused:
        return QStringLiteral("connection refused");
    case ErrorKind::HostNotFound:
        return QStringLiteral("host not found");
    case ErrorKind::NetworkUnreachable:
        return QStringLiteral("network unreachable");
    case ErrorKind::ConnectTimeout:
        return QStringLiteral("no answer to the connect");
    case ErrorKind::ClosedByPeer:
        return QStringLiteral("closed by the peer");
    // Neither kind says what went wrong. They share the general word below, and the device layer's
    // detail, if there is one, follows it in brackets.
    case ErrorKind::None:
    case ErrorKind::Other:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace

QString plcErrorLine(int code) {
    const std::optional<protocol::PlcError> error = protocol::plcError(code);
    // Decimal, padded to at least two digits as the protocol writes its codes: 7 becomes "07", 61
    // stays "61".
    const QString number = QStringLiteral("%1").arg(code, 2, 10, QChar(u'0'));
    return error ? QStringLiteral("%1 (error code %2)").arg(meaning(*error), number)
                 : QStringLiteral("error code %1").arg(number);
}

// Starts from the general cause and then makes it more precise: with the holder for a port in use,
// with the device layer's detail for the other kinds. A port in use whose holder is unknown keeps
// the general phrase, and its detail is left out.
QString portFailureLine(const QString& port, linklayer::ErrorKind kind, const QString& detail,
                        const linklayer::PortHolder& holder) {
    QString why = cause(kind);
    // A PID of 0 stands for no known holder; the name and lock file are then not looked at.
    if (kind == linklayer::ErrorKind::InUse && holder.pid != 0) {
        const QString who = holder.name.isEmpty() ? QStringLiteral("a program") : holder.name;
        // The bracket opened here is closed only after the optional lock file. Both values go in
        // with one arg() call, so a % in a process name is not taken for a marker.
        why = QStringLiteral("in use by %1 (PID %2").arg(who, QString::number(holder.pid));
        if (!holder.lockFile.isEmpty()) {
            why += QStringLiteral(", lock file ") + holder.lockFile;
        }
        why += u')';
    } else if (!detail.isEmpty() && kind != linklayer::ErrorKind::InUse) {
        why += QStringLiteral(" (") + detail + u')';
    }
    // One pass again: the port's name and the assembled cause may each hold a % of their own.
    return QStringLiteral("cannot open %1: %2").arg(port, why);
}

// The subject sits inside each sentence, so it has to read as a noun phrase there. The texts keep
// apart what was surely not sent from what may have reached the PLC.
QString failureLine(const exchange::Request& request, exchange::Failure failure, int errorCode,
                    int timeoutSeconds) {
    const QString subject = request.subject;
    switch (failure) {
    case exchange::Failure::Refused:
        return QStringLiteral("the PLC refused %1: %2").arg(subject, plcErrorLine(errorCode));
    // The braces are needed: without them the later case labels would jump past the initialisation
    // of acts, which C++ does not allow.
    case exchange::Failure::NoReply: {
        // Only a command that changes the PLC leaves the operator in doubt.
        const bool acts = request.kind != exchange::RequestKind::ReadRegister &&
                          request.kind != exchange::RequestKind::QueryContact &&
                          request.kind != exchange::RequestKind::ReadStatus;
        // Each single arg() fills the lowest marker left: the timeout takes %1, the station %2.
        // The last call fills %3 and %4 together, and %4 becomes empty for the three reading
        // kinds.
        return QStringLiteral("no reply within %1 s from station %2 to %3%4")
            .arg(timeoutSeconds)
            .arg(request.message.station)
            .arg(subject,
                 acts ? QStringLiteral(" (the PLC may or may not have acted)") : QString());
    }
    case exchange::Failure::PortLostAfterSend:
        return QStringLiteral("the port went away awaiting the reply to %1 (the PLC may or may "
                              "not have acted)")
            .arg(subject);
    case exchange::Failure::PortLostBeforeSend:
        return QStringLiteral("the port went away before %1 was sent").arg(subject);
    case exchange::Failure::NotSent:
        return QStringLiteral("%1 not sent: the line is not in step").arg(subject);
    case exchange::Failure::Unconfirmed:
        return QStringLiteral("%1 not confirmed: the line repeats replies").arg(subject);
    case exchange::Failure::QueueFull:
        return QStringLiteral("%1 not sent: too many commands wait").arg(subject);
    }
    return subject;
}

// Shorter than failureLine, since it names neither subject nor station. A refusal puts the number
// first, and a code the protocol does not list leaves only the number, as in "refused 77".
QString remoteVerdict(exchange::Failure failure, int errorCode) {
    switch (failure) {
    case exchange::Failure::Refused: {
        const std::optional<protocol::PlcError> error = protocol::plcError(errorCode);
        const QString number = QStringLiteral("%1").arg(errorCode, 2, 10, QChar(u'0'));
        return error ? QStringLiteral("refused %1: %2").arg(number, meaning(*error))
                     : QStringLiteral("refused %1").arg(number);
    }
    case exchange::Failure::NoReply:
    // Shares the words of NoReply: in both cases the write went out and no answer came. The loss
    // before sending has its own words, because there the PLC got nothing.
    case exchange::Failure::PortLostAfterSend:
        return QStringLiteral("no reply");
    case exchange::Failure::PortLostBeforeSend:
        return QStringLiteral("not sent: no port");
    case exchange::Failure::NotSent:
        return QStringLiteral("not sent: the line is not in step");
    case exchange::Failure::Unconfirmed:
        return QStringLiteral("not confirmed: the line repeats replies");
    case exchange::Failure::QueueFull:
        return QStringLiteral("not sent: too many commands wait");
    }
    return {};
}

// Takes one flag, not a mask: the switch compares the whole value, so a caller with several bits
// set has to split them and ask for each.
QString errorFlagWords(protocol::ErrorFlag flag) {
    switch (flag) {
    case protocol::ErrorFlag::SelfDiagnostic:
        return QStringLiteral("self-diagnostic error");
    case protocol::ErrorFlag::Battery:
        return QStringLiteral("battery error");
    case protocol::ErrorFlag::IoVerify:
        return QStringLiteral("I/O verify error");
    case protocol::ErrorFlag::Operation:
        return QStringLiteral("operation error");
    }
    return {};
}

} // namespace wording
