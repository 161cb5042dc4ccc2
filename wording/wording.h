#pragma once
// Every text the operator sees, in one place, through Qt's translation system. The source texts
// are the window's Chinese; translations/fp0panel_*.ts carry the other languages. The layers
// below hand up codes and kinds (a refusal's kind, a PLC error code, a port error kind); they are
// worded here.
//
// A new text: write its Chinese inside tr() in a function here (or in a class of app/ that has
// tr(), for a window of its own), then run scripts/lupdate.sh and translate the new entries of
// translations/fp0panel_en.ts; test_translations fails until every entry is finished.

#include "commands/commands.h"
#include "exchange/scheduler.h"
#include "link/linedevice.h"
#include "protocol/builders.h"

#include <QCoreApplication>
#include <QString>

namespace wording {

// The captions of the window's controls (see app/ui/controls.h for the controls).
struct WindowWords {
    QString runLamp, progLamp;     // beside the mode lamps
    QString runButton, progButton; // the mode buttons
    QString baudNote;              // the note on the programming port's baud rate
    QString inputFrame, outputFrame, relayFrame;
    QString portCaption, timeoutCaption, seconds;
    QString linkStatusBefore; // the status before the first exchange
    QString contactLine;      // the locked line of contact information
    QString registerFrame;
    QString registerCaption; // "DT%1：", %1 the register's number
    QString registerOpsFrame, numberSystemFrame, decimalOption, hexOption;
    QString widthFrame, bits16Option, bits32Option;
    QString registerAddressCaption, valueCaption, readButton, writeButton;
    QString contactFrame, contactAddressCaption, contactLampCaption;
    QString setButton, resetButton, queryButton;
};

class Wording {
    Q_DECLARE_TR_FUNCTIONS(Wording)

public:
    // The window's title, which the message boxes carry too.
    static QString windowTitle();
    static WindowWords window();
    // The note on the programming port's rate, and the line of contact information with the
    // station, for a line other than 9600 baud or station 01 (for those, the window's own texts).
    static QString baudNote(int baud);
    static QString contactLine(int station);

    static QString linkStatus(exchange::LinkStatus status);
    // The plant network (fp0panel --mqtt): the note in the title while the broker at `where`
    // (HOST:PORT) cannot be reached, and the box when it refuses the user or password.
    static QString brokerNote(const QString& where);
    static QString brokerCredentialsRefused(const QString& where);
    // A request as the operator knows it: the button's caption and what it acts on.
    static QString commandName(const exchange::Request& request);

    static QString refusal(commands::RefusalKind kind);
    // A click while no port is open.
    static QString portNotOpen(const QString& port, const QString& command);
    // An operator request that ended without its effect confirmed. errorCode is the PLC's, for
    // Failure::Refused; timeoutSeconds the reply timeout, for Failure::NoReply.
    static QString failure(exchange::Failure failure, const QString& command, const QString& port,
                           int errorCode, int timeoutSeconds);
    // The meaning of one of the PLC's error codes; empty for a code the protocol does not list.
    static QString errorMeaning(int code);

    // The box of a failed open of Com `port` (0: the target `device` itself) at `device`: which
    // port and device (once, as given: "tcp://HOST:PORT" for a TCP endpoint), what happened, what
    // to do, then the device layer's own text in brackets. `baud`: of the line settings refused.
    // A port in use names the process that holds it and, in place of the device layer's text,
    // the lock file that says so.
    static QString portError(int port, const QString& device, linklayer::ErrorKind kind,
                             const QString& detail, int baud = 9600,
                             const linklayer::PortHolder& holder = {});
    // The box of a Com n with no device: no FP0PANEL_COMn names one and the host has fewer than
    // n serial ports (hostPorts).
    static QString noDevice(int port, int hostPorts);

    // The line in use, for the tooltips of the port box and the link status:
    // "Com1 · 9600 8O1 · 站号01 · 间隔10 ms". `port` as the window names it; a TCP endpoint is
    // named without a rate, which is its serial server's to set.
    static QString lineInUse(const QString& port, int baud, int station, int gapMs,
                             bool tcp = false);
};

} // namespace wording
