// What is drawn once and copied afterwards (text-box panels, the locked boxes) must look
// exactly as it looks drawn afresh, and must never show a look that is no longer current.

#include "panel/ui/displaybox.h"
#include "panel/ui/panelstyle.h"

#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>

namespace {

const QColor kWindowWhite(255, 255, 255);
const QColor kPink(255, 192, 192);

void tint(QLineEdit* box) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, kPink);
    box->setPalette(p);
}

void showText(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

// Two boxes side by side on a white window, as the window holds them: one drawn afresh by the
// plain line edit, one under test.
struct Host {
    QWidget window;
    QLineEdit* fresh = new QLineEdit(&window);
    QLineEdit* tested = nullptr;

    explicit Host(QLineEdit* box) : tested(box) {
        window.setAutoFillBackground(true);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, kWindowWhite);
        window.setPalette(p);
        window.resize(300, 60);
        box->setParent(&window);
        fresh->setGeometry(10, 10, 129, 18);
        tested->setGeometry(150, 10, 129, 18);
        fresh->setReadOnly(true);
        tested->setReadOnly(true);
        // Neither takes the focus when the window shows: its frame would tell them apart.
        fresh->setFocusPolicy(Qt::NoFocus);
        tested->setFocusPolicy(Qt::NoFocus);
        tint(fresh);
        tint(tested);
    }
    void show(const QString& text) {
        showText(fresh, text);
        showText(tested, text);
    }
    // Lets the window paint, and what it queued after painting run, as between two replies.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Both boxes as the window shows them.
    bool same() {
        const QImage all = window.grab().toImage();
        const QImage a = all.copy(fresh->geometry());
        const QImage b = all.copy(tested->geometry());
        return a == b;
    }
};

} // namespace

class TestCopies : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void panelCopyLooksFresh_data() { texts_data(); }
    void panelCopyLooksFresh();
    void displayBoxCopyLooksFresh_data() { texts_data(); }
    void displayBoxCopyLooksFresh();
    void displayBoxFollowsItsText();
    void selectionIsDrawnAfresh();
};

void TestCopies::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("poll data, wider than the box") << QStringLiteral("00000000000000000123");
    QTest::newRow("short") << QStringLiteral("1");
    QTest::newRow("empty") << QString();
    QTest::newRow("Chinese") << QStringLiteral("编程电缆接PLC编程口，站号01");
}

void TestCopies::panelCopyLooksFresh() {
    QFETCH(QString, text);
    panel::ui::PanelStyle style(QStyleFactory::create(QApplication::style()->name()));
    Host h(new QLineEdit);
    h.tested->setStyle(&style);
    h.show(text);
    for (int pass = 0; pass < 3; ++pass) { // the first draws, the others copy
        QVERIFY(h.same());
    }
    h.fresh->setEnabled(false);
    h.tested->setEnabled(false);
    QVERIFY(h.same());
}

void TestCopies::displayBoxCopyLooksFresh() {
    QFETCH(QString, text);
    auto* box = new panel::ui::DisplayBox;
    Host h(box);
    h.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window));
    h.show(text);
    // Drawn afresh twice, then copied.
    for (int pass = 0; pass < 4; ++pass) {
        QVERIFY2(h.same(), qPrintable(QStringLiteral("pass %1").arg(pass)));
        Host::settle();
    }
    QVERIFY(box->copiesShown() > 0);
}

void TestCopies::displayBoxFollowsItsText() {
    auto* box = new panel::ui::DisplayBox;
    Host h(box);
    h.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window));
    // The five poll texts in turn, many times: each shows its own text, copied or not.
    const QStringList texts = {QStringLiteral("00000000000000000000"), QStringLiteral("01"),
                               QStringLiteral("0000000000000001"), QStringLiteral("1"),
                               QStringLiteral("2")};
    for (int round = 0; round < 4; ++round) {
        for (const QString& text : texts) {
            h.show(text);
            Host::settle();
            QVERIFY2(h.same(), qPrintable(text));
            Host::settle();
        }
    }
    QVERIFY(box->copiesShown() > 0);
    // A new palette is a new look.
    QPalette p = box->palette();
    p.setColor(QPalette::Text, Qt::blue);
    box->setPalette(p);
    h.fresh->setPalette(p);
    QVERIFY(h.same());
}

void TestCopies::selectionIsDrawnAfresh() {
    auto* box = new panel::ui::DisplayBox;
    Host h(box);
    h.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.window));
    h.show(QStringLiteral("0123"));
    for (int pass = 0; pass < 4; ++pass) {
        h.same();
        Host::settle();
    }
    const int copies = box->copiesShown();
    box->selectAll();
    h.fresh->selectAll();
    QVERIFY(h.same());
    QCOMPARE(box->copiesShown(), copies);
}

QTEST_MAIN(TestCopies)
#include "test_copies.moc"
