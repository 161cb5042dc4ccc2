// MEWTOCOL over TCP, the window against a PLC behind a serial server on loopback (a QTcpServer
// that answers as fp0sim's responder does): polls answered, a reply split across two segments,
// the server gone and back (taken up with no box), nothing listening (one box naming HOST:PORT,
// then quiet tries), a frozen peer found by the reply timeout, and a name that does not resolve.
#include "link/portdevice.h"
#include "link/tcpdevice.h"
#include "panel/panelwindow.h"
#include "sim/memory.h"
#include "sim/responder.h"
#include "wording/wording.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct RecordingMessages : panel::MessageSeam {
    QStringList shown;
    void information(QWidget*, const QString& text) override { shown << text; }
};

// A serial server with one PLC behind it: one client at a time, a newer one takes over.
class PlcServer : public QObject {
public:
    bool splitReplies = false; // each reply in two segments, 20 ms apart
    bool frozen = false;       // reads on, answers nothing
    int limit = -1;            // answers no more than this many (-1: no limit)
    int answered = 0;
    int clients = 0;

    bool listen(quint16 port = 0) {
        if (!server_.listen(QHostAddress::LocalHost, port)) {
            return false;
        }
        connect(&server_, &QTcpServer::newConnection, this, &PlcServer::take, Qt::UniqueConnection);
        return true;
    }
    quint16 port() const { return port_ ? port_ : server_.serverPort(); }
    QString target() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(port()); }
    // The server goes away: the connection is closed and nothing listens any more.
    void stop() {
        port_ = server_.serverPort();
        server_.close();
        if (client_) {
            client_->abort();
            client_->deleteLater();
            client_ = nullptr;
        }
    }

private:
    void take() {
        while (QTcpSocket* next = server_.nextPendingConnection()) {
            if (client_) {
                client_->abort();
                client_->deleteLater();
            }
            client_ = next;
            ++clients;
            client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(client_, &QTcpSocket::readyRead, this,
                    [this, socket = client_] { read(socket); });
        }
    }
    void read(QTcpSocket* socket) {
        in_ += socket->readAll();
        qsizetype end = 0;
        while ((end = in_.indexOf('\r')) >= 0) {
            const std::string frame = in_.left(end + 1).toStdString();
            in_.remove(0, end + 1);
            const std::string reply = sim::respond(frame, memory_);
            if (frozen || reply.empty() || answered == limit) {
                continue;
            }
            ++answered;
            const QByteArray bytes = QByteArray::fromStdString(reply);
            if (!splitReplies) {
                socket->write(bytes);
                continue;
            }
            const qsizetype half = bytes.size() / 2;
            socket->write(bytes.left(half));
            socket->flush();
            QTimer::singleShot(20, socket,
                               [socket, rest = bytes.mid(half)] { socket->write(rest); });
        }
    }

    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    QByteArray in_;
    sim::Memory memory_;
    quint16 port_ = 0;
};

// The window as fp0panel builds it, opening `target` at start.
struct TcpWindow {
    RecordingMessages messages;
    panel::PanelWindow window{std::make_unique<linklayer::PortDevice>(),
                              [](int) { return QString(); }, messages};
    explicit TcpWindow(const QString& target) {
        panel::Choices c;
        c.port = target;
        window.setChoices(c, true);
        window.start();
    }
    QString status() const { return window.ui.linkStatus->text(); }
};

const QString kOk = wording::Wording::linkStatus(exchange::LinkStatus::Ok);
const QString kFailed = wording::Wording::linkStatus(exchange::LinkStatus::Failed);
const QString kClosed = wording::Wording::linkStatus(exchange::LinkStatus::ConnectionClosed);

// A port on loopback that nothing listens at.
quint16 deadPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestTcpDevice : public QObject {
    Q_OBJECT
private slots:
    void pollsAnswered();
    void replySplitInTwoSegments();
    void serverGoneAndBackTakenUpWithoutBox();
    void nothingListeningOneBoxNamingEndpoint();
    void hostNotFoundNamed();
    void frozenPeerEndsInReplyTimeout();
    void connectTimeout();
};

void TestTcpDevice::pollsAnswered() {
    PlcServer plc;
    QVERIFY(plc.listen());
    TcpWindow w(plc.target());
    QCOMPARE(w.window.ui.portList->currentText(), plc.target());
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered >= 10, 5000);
    QCOMPARE(w.status(), kOk);
    QVERIFY(!w.window.ui.replyDataBox->text().isEmpty());
    QCOMPARE(w.messages.shown, QStringList{});
}

void TestTcpDevice::replySplitInTwoSegments() {
    PlcServer plc;
    plc.splitReplies = true;
    plc.limit = 7;
    QVERIFY(plc.listen());
    TcpWindow w(plc.target());
    // Every reply was taken whole once its second half came, none timed out (a timeout starts
    // the cycle again at step 0): seven replies leave the cycle at step 2.
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered == 7 && w.window.scheduler.pollStep() == 2, 5000);
    QCOMPARE(w.status(), kOk);
    QCOMPARE(w.messages.shown, QStringList{});
}

void TestTcpDevice::serverGoneAndBackTakenUpWithoutBox() {
    PlcServer plc;
    QVERIFY(plc.listen());
    TcpWindow w(plc.target());
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered >= 5, 5000);
    plc.stop();
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kClosed, 3000);
    QVERIFY(!w.window.scheduler.portOpen());
    QVERIFY(w.window.portKeeper.retrying() || w.window.line.opening());
    QVERIFY(plc.listen(plc.port())); // the server is back on its port
    QElapsedTimer back;
    back.start();
    const int before = plc.answered;
    QTRY_VERIFY_WITH_TIMEOUT(plc.clients == 2, 5000);
    qInfo("taken up %lld ms after the listener came back", back.elapsed());
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered >= before + 5, 5000);
    QCOMPARE(w.status(), kOk);
    QCOMPARE(plc.clients, 2);
    QCOMPARE(w.messages.shown, QStringList{}); // a loss and its tries are quiet
}

void TestTcpDevice::nothingListeningOneBoxNamingEndpoint() {
    const quint16 port = deadPort();
    TcpWindow w(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    w.window.portKeeper.setRetryInterval(50);
    QTRY_COMPARE_WITH_TIMEOUT(w.messages.shown.size(), 1, 3000);
    QCOMPARE(w.window.line.errorKind(), linklayer::ErrorKind::ConnectionRefused);
    // The box of a refused connection, naming the endpoint as given.
    const QString target = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    QCOMPARE(w.messages.shown[0],
             wording::Wording::portError(0, target, linklayer::ErrorKind::ConnectionRefused,
                                         w.window.line.errorText()));
    // Quiet tries after it, and the endpoint taken up once something listens there.
    PlcServer plc;
    QTest::qWait(300);
    QCOMPARE(w.messages.shown.size(), 1);
    QVERIFY(plc.listen(port));
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered >= 5, 5000);
    QCOMPARE(w.messages.shown.size(), 1);
}

void TestTcpDevice::hostNotFoundNamed() {
    TcpWindow w(QStringLiteral("tcp://no-such-host.invalid:9094"));
    QTRY_COMPARE_WITH_TIMEOUT(w.messages.shown.size(), 1, 15000);
    const linklayer::ErrorKind kind = w.window.line.errorKind();
    // A resolver that cannot be reached at all says so as an unreachable network.
    QVERIFY2(kind == linklayer::ErrorKind::HostNotFound ||
                 kind == linklayer::ErrorKind::NetworkUnreachable ||
                 kind == linklayer::ErrorKind::ConnectTimeout,
             qPrintable(w.messages.shown[0]));
    QVERIFY2(w.messages.shown[0].count(QStringLiteral("tcp://no-such-host.invalid:9094")) == 1,
             qPrintable(w.messages.shown[0]));
}

void TestTcpDevice::frozenPeerEndsInReplyTimeout() {
    PlcServer plc;
    QVERIFY(plc.listen());
    TcpWindow w(plc.target());
    QTRY_VERIFY_WITH_TIMEOUT(plc.answered >= 5, 5000);
    plc.frozen = true; // the connection stays up, nothing answers
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kFailed, 3000);
    QVERIFY(w.window.scheduler.portOpen());
    plc.frozen = false;
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);
}

void TestTcpDevice::connectTimeout() {
    // A listener whose backlog is full leaves further connects unanswered on Linux; fill it.
    QTcpServer full;
    QVERIFY(full.listen(QHostAddress::LocalHost, 0));
    full.setMaxPendingConnections(0);
    full.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    linklayer::TcpDevice device;
    device.setConnectTimeout(300);
    bool failed = false;
    bool opened = false;
    connect(&device, &linklayer::LineDevice::openFailed, this, [&] { failed = true; });
    connect(&device, &linklayer::LineDevice::opened, this, [&] { opened = true; });
    for (int i = 0; i < 64 && !failed; ++i) {
        opened = false;
        QVERIFY(!device.open(QStringLiteral("tcp://127.0.0.1:%1").arg(full.serverPort()), {}));
        QVERIFY(device.isOpening());
        QTRY_VERIFY_WITH_TIMEOUT(opened || failed, 2000);
        if (opened) {
            // Taken into the backlog: keep it there and try the next.
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress::LocalHost, full.serverPort());
            filler->waitForConnected(100);
            fillers.push_back(std::move(filler));
        }
    }
    if (!failed) {
        QSKIP("this host's loopback answered every connect");
    }
    QCOMPARE(device.errorKind(), linklayer::ErrorKind::ConnectTimeout);
    QVERIFY(!device.isOpen());
    QVERIFY(!device.isOpening());
}

QTEST_MAIN(TestTcpDevice)
#include "test_tcpdevice.moc"
