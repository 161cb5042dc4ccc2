// The words an operator trips on, in each language the window speaks, on the real devices that
// give them: the boxes of a port that cannot be opened (a refused TCP endpoint, a held port, a
// path given as the port that is no serial device), the reply data box and the port list.
// Each row names what the text must show whole and what it must not say; the texts themselves
// come from the wording module.
#include "windowfixture.h"

#include "link/portdevice.h"
#include "link/qserialdevice.h"
#include "support/ptypair.h"
#include "wording/wording.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <sys/stat.h>

namespace {

enum class Words {
    RefusedTcp,      // --port tcp://127.0.0.1:P, nothing listening
    RefusedTcpAsCom, // Com1 = tcp://127.0.0.1:P
    HeldPort,        // a pty another program holds by its lock file
    DevNull,         // --port /dev/null
    Folder,          // --port a folder
    Fifo,            // --port a FIFO
    PlainFile,       // --port a plain file
    ComPlainFile,    // Com1 = a plain file
    ReplyData,       // DT0-DT4's 20 hex digits in the reply data box
    PortList,        // a long port name in the port list
};

enum class Tongue { Chinese, English };

// A port on loopback that nothing listens on.
quint16 deadPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Words of the other language left in `text` once the names it may quote (`names`: devices,
// programs, options, variables) are taken out: English words in a Chinese text, Chinese in an
// English one.
QStringList foreignWords(QString text, Tongue tongue, const QStringList& names) {
    for (const QString& name : names) {
        text.remove(name);
    }
    const QRegularExpression foreign(
        tongue == Tongue::Chinese ? QStringLiteral("[A-Za-z]{2,}")
                                  : QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]+"));
    QStringList found;
    for (auto m = foreign.globalMatch(text); m.hasNext();) {
        found << m.next().captured();
    }
    return found;
}

} // namespace

Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(Tongue)

class TestWords : public QObject {
    Q_OBJECT
private slots:
    void wordsThatMislead_data();
    void wordsThatMislead();
};

void TestWords::wordsThatMislead_data() {
    QTest::addColumn<Tongue>("tongue");
    QTest::addColumn<Words>("words");
    const struct {
        const char* name;
        Words words;
    } cases[] = {
        {"refused TCP endpoint", Words::RefusedTcp},
        {"refused TCP endpoint as Com1", Words::RefusedTcpAsCom},
        {"held port", Words::HeldPort},
        {"--port /dev/null", Words::DevNull},
        {"--port a folder", Words::Folder},
        {"--port a FIFO", Words::Fifo},
        {"--port a plain file", Words::PlainFile},
        {"Com1 a plain file", Words::ComPlainFile},
        {"reply data of DT0-DT4", Words::ReplyData},
        {"long name in the port list", Words::PortList},
    };
    for (const Tongue tongue : {Tongue::Chinese, Tongue::English}) {
        for (const auto& c : cases) {
            QTest::addRow("%s, %s", tongue == Tongue::Chinese ? "Chinese" : "English", c.name)
                << tongue << c.words;
        }
    }
}

void TestWords::wordsThatMislead() {
    QFETCH(Tongue, tongue);
    QFETCH(Words, words);
    // The window's translations as it loads them: Qt's own Chinese, or the window's English.
    QTranslator translator;
    QVERIFY(tongue == Tongue::Chinese
                ? translator.load(QStringLiteral("qtbase_zh_CN"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                : translator.load(QStringLiteral("fp0panel_en"), QStringLiteral(":/i18n")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const auto removeTranslator =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quint16 dead = deadPort();
    QVERIFY(dead != 0);
    const QString tcp = QStringLiteral("tcp://127.0.0.1:%1").arg(dead);
    const QString longName =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    PtyPair pty;
    linklayer::QSerialDevice holder; // the other program, for a held port
    QString target;                  // given as --port; empty: Com1
    QString com1 = dir.filePath(QStringLiteral("com1"));
    switch (words) {
    case Words::RefusedTcp:
        target = tcp;
        break;
    case Words::RefusedTcpAsCom:
        com1 = tcp;
        break;
    case Words::HeldPort:
        QVERIFY(pty.isOpen());
        target = pty.slavePath();
        QVERIFY(holder.open(target, linklayer::LineSettings{}));
        break;
    case Words::DevNull:
        target = QStringLiteral("/dev/null");
        break;
    case Words::Folder:
        target = dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        break;
    case Words::Fifo:
        target = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        break;
    case Words::PlainFile:
    case Words::ComPlainFile: {
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        (words == Words::PlainFile ? target : com1) = file.fileName();
        break;
    }
    case Words::ReplyData:
        break;
    case Words::PortList:
        target = longName;
        break;
    }

    if (words == Words::ReplyData) {
        // The longest data a poll's reply brings, every digit in sight at once.
        WindowFixture f;
        f.device->openablePaths = {QStringLiteral("/dev/com1")};
        f.window.start();
        f.tick();
        f.answer(QStringLiteral("%01$RD0102030405060708090A"));
        QLineEdit* box = f.window.ui.replyDataBox;
        const QString digits = QStringLiteral("0102030405060708090A");
        QCOMPARE(box->text(), digits);
        QCOMPARE(box->size(), QSize(129, 18)); // the layout's 1935 x 270 twips
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The last digit's ink, as the box draws it, against its ink in a box wide enough for
        // anything: a digit cut off, wholly or in part, leaves less.
        QLineEdit wide(&f.window);
        wide.setFont(box->font());
        wide.setGeometry(0, 0, 4 * box->width(), box->height());
        wide.show();
        const auto lastDigitInk = [](QLineEdit* shown, const QString& data) {
            const auto look = [shown](const QString& text) {
                shown->setText(text);
                shown->setCursorPosition(0); // as the window shows it
                return shown->grab().toImage();
            };
            const QImage with = look(data);
            const QImage without = look(data.chopped(1) + u' ');
            int columns = 0;
            for (int x = 0; x < with.width(); ++x) {
                for (int y = 0; y < with.height(); ++y) {
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        ++columns;
                        break;
                    }
                }
            }
            return columns;
        };
        // Digits and a letter, and the widest data DT0-DT4 can give.
        for (const QString& data : {digits, QString(20, u'D')}) {
            const int whole = lastDigitInk(&wide, data);
            QVERIFY(whole > 0);
            QVERIFY2(lastDigitInk(box, data) == whole,
                     qPrintable(QStringLiteral("%1: the last digit %2 columns of %3")
                                    .arg(data)
                                    .arg(lastDigitInk(box, data))
                                    .arg(whole)));
        }
        QVERIFY2(box->font().pointSizeF() >= 6, qPrintable(box->font().toString()));
        return;
    }

    RecordingMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::PortDevice>(), [&](int n) { return n == 1 ? com1 : QString(); },
        messages);
    if (!target.isEmpty()) {
        panel::Choices choices;
        choices.port = target;
        window.setChoices(choices, true); // as --port gives it
    }
    window.start();

    if (words == Words::PortList) {
        // Open or not, the entry is there. Under a style that drops the list down over the box
        // (Fusion) Qt widens the list itself; under one that unfolds it below (Windows) the
        // list is as wide as the box unless told otherwise. The closed box keeps its place.
        QComboBox* list = window.ui.portList;
        const QRect closed = list->geometry();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(list->currentText(), longName);
        const QString style = QApplication::style()->name();
        const auto restoreStyle = qScopeGuard([&style] { QApplication::setStyle(style); });
        for (const QString& under : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
            QVERIFY(QApplication::setStyle(under) != nullptr);
            list->showPopup();
            QAbstractItemView* view = list->view();
            QTRY_VERIFY(view->isVisible());
            for (int row = 0; row < list->count(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                const int need = view->sizeHintForIndex(index).width();
                QVERIFY2(view->viewport()->width() >= need,
                         qPrintable(QStringLiteral("%1: %2 needs %3 px, the list gives %4")
                                        .arg(under, list->itemText(row))
                                        .arg(need)
                                        .arg(view->viewport()->width())));
            }
            list->hidePopup();
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(list->geometry(), closed);
        }
        return;
    }

    // One box, the first failure's.
    QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), 1, 5000);
    const QString box = messages.shown.constFirst();
    const linklayer::ErrorKind kind = window.line.errorKind();
    const QString device = target.isEmpty() ? com1 : target;
    const int port = target.isEmpty() ? 1 : 0;
    QCOMPARE(box, wording::Wording::portError(port, device, kind, window.line.errorText(),
                                              window.portKeeper.lineSettings().baudRate,
                                              window.line.holder()));
    // The port and its device named once, as given.
    QVERIFY2(box.count(device) == 1, qPrintable(box));
    QStringList names = {device, QStringLiteral("Com1")};

    switch (words) {
    case Words::RefusedTcp:
    case Words::RefusedTcpAsCom: {
        QCOMPARE(kind, linklayer::ErrorKind::ConnectionRefused);
        QVERIFY2(box.count(QStringLiteral("127.0.0.1:%1").arg(dead)) == 1, qPrintable(box));
        break;
    }
    case Words::HeldPort: {
        QCOMPARE(kind, linklayer::ErrorKind::InUse);
        // The holder is this test itself, named by its name and PID, with its lock file.
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        const QString self = QString::fromLocal8Bit(comm.readAll().trimmed());
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString lock = linklayer::lockFilePath(target);
        for (const QString& named : {self, pid, lock}) {
            QVERIFY2(box.contains(named), qPrintable(named + QStringLiteral(" in ") + box));
        }
        // Not the device layer's own text, which calls it a permission error.
        QVERIFY2(!box.contains(window.line.errorText()), qPrintable(box));
        names << self << lock;
        break;
    }
    case Words::DevNull:
    case Words::Folder:
    case Words::Fifo:
    case Words::PlainFile:
        QCOMPARE(kind, linklayer::ErrorKind::NotSerial);
        // What to do with a path given as the port: give another with --port or choose a
        // Com n; no variable of a Com 0 that does not exist.
        QVERIFY2(box.contains(QStringLiteral("--port")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("FP0PANEL_COM")), qPrintable(box));
        names << QStringLiteral("--port") << QStringLiteral("/dev/ttyUSB0");
        break;
    case Words::ComPlainFile:
        QCOMPARE(kind, linklayer::ErrorKind::NotSerial);
        QVERIFY2(box.contains(QStringLiteral("FP0PANEL_COM1 ")), qPrintable(box));
        QVERIFY2(!box.contains(QStringLiteral("--port")), qPrintable(box));
        names << QStringLiteral("FP0PANEL_COM1");
        break;
    case Words::ReplyData:
    case Words::PortList:
        break;
    }
    // The device layer's text in brackets is the system's (errno's words, in its locale),
    // except where the box leaves it out.
    if (words != Words::HeldPort) {
        names << window.line.errorText();
    }
    const QStringList foreign = foreignWords(box, tongue, names);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(u' ') + QStringLiteral(" in ") + box));
}

QTEST_MAIN(TestWords)
#include "test_words.moc"
