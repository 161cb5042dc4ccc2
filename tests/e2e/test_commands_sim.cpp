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
    s.form.Load();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Picture1[0]->color(), Form1::ModeLit, 3000);
    s.form.Command2Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("prog"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Picture1[1]->color(), Form1::ModeLit, 3000);
    s.form.Command1Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("mode")), QStringLiteral("run"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Picture1[0]->color(), Form1::ModeLit, 3000);
    QCOMPARE(s.received().count(QStringLiteral("%01#RMP")), 1);
    QCOMPARE(s.received().count(QStringLiteral("%01#RMR")), 1);
}

void TestCommandsSim::setAndResetContacts() {
    SimForm s;
    s.form.Load();
    s.form.ui.Option9->click(); // Y
    s.form.ui.Text3->setText(QStringLiteral("3"));
    s.form.Command8Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("1"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape2[3]->color(), Form1::LampOn, 3000);
    s.form.Command7Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get Y3")), QStringLiteral("0"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape2[3]->color(), Form1::LampOff, 3000);

    s.form.ui.Option10->click(); // R
    s.form.ui.Text3->setText(QStringLiteral("5"));
    s.form.Command8Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape3[5]->color(), Form1::LampOn, 3000);
    QCOMPARE(s.must(QStringLiteral("get R5")), QStringLiteral("1"));
    s.form.Command7Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape3[5]->color(), Form1::LampOff, 3000);
    const QStringList frames = s.received();
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00031")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSY00030")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00051")), 1);
    QCOMPARE(frames.count(QStringLiteral("%01#WCSR00050")), 1);
}

void TestCommandsSim::queryLightsLamp() {
    SimForm s;
    s.must(QStringLiteral("set R1F 1"));
    s.form.Load();
    s.form.ui.Text3->setText(QStringLiteral("1f"));
    s.form.Command9Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape8->color(), Form1::LampOn, 3000);
    s.form.ui.Text3->setText(QStringLiteral("1E"));
    s.form.Command9Click();
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Shape8->color(), Form1::LampOff, 3000);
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
    s.form.Load();
    (hex ? s.form.ui.Option2 : s.form.ui.Option1)->click();
    (sixteenBit ? s.form.ui.Option3 : s.form.ui.Option4)->click();
    s.form.ui.Text1->setText(QStringLiteral("2"));
    s.form.ui.Text2->setText(typed);
    s.form.Command5Click(1);
    const QString get = sixteenBit ? QStringLiteral("get DT2") : QStringLiteral("get DDT2");
    QTRY_COMPARE_WITH_TIMEOUT(s.must(get), held, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Text5[2]->text(), shown, 3000);
    QVERIFY(s.messages.shown.isEmpty());
}

void TestCommandsSim::readRegister() {
    SimForm s;
    s.must(QStringLiteral("set DDT10 -123456"));
    s.form.Load();
    s.form.ui.Text1->setText(QStringLiteral("10"));
    s.form.ui.Option4->click();
    s.form.Command5Click(0);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Text2->text(), QStringLiteral("-123456"), 3000);
    s.form.ui.Option2->click();
    s.form.Command5Click(0);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Text2->text(), QStringLiteral("FFFE1DC0"), 3000);
    s.form.ui.Option3->click();
    s.form.Command5Click(0);
    QTRY_COMPARE_WITH_TIMEOUT(s.form.ui.Text2->text(), QStringLiteral("1DC0"), 3000);
    // What a read shows writes back unchanged.
    s.form.Command5Click(1);
    QTRY_VERIFY_WITH_TIMEOUT(s.received().contains(QStringLiteral("%01#WDD0001000010C01D")), 3000);
    QCOMPARE(s.must(QStringLiteral("get DDT10")), QStringLiteral("4294843840")); // -123456
}

QTEST_MAIN(TestCommandsSim)
#include "test_commands_sim.moc"
