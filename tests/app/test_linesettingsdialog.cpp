// The line settings dialog on its own: each entry read with its option's check, a bad one
// refused in the dialog with the focus on it and nothing handed on, Cancel handing on nothing.
#include "panel/linesettingsdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Opens a LineSettingsDialog on a known line and works it as a user would: fill the three boxes,
// press a button, then look at the result, the line handed back and the refusal label. Each test
// run builds its own Dialog, so no entry carries over to the next row. The refused column of
// entriesChecked_data decides whether entriesChecked expects the entered line or the one given.
struct Dialog {
    // Declared before dialog because members are built in declaration order and dialog is built
    // from it.
    const panel::LineChoice given{3, 9600, 10};
    panel::LineSettingsDialog dialog{given};
    QLineEdit* station = dialog.findChild<QLineEdit*>(QStringLiteral("stationBox"));
    QComboBox* rate = dialog.findChild<QComboBox*>(QStringLiteral("rateList"));
    QLineEdit* gap = dialog.findChild<QLineEdit*>(QStringLiteral("gapBox"));
    QLabel* refusal = dialog.findChild<QLabel*>(QStringLiteral("refusal"));
    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons"));

    Dialog() {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }
    // setText puts in text that a validator on the box would stop while typing, so bad entries
    // reach the check made on Ok.
    void enter(const QString& s, const QString& r, const QString& g) {
        station->setText(s);
        rate->setCurrentText(r);
        gap->setText(g);
    }
    void click(QDialogButtonBox::StandardButton which) { buttons->button(which)->click(); }
};

} // namespace

class TestLineSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void showsTheLineGiven();
    void entriesChecked_data();
    void entriesChecked();
    void refusedThenCorrected();
    void cancelHandsNothingOn();
};

void TestLineSettingsDialog::showsTheLineGiven() {
    Dialog d;
    QVERIFY(d.station && d.rate && d.gap && d.refusal && d.buttons);
    QCOMPARE(d.station->text(), QStringLiteral("3"));
    QCOMPARE(d.rate->currentText(), QStringLiteral("9600"));
    QCOMPARE(d.gap->text(), QStringLiteral("10"));
    QVERIFY(!d.refusal->isVisible());
    // Every rate the options take is in the list, and only those.
    QStringList rates;
    for (int i = 0; i < d.rate->count(); ++i) {
        rates << d.rate->itemText(i);
    }
    QCOMPARE(rates, (QStringList{"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
}

void TestLineSettingsDialog::entriesChecked_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<int>("refused"); // a LineSettingsDialog::Field, or -1: accepted
    QTest::addColumn<int>("wantStation");
    QTest::addColumn<int>("wantBaud");
    QTest::addColumn<int>("wantGap");
    using F = panel::LineSettingsDialog::Field;
    const auto good = [](const char* name, const char* s, const char* r, const char* g, int ws,
                         int wb, int wg) {
        QTest::newRow(name) << QString::fromLatin1(s) << QString::fromLatin1(r)
                            << QString::fromLatin1(g) << -1 << ws << wb << wg;
    };
    // The three zeros are fillers, since entriesChecked fetches the wanted values only for
    // accepted rows.
    const auto bad = [](const char* name, const char* s, const char* r, const char* g, F field) {
        QTest::newRow(name) << QString::fromLatin1(s) << QString::fromLatin1(r)
                            << QString::fromLatin1(g) << int(field) << 0 << 0 << 0;
    };
    good("lowest of each", "1", "2400", "0", 1, 2400, 0);
    good("highest of each", "99", "115200", "1000", 99, 115200, 1000);
    // Zeros in front do not make an octal number: 010 reads as 10, not 8.
    good("leading zeros", "07", "19200", "010", 7, 19200, 10);
    bad("station 0", "0", "9600", "10", F::Station);
    bad("station 100", "100", "9600", "10", F::Station);
    bad("station empty", "", "9600", "10", F::Station);
    // A plain QString::toInt would turn +7 into 7, which is in range, so the form of the entry has
    // to be checked as well as its value.
    bad("station with a sign", "+7", "9600", "10", F::Station);
    bad("station with a space", " 7", "9600", "10", F::Station);
    bad("station in words", "seven", "9600", "10", F::Station);
    bad("rate not listed", "5", "1200", "10", F::Rate);
    // Lies between two listed rates, so a check of lowest and highest alone would let it through.
    bad("rate off by one", "5", "9601", "10", F::Rate);
    bad("rate empty", "5", "", "10", F::Rate);
    bad("rate in words", "5", "fast", "10", F::Rate);
    bad("gap 1001", "5", "9600", "1001", F::Gap);
    bad("gap negative", "5", "9600", "-1", F::Gap);
    bad("gap with a fraction", "5", "9600", "2.5", F::Gap);
    bad("gap empty", "5", "9600", "", F::Gap);
    // With several bad entries the refusal goes to the first in the order station, rate, gap, so
    // only one box is named at a time.
    bad("every entry bad: the station first", "0", "fast", "-1", F::Station);
    bad("rate and gap bad: the rate first", "5", "9601", "1001", F::Rate);
}

void TestLineSettingsDialog::entriesChecked() {
    QFETCH(QString, station);
    QFETCH(QString, rate);
    QFETCH(QString, gap);
    QFETCH(int, refused);
    Dialog d;
    d.enter(station, rate, gap);
    d.click(QDialogButtonBox::Ok);
    if (refused < 0) {
        QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
        QVERIFY(!d.dialog.isVisible());
        QFETCH(int, wantStation);
        QFETCH(int, wantBaud);
        QFETCH(int, wantGap);
        QCOMPARE(d.dialog.line(), (panel::LineChoice{wantStation, wantBaud, wantGap}));
        return;
    }
    const auto field = panel::LineSettingsDialog::Field(refused);
    QVERIFY(d.dialog.isVisible());
    // Rejected is 0, also the result a dialog starts with, so the visible check above is what
    // tells a refusal from a closed dialog.
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(d.dialog.line(), d.given); // nothing handed on
    QVERIFY(d.refusal->isVisible());
    QCOMPARE(d.refusal->text(), panel::LineSettingsDialog::refusal(field));
    QWidget* const box =
        field == panel::LineSettingsDialog::Field::Station ? static_cast<QWidget*>(d.station)
        : field == panel::LineSettingsDialog::Field::Rate  ? static_cast<QWidget*>(d.rate)
                                                           : d.gap;
    QWidget* const focus = d.dialog.focusWidget();
    // A combo box can hold a line edit of its own, so focus on a widget inside the box counts too.
    QVERIFY2(focus == box || box->isAncestorOf(focus), qPrintable(focus->objectName()));
}

void TestLineSettingsDialog::refusedThenCorrected() {
    Dialog d;
    d.enter(QStringLiteral("5"), QStringLiteral("9600"), QStringLiteral("1001"));
    d.click(QDialogButtonBox::Ok);
    QVERIFY(d.dialog.isVisible());
    QVERIFY(d.refusal->isVisible());
    d.gap->clear();
    // Key events reach the box as typing does, so textEdited is emitted as well as textChanged;
    // setText emits only the second.
    QTest::keyClicks(d.gap, QStringLiteral("0"));
    QVERIFY(!d.refusal->isVisible()); // an edit makes the refusal old
    d.click(QDialogButtonBox::Ok);
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
    // Station 5 and rate 9600 come from the first try: the refusal left them in their boxes.
    QCOMPARE(d.dialog.line(), (panel::LineChoice{5, 9600, 0}));
}

void TestLineSettingsDialog::cancelHandsNothingOn() {
    Dialog d;
    // All three entries pass the checks and differ from given, so Cancel alone accounts for the
    // unchanged line.
    d.enter(QStringLiteral("42"), QStringLiteral("57600"), QStringLiteral("0"));
    d.click(QDialogButtonBox::Cancel);
    QCOMPARE(d.dialog.result(), int(QDialog::Rejected));
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.line(), d.given);
}

QTEST_MAIN(TestLineSettingsDialog)
#include "test_linesettingsdialog.moc"
