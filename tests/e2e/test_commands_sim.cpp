// The operator commands, clicked in this process, against fp0sim on a real pty.
#include "simform.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

class TestCommandsSim : public QObject {
    Q_OBJECT
private slots:
    void runAndProg();
    void setAndResetContacts();
    void queryLightsLamp();
    void writeRegister_data();
    void writeRegister();
    void readRegister();
};

void TestCommandsSim::runAndProg() {
    SimForm s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.form.start();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.modeLamps[0]->color(), PanelWindow::kModeLit, 3000);
    s.form.switchToProg();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("prog"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.modeLamps[1]->color(), PanelWindow::kModeLit, 3000);
    s.form.switchToRun();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("run"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.modeLamps[0]->color(), PanelWindow::kModeLit, 3000);
    QCOMPARE(s.received().count(QStringLiteral("%01#RMP")), 1);
    QCOMPARE(s.received().count(QStringLiteral("%01#RMR")), 1);
}

void TestCommandsSim::setAndResetContacts() {
    SimForm s;
    s.form.start();
    s.form.ui.contactYOption->click(); // Y
    s.form.ui.contactAddress->setText(QStringLiteral("3"));
    s.form.setContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("1"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.outputLamps[3]->color(), PanelWindow::kLampOn, 3000);
    s.form.resetContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("0"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.outputLamps[3]->color(), PanelWindow::kLampOff, 3000);

    s.form.ui.contactROption->click(); // R
    s.form.ui.contactAddress->setText(QStringLiteral("5"));
    s.form.setContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.relayLamps[5]->color(), PanelWindow::kLampOn, 3000);
    QCOMPARE(s.must(QStringLiteral("get R5")), QStringLiteral("1"));
    s.form.resetContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.relayLamps[5]->color(), PanelWindow::kLampOff, 3000);
    const QStringList frames = s.received();
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00031")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00030")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00051")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00050")), 1);
}

void TestCommandsSim::queryLightsLamp() {
    SimForm s;
    s.must(QStringLiteral("set R1F 1"));
    s.form.start();
    s.form.ui.contactAddress->setText(QStringLiteral("1f"));
    s.form.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.contactLamp->color(), PanelWindow::kLampOn, 3000);
    s.form.ui.contactAddress->setText(QStringLiteral("1E"));
    s.form.queryContact();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.contactLamp->color(), PanelWindow::kLampOff, 3000);
    QVERIFY(s.received().contains(QStringLiteral("%01#RCP1R001F")));
}

void TestCommandsSim::writeRegister_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");  // DT2 or DDT2 as the simulator reports it, unsigned
    QTest::addColumn<QString>("shown"); // Text5 (2)
    QTest::newRow("decimal 16") << false << true << "-2"
                                << "65534"
                                << "-2";
    QTest::newRow("hex 16") << true << true << "3e8"
                            << "1000"
                            << "1000";
    QTest::newRow("decimal 32") << false << false << "123456"
                                << "123456"
                                << "-7616";
    QTest::newRow("hex 32") << true << false << "FFFFFFFE"
                            << "4294967294"
                            << "-2";
}

void TestCommandsSim::writeRegister() {
    QFETCH(bool, hex);
    QFETCH(bool, sixteenBit);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    QFETCH(QString, shown);
    SimForm s;
    s.form.start();
    (hex ? s.form.ui.hexOption : s.form.ui.decimalOption)->click();
    (sixteenBit ? s.form.ui.bits16Option : s.form.ui.bits32Option)->click();
    s.form.ui.registerAddress->setText(QStringLiteral("2"));
    s.form.ui.registerValue->setText(typed);
    s.form.writeRegister();
    const QString get = sixteenBit ? QStringLiteral("get DT2") : QStringLiteral("get DDT2");
    QTRY_COMPARE_WITH_TIMEOUT(s.must(get), held, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.registerBoxes[2]->text(), shown, 3000);
    QVERIFY(s.messages.shown.isEmpty());
}

void TestCommandsSim::readRegister() {
    SimForm s;
    s.must(QStringLiteral("set DDT10 -123456"));
    s.form.start();
    s.form.ui.registerAddress->setText(QStringLiteral("10"));
    s.form.ui.bits32Option->click();
    s.form.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.registerValue->text(), QStringLiteral("-123456"), 3000);
    s.form.ui.hexOption->click();
    s.form.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.registerValue->text(), QStringLiteral("FFFE1DC0"), 3000);
    s.form.ui.bits16Option->click();
    s.form.readRegister();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.registerValue->text(), QStringLiteral("1DC0"), 3000);
    // What a read shows writes back unchanged.
    s.form.writeRegister();
    QTRY_VERIFY_WITH_TIMEOUT(s.received().contains(QStringLiteral("%01#WDD0001000010C01D")), 3000);
    QCOMPARE(s.must(QStringLiteral("get DDT10")), QStringLiteral("4294843840")); // -123456
}

QTEST_MAIN(TestCommandsSim)
#include "test_commands_sim.moc"
