#pragma once
// The byte pipe under the serial port control: a real serial port, a TCP connection to a serial
// server, or memory in tests.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace linklayer {

struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::OddParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Why an open failed, as far as the device layer can tell. The window words it; the device's own
// text (errorString()) says it in the system's terms.
enum class ErrorKind {
    None,
    NoSuchDevice,     // nothing at the path, or no device behind it
    PermissionDenied, // this account may not open the device
    InUse,            // another program holds it (its lock file, or an exclusive open)
    NotSerial,        // a plain file, a directory, a FIFO, or a device that is no terminal
    SettingsRefused,  // the device does not take the line settings
    // A TCP endpoint ("tcp://HOST:PORT"):
    BadEndpoint,        // the target names no valid endpoint
    ConnectionRefused,  // nothing listens at HOST:PORT (or a firewall refuses)
    HostNotFound,       // the name does not resolve
    NetworkUnreachable, // no route to the host
    ConnectTimeout,     // the connect had no answer in time
    ClosedByPeer,       // the far end closed the connection
    Other,
};

// The process that holds a port in use, as the port's lock file names it.
struct PortHolder {
    qint64 pid = 0;   // 0: no lock file names one
    QString name;     // its process name; empty where it cannot be read
    QString lockFile; // the lock file that names it
    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

class LineDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LineDevice() override;

    // Opens the device; on failure errorKind() and errorString() say why. A device whose open
    // takes time (a TCP connect) returns false with isOpening() true instead: opened() or
    // openFailed() follows from the event loop, and close() cancels it.
    virtual bool open(const QString& path, const LineSettings& settings) = 0;
    virtual bool isOpening() const { return false; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;
    // Of the last open; ErrorKind::None after one that succeeded.
    virtual ErrorKind errorKind() const = 0;
    // Of the last open that failed as InUse: who holds the port, where its lock file says so.
    virtual PortHolder holder() const { return {}; }
    virtual void write(const QByteArray& bytes) = 0;
    virtual QByteArray readAll() = 0;
    // Drops what the device and its driver hold in the given direction; on input, returns what it
    // dropped, which may tell a line that repeats replies.
    virtual QByteArray discardInput() = 0;
    virtual void discardOutput() = 0;
    // Wake the reader only once this many characters wait (at least one). A hint below the
    // control's own threshold, which still decides; a device that cannot do it ignores it.
    virtual void setWakeThreshold(int characters) { Q_UNUSED(characters) }
    // How many characters the awaited answer most likely brings (at least the wake threshold):
    // a device may sleep until they could be there. An answer that ends sooner is then taken
    // when they could have been, a few milliseconds late.
    virtual void setExpectedCharacters(int characters) { Q_UNUSED(characters) }
    // Of the characters read since the last write, how many (counted from the first) came
    // before any answer to that write could have begun: on a line of known rate the peer hears
    // the write whole only after its characters' time. 0 where the device cannot tell (no known
    // rate, a peer faster than the line).
    virtual qint64 charactersBeforeAnswer() const { return 0; }
    // Of the characters read since the last write, how many (from the first) came before any
    // answer could have begun unless the peer is one faster than the line: a whole reply there
    // that soon, from a peer not yet known to keep to the line's time. 0 where none did.
    virtual qint64 charactersPerhapsBeforeAnswer() const { return 0; }
    // The line has shown copies of replies: from now until the next open, a whole reply that came
    // too soon is taken for one of them, never for the answer of a peer faster than the line.
    virtual void setRepeating() {}

signals:
    // The end of an open that was still going on when open() returned.
    void opened();
    void openFailed();
    void readyRead();
    // The open device stopped working (cable pulled, far end gone). Emitted at most once per open.
    void failed(const QString& description);
};

} // namespace linklayer
