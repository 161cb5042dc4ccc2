// What the window says when a command does not end in its effect: the PLC's refusal, a reply that
// never comes, a click with no port open. And that success says nothing.
#include "windowfixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

const QString kLinkOkText = wording::Wording::linkStatus(exchange::LinkStatus::Ok);
const QString kLinkFailedText = wording::Wording::linkStatus(exchange::LinkStatus::Failed);

// The operator's commands, each with what it is called in the window's messages.
struct Click {
    const char* key;
    QString name;
    std::function<void(panel::PanelWindow&)> run;
};

// A command as the messages name it: its button's caption and what it acts on.
QString named(const QString& caption, const char* subject) {
    return caption + u' ' + QLatin1String(subject);
}

const QList<Click>& clicks() {
    const wording::WindowWords words = wording::Wording::window();
    static const QList<Click> all = {
        {"run", words.runButton, [](panel::PanelWindow& w) { w.switchToRun(); }},
        {"prog", words.progButton, [](panel::PanelWindow& w) { w.switchToProg(); }},
        {"set", named(words.setButton, "X0001"),
         [](panel::PanelWindow& w) {
             w.ui.contactXOption->setChecked(true);
             w.ui.contactAddress->setText(QStringLiteral("1"));
             w.setContact();
         }},
        {"reset", named(words.resetButton, "Y001F"),
         [](panel::PanelWindow& w) {
             w.ui.contactYOption->setChecked(true);
             w.ui.contactAddress->setText(QStringLiteral("1F"));
             w.resetContact();
         }},
        {"query", named(words.queryButton, "R0005"),
         [](panel::PanelWindow& w) {
             w.ui.contactAddress->setText(QStringLiteral("5"));
             w.queryContact();
         }},
        {"read", named(words.readButton, "DT20000"),
         [](panel::PanelWindow& w) {
             w.ui.registerAddress->setText(QStringLiteral("20000"));
             w.readRegister();
         }},
        {"write", named(words.writeButton, "DT100"),
         [](panel::PanelWindow& w) {
             w.ui.registerAddress->setText(QStringLiteral("100"));
             w.ui.registerValue->setText(QStringLiteral("5"));
             w.writeRegister();
         }},
    };
    return all;
}

const Click* clickNamed(const QString& key) {
    for (const Click& c : clicks()) {
        if (key == QLatin1String(c.key)) {
            return &c;
        }
    }
    return nullptr;
}

// Reports of the exchange open their box from the event loop: let it run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// A window that has shown one whole poll cycle, so the display holds values to keep.
struct Started : WindowFixture {
    Started() {
        window.start();
        for (const char* reply : {"%01$RD01000200030004000500", "%01$RC10101010", "%01$RC0F00",
                                  "%01$RCF000", "%01$RT0523058100000000"}) {
            tick();
            answer(QString::fromLatin1(reply));
        }
        // Time is stepped by hand here: the reply timer must not end a wait of its own on a
        // machine slow enough (the sanitizers beside other tests) to take a second for a row.
        window.ui.timeoutList->setCurrentIndex(9);
        window.applyChosenTimeout();
        // Nor may the send tick send on its own while the events settle.
        window.scheduler.setTickInterval(3600 * 1000);
        // As a read and a query before this one left them.
        window.ui.registerValue->setText(QStringLiteral("kept"));
        window.ui.contactLamp->setColor(panel::PanelWindow::kLampOn);
    }
    QStringList display() const {
        QStringList d;
        for (QLineEdit* box : window.ui.registerBoxes) {
            d << box->text();
        }
        d << window.ui.replyDataBox->text() << window.ui.registerValue->text()
          << window.ui.contactLamp->color().name() << window.ui.inputLamps[0]->color().name();
        return d;
    }
};

} // namespace

class TestFailures : public QObject {
    Q_OBJECT
private slots:
    void errorReplies_data();
    void errorReplies();
    void successIsQuiet_data();
    void successIsQuiet();
    void unansweredCommandIsReported();
    void lostPortIsReported();
    void clickWithoutPortIsRefused_data();
    void clickWithoutPortIsRefused();
    void boxesComeOneAtATime();
    void entryThatIsNoNumberSendsNothing();
};

void TestFailures::errorReplies_data() {
    QTest::addColumn<QString>("command"); // a click, or "poll"
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("listed"); // false: a code the protocol does not list
    const QList<QPair<int, bool>> codes = {
        {40, true}, {41, true}, {42, true}, {43, true},  {50, true}, {51, true},
        {52, true}, {53, true}, {60, true}, {61, true},  {62, true}, {63, true},
        {65, true}, {66, true}, {67, true}, {70, false}, {4, false},
    };
    QStringList commands = {QStringLiteral("poll")};
    for (const Click& c : clicks()) {
        commands << QString::fromLatin1(c.key);
    }
    for (const QString& command : commands) {
        for (const auto& [code, listed] : codes) {
            QTest::addRow("%s %02d", qPrintable(command), code) << command << code << listed;
        }
    }
}

void TestFailures::errorReplies() {
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(bool, listed);
    Started f;
    const Click* click = clickNamed(command);
    if (click) {
        click->run(f.window);
        QVERIFY(f.window.scheduler.requestPending());
    }
    const QStringList before = f.display();
    QVERIFY(!f.tick().isEmpty());
    const QString digits = QStringLiteral("%1").arg(code, 2, 10, QChar(u'0'));
    const QString error = protocol::frame(QStringLiteral("%01!") + digits);
    QCOMPARE(error.size(), 9);
    f.device->feed(protocol::toWire(error));
    settle();

    // The wait ends with the ninth character, whatever the normal reply's length.
    QVERIFY(!f.window.scheduler.awaitingReply());
    QVERIFY(f.window.scheduler.ticking());
    QVERIFY(!f.window.scheduler.requestPending());
    // A refused read or query leaves no value or state of an earlier one beside its address.
    QStringList after = before;
    if (command == u"read") {
        after[6].clear();
    } else if (command == u"query") {
        after[7] = QColor(panel::ui::kQueryLampUnknown).name();
    }
    QCOMPARE(f.display(), after);
    if (!click) {
        // A poll's refusal is no operator's business: like a timeout, without a box.
        QCOMPARE(f.window.ui.linkStatus->text(), kLinkFailedText);
        QCOMPARE(f.window.scheduler.pollStep(), 0);
        QVERIFY(f.messages.shown.isEmpty());
        return;
    }
    // The link works; the PLC refused, and says why.
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkOkText);
    const QString meaning = wording::Wording::errorMeaning(code);
    QCOMPARE(meaning.isEmpty(), !listed);
    QCOMPARE(f.messages.shown,
             QStringList{wording::Wording::failure(exchange::Failure::Refused, click->name,
                                                   QStringLiteral("Com1"), code, 1)});
    const QString& box = f.messages.shown[0];
    QVERIFY2(box.contains(click->name) && box.contains(digits) && box.contains(meaning),
             qPrintable(box));
    // The polls go on.
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
}

void TestFailures::successIsQuiet_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::newRow("run") << "run"
                         << "%01$RM";
    QTest::newRow("set") << "set"
                         << "%01$WC";
    QTest::newRow("query") << "query"
                           << "%01$RC1";
    QTest::newRow("read") << "read"
                          << "%01$RD0100";
    QTest::newRow("write") << "write"
                           << "%01$WD";
}

void TestFailures::successIsQuiet() {
    QFETCH(QString, command);
    QFETCH(QString, reply);
    Started f;
    clickNamed(command)->run(f.window);
    f.tick();
    f.answer(reply);
    settle();
    QVERIFY(!f.window.scheduler.requestPending());
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkOkText);
    QVERIFY(f.messages.shown.isEmpty());
}

void TestFailures::unansweredCommandIsReported() {
    Started f;
    f.window.ui.timeoutList->setCurrentIndex(2);
    f.window.applyChosenTimeout();
    clickNamed(QStringLiteral("write"))->run(f.window);
    QVERIFY(f.tick().startsWith("%01#WDD"));
    f.window.scheduler.onReplyTimeout();
    settle();
    QCOMPARE(f.window.ui.linkStatus->text(), kLinkFailedText);
    // The box of a write that may or may not have been carried out, with the timeout chosen.
    QCOMPARE(f.messages.shown,
             QStringList{wording::Wording::failure(exchange::Failure::NoReply,
                                                   clickNamed(QStringLiteral("write"))->name,
                                                   QStringLiteral("Com1"), 0, 3)});
    QVERIFY(!f.window.scheduler.requestPending());
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
}

void TestFailures::lostPortIsReported() {
    Started f;
    clickNamed(QStringLiteral("set"))->run(f.window);
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    settle();
    QCOMPARE(f.messages.shown,
             QStringList{wording::Wording::failure(exchange::Failure::PortLostAfterSend,
                                                   clickNamed(QStringLiteral("set"))->name,
                                                   QStringLiteral("Com1"), 0, 1)});
    QCOMPARE(f.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::PortMissing));
}

void TestFailures::clickWithoutPortIsRefused_data() {
    QTest::addColumn<QString>("command");
    for (const Click& c : clicks()) {
        QTest::newRow(c.key) << QString::fromLatin1(c.key);
    }
}

void TestFailures::clickWithoutPortIsRefused() {
    QFETCH(QString, command);
    WindowFixture f;
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.window.start();
    QCOMPARE(f.messages.shown.size(), 1); // Com1 did not open
    const Click* click = clickNamed(command);
    click->run(f.window);
    QCOMPARE(f.messages.shown.size(), 2);
    const QString& box = f.messages.shown[1];
    QVERIFY2(box.contains(QStringLiteral("Com1")), qPrintable(box));
    QVERIFY2(box.contains(click->name), qPrintable(box));
    QVERIFY(!f.window.scheduler.requestPending());
    // Nothing is queued: when a port opens, only the polls go out.
    f.window.ui.portList->setCurrentIndex(1);
    f.window.openChosenPort();
    QVERIFY(f.window.scheduler.portOpen());
    f.device->writes.clear();
    for (int i = 0; i < 5; ++i) {
        f.tick();
        f.window.scheduler.onReplyTimeout();
    }
    QCOMPARE(f.device->writes.size(), 5);
    for (const QByteArray& frame : f.device->writes) {
        QVERIFY2(frame.startsWith("%01#RDD0000000004"), frame.constData());
    }
}

namespace {
// Answers each box by running the next step of the test while it is open, as the event loop
// under a modal box would.
struct NestingMessages : panel::MessageSeam {
    QStringList shown;
    int depth = 0;
    int deepest = 0;
    std::function<void()> whileOpen;
    void information(QWidget*, const QString& text) override {
        ++depth;
        deepest = std::max(deepest, depth);
        shown << text;
        if (auto step = std::exchange(whileOpen, nullptr)) {
            step();
        }
        --depth;
    }
};
} // namespace

void TestFailures::boxesComeOneAtATime() {
    NestingMessages messages;
    auto* device = new linklayer::MemoryDevice;
    panel::PanelWindow window(
        std::unique_ptr<linklayer::LineDevice>(device),
        [](int n) { return QStringLiteral("/dev/com%1").arg(n); }, messages);
    window.start();
    window.switchToRun();
    window.scheduler.onSendTick();
    // While the refusal's box is open, the exchange goes on and a second command goes unanswered.
    messages.whileOpen = [&] {
        window.switchToProg();
        window.scheduler.onSendTick();
        window.scheduler.onReplyTimeout();
        settle();
        QCOMPARE(messages.shown.size(), 1); // not yet: the first box is still open
    };
    device->feed(protocol::toWire(protocol::frame(u"%01!63")));
    settle();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.deepest, 1);
    QCOMPARE(messages.shown[0], wording::Wording::failure(exchange::Failure::Refused,
                                                          wording::Wording::window().runButton,
                                                          QStringLiteral("Com1"), 63, 1));
    QVERIFY(messages.shown[1].contains(wording::Wording::window().progButton));
}

void TestFailures::entryThatIsNoNumberSendsNothing() {
    Started f;
    f.window.ui.registerAddress->setText(QStringLiteral("100"));
    f.window.ui.registerValue->setText(QStringLiteral("12ab"));
    f.window.writeRegister();
    QCOMPARE(f.messages.shown,
             QStringList{wording::Wording::refusal(commands::RefusalKind::InvalidValue)});
    QVERIFY(!f.window.scheduler.requestPending());
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
    f.window.ui.registerAddress->setText(QStringLiteral("12abc"));
    f.window.readRegister();
    QCOMPARE(f.messages.shown.last(), wording::Wording::refusal(commands::RefusalKind::NoAddress));
    QVERIFY(!f.window.scheduler.requestPending());
}

QTEST_MAIN(TestFailures)
#include "test_failures.moc"
