// The window's controls: places, captions, colours, fonts, start-up looks, option groups,
// locked boxes, the window itself, and the lamp widget.

#include "panel/ui/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Twips as the layout gives them; a pixel is 15 twips.
QRect pixels(int left, int top, int width, int height) {
    // Each of the four values is rounded by itself; the right edge is not rounded separately. A
    // left of 652 twips is 43.47 and gives 43, and a width of 200 is 13.33 and gives 13.
    return {qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0)};
}

const QColor kLampGrey(192, 192, 192);
// The hexadecimal notes hold blue, green and red in that order: FF, C0, C0 is blue 255, green 192,
// red 192. Swapping the ends would turn this blue into the pink below.
const QColor kFrameBlue(192, 192, 255); // &H00FFC0C0&
const QColor kNotePink(255, 192, 192);  // &H00C0C0FF&
const QColor kBoxGrey(224, 224, 224);
const QColor kStatusPurple(128, 0, 128);
const QColor kCaptionBrown(192, 64, 0); // &H000040C0&

// The controls alone, built on a plain widget as the panel window builds them on itself.
struct Panel {
    // Must stay declared before c, whose initialiser builds the controls on it. The controls are
    // its descendants, as the lookups by name rely on.
    QWidget window;
    panel::ui::Controls c = panel::ui::buildControls(&window);
    // Searches nested frames too, but not the window itself, so tests treat the window as a case
    // of its own. An unknown name gives a warning and null.
    QWidget* get(const QString& name) const {
        QWidget* w = window.findChild<QWidget*>(name);
        if (w == nullptr) {
            qWarning("no control %s", qPrintable(name));
        }
        return w;
    }
};

// Reads the text through whichever base class fits: push buttons and radio buttons both pass as
// QAbstractButton. Lamps and combo boxes match none of the casts and give a null string.
QString captionOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        return g->title();
    }
    if (auto* t = qobject_cast<const QLineEdit*>(w)) {
        return t->text();
    }
    return {};
}

// The controls of the window, found by their names; Qt's own inner widgets have other names.
QList<QWidget*> namedControls(const QWidget& window) {
    // Anchored at the start only: a known word followed by a digit is enough, so Label1_49 matches
    // through its first digit. A control with a new kind of name must be added here, or the
    // geometry tests pass over it.
    static const QRegularExpression name(
        QStringLiteral("^(Label|Text|Command|Combo|Option|Frame|Shape|Picture)\\d"));
    QList<QWidget*> out;
    // The search goes down through nested frames, so the options inside Frame5, which lies inside
    // Frame4, are found as well.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (name.match(w->objectName()).hasMatch()) {
            out << w;
        }
    }
    return out;
}

// Keeps direct children only. Their geometries share one origin, the container's corner, and can
// therefore be compared with one another.
QList<QWidget*> childrenIn(const QList<QWidget*>& all, const QWidget* container) {
    QList<QWidget*> out;
    for (QWidget* w : all) {
        if (w->parentWidget() == container) {
            out << w;
        }
    }
    return out;
}

} // namespace

// Tests that only read share one panel, built and shown once. Those that click, type, move the
// window or check the untouched start state build their own Panel, so the order of the tests does
// not matter. In most tables the row's tag is also the object name of the control to look up, so
// renaming a control means renaming its rows.
class TestLayout : public QObject {
    Q_OBJECT

    Panel* w = nullptr;
    QImage shot; // the whole client area as drawn

private slots:
    void initTestCase() {
        w = new Panel;
        w->window.show();
        // A failure here makes Qt Test skip the test functions, so they can count on a shown
        // window and a filled picture.
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        // Taken before any test runs, so the background checks see the start-up look.
        shot = w->window.grab().toImage();
    }
    void cleanupTestCase() { delete w; }

    // Qt Test runs a slot once per row of its partner ending in _data, and a slot without a
    // partner once. The partner must keep the matching name.
    void placeAndCaption_data();
    void placeAndCaption();
    void pixelsFromTwips_data();
    void pixelsFromTwips();
    void everyArrayElementPresent();
    void backgroundsAsDrawn_data();
    void backgroundsAsDrawn();
    void textColours_data();
    void textColours();
    void fonts_data();
    void fonts();
    void startLooks();
    void optionGroupsIndependent_data();
    void optionGroupsIndependent();
    void lockedBoxes_data();
    void lockedBoxes();
    void controlsInsideTheirContainers();
    void sameMarginRightBottomAsLeft();
    void noOverlapsWithinAContainer();
    void lampCaptionsUnderTheirLamps();
    void theWindow();
    void centredOnScreen();
};

// name, container, left, top, width, height (twips; -1: sized to text), caption (null: none)
void TestLayout::placeAndCaption_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("caption");
    // A null container stands for the window itself, which get() cannot find.
    const QString window;
    // Null means the caption is not checked, whereas "" demands an empty text. Text8 uses null
    // here, and startLooks checks that it has some text.
    const QString none;
    // The name becomes the row's tag, from which placeAndCaption finds the control again.
    auto row = [](const QString& name, const QString& in, int l, int t, int wd, int h,
                  const QString& caption) {
        QTest::newRow(qPrintable(name)) << in << l << t << wd << h << caption;
    };
    auto s = [](const char16_t* t) { return QString::fromUtf16(t); };

    row("Picture1_0", window, 480, 150, 200, 200, none);
    row("Label1_49", window, 840, 150, -1, -1, "RUN");
    row("Picture1_1", window, 1320, 150, 200, 200, none);
    row("Label1_0", window, 1560, 150, -1, -1, "PROG");
    row("Command1", window, 2280, 63, 1095, 375, s(u"PLC运行"));
    row("Command2", window, 3600, 63, 1095, 375, s(u"PLC停止"));
    row("Label6", window, 4920, 120, -1, -1, s(u"plc编程口波特率设为9600"));

    row("Frame2", window, 120, 480, 7215, 735,
        s(u"输入点状态实时显示：将PLC某输入点接通，相应指示灯颜色发生变化！"));
    row("Frame1", window, 120, 1320, 7215, 735,
        s(u"输出点状态实时显示：PLC某输出点有输出，相应的指示灯颜色发生变化！"));
    row("Frame3", window, 120, 2160, 7215, 735,
        s(u"中间继电器R状态实时显示：R0--R7某一位状态发生变化，相应的指示灯颜色发生变化！"));
    const QString hex = QStringLiteral("0123456789ABCDEF");
    for (int i = 0; i < 16; ++i) {
        // Lamps stand 442 twips apart: the second is at 652 twips, pixel 43, and the last at 6840,
        // pixel 456.
        const int x = 210 + 442 * i;
        row(QStringLiteral("Shape1_%1").arg(i), "Frame2", x, 240, 105, 105, none);
        // Index 0 of Label1 is already the PROG caption, so X0 takes 32 and X1 to XF take 1 to 15.
        // Captions start 45 twips left of their lamp, except the last, at 6802 instead of 6795;
        // both round to pixel 453.
        row(QStringLiteral("Label1_%1").arg(i == 0 ? 32 : i), "Frame2", i == 15 ? 6802 : x - 45,
            360, -1, -1, QStringLiteral("X") + hex[i]);
        // Also a left position, despite the name. The step is 437 here, so the second output lamp
        // is at pixel 48, not 43 like the input lamp above it, though both rows end at 6840.
        const int y = 285 + 437 * i;
        row(QStringLiteral("Shape2_%1").arg(i), "Frame1", y, 240, 105, 105, none);
        // Index 32 belongs to X0, so Y0 takes 64 and Y1 to YF take 33 to 47.
        row(QStringLiteral("Label1_%1").arg(i == 0 ? 64 : 32 + i), "Frame1",
            i == 15 ? 6802 : y - 45, 360, -1, -1, QStringLiteral("Y") + hex[i]);
    }
    // Listed one by one because the steps are uneven: 435 twips, but 450 between the fourth and
    // the fifth.
    const int relayLefts[8] = {1605, 2040, 2475, 2910, 3360, 3795, 4230, 4665};
    // The index of Label1 for R0 to R7, in that order; the last two, 48 and 18, break the run.
    const int relayLabels[8] = {26, 27, 28, 29, 30, 31, 48, 18};
    for (int i = 0; i < 8; ++i) {
        row(QStringLiteral("Shape3_%1").arg(i), "Frame3", relayLefts[i], 240, 105, 105, none);
        row(QStringLiteral("Label1_%1").arg(relayLabels[i]), "Frame3", relayLefts[i] - 45, 360, -1,
            -1, QStringLiteral("R%1").arg(i));
    }

    row("Label1_66", window, 120, 3090, -1, -1, s(u"通讯口："));
    row("Combo1", window, 960, 3030, 1215, 300, none);
    row("Label1_16", window, 2400, 3090, -1, -1, s(u"通讯超时："));
    row("Combo2", window, 3360, 3030, 1215, 300, none);
    row("Label3", window, 4680, 3120, -1, -1, s(u"秒"));
    row("Label2", window, 5040, 3120, -1, -1, s(u"通讯状态"));
    row("Shape4", window, 7080, 3120, 195, 195, none);
    row("Text8", window, 120, 3480, 5175, 270, none);
    row("Text6", window, 5400, 3480, 1935, 270, "");

    row("Frame10", window, 120, 3840, 7215, 735, s(u"寄存器数值实时显示"));
    for (int i = 0; i < 5; ++i) {
        // Five pairs of caption and box, 1440 twips or 96 pixels apart: the first box starts at
        // pixel 32 of the frame, the second at 128.
        row(QStringLiteral("Label4_%1").arg(i), "Frame10", 120 + 1440 * i, 360, -1, -1,
            QStringLiteral("DT%1").arg(i) + s(u"："));
        row(QStringLiteral("Text5_%1").arg(i), "Frame10", 480 + 1440 * i, 315, 855, 270, "");
    }

    row("Frame4", window, 120, 4680, 3375, 2895, s(u"寄存器DT：数值操作"));
    // Places count from the container's corner, not the window's: Frame5 is at 360 twips in
    // Frame4, which is itself at 120, so it starts 480 twips from the window's left edge.
    row("Frame5", "Frame4", 360, 240, 2775, 615, s(u"  类型"));
    row("Option1", "Frame5", 240, 240, 855, 255, s(u"十进制"));
    row("Option2", "Frame5", 1560, 240, 1095, 255, s(u"十六进制"));
    row("Frame7", "Frame4", 360, 960, 2775, 615, s(u"  位数"));
    row("Option3", "Frame7", 240, 240, 735, 255, s(u"16位"));
    row("Option4", "Frame7", 1560, 240, 855, 255, s(u"32位"));
    row("Label1_65", "Frame4", 360, 1680, -1, -1, s(u"地址："));
    row("Label5", "Frame4", 1800, 1680, -1, -1, s(u"读/写数值："));
    row("Text1", "Frame4", 360, 1920, 1215, 315, "0");
    row("Text2", "Frame4", 1800, 1920, 1335, 315, "");
    row("Command5_0", "Frame4", 360, 2400, 1215, 300, s(u"读值"));
    row("Command5_1", "Frame4", 1800, 2400, 1335, 300, s(u"寄存器D写入"));

    row("Frame6", window, 3720, 4680, 3615, 2895, s(u"元件状态"));
    row("Option8", "Frame6", 480, 600, 855, 255, "X");
    row("Option9", "Frame6", 1560, 600, 615, 255, "Y");
    row("Option10", "Frame6", 2640, 600, 495, 255, "R");
    row("Label1_68", "Frame6", 240, 1680, -1, -1, s(u"地址："));
    row("Label1_67", "Frame6", 2565, 1680, -1, -1, s(u"状态指示灯"));
    row("Text3", "Frame6", 240, 1920, 1575, 285, "0");
    row("Shape8", "Frame6", 2760, 1920, 300, 300, none);
    row("Command8", "Frame6", 120, 2400, 975, 300, s(u"置位"));
    row("Command7", "Frame6", 1320, 2400, 975, 300, s(u"复位"));
    row("Command9", "Frame6", 2520, 2400, 975, 300, s(u"查询状态"));
}

void TestLayout::placeAndCaption() {
    QFETCH(QString, container);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, caption);
    QWidget* c = w->get(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(c != nullptr);
    const QWidget* parent = container.isEmpty() ? &w->window : w->get(container);
    // Checked before the place, because the same numbers mean another spot under another parent.
    QCOMPARE(c->parentWidget(), parent);
    // Only the corner is fixed for a control sized to its text. Its size follows the font's
    // metrics, so it is held to a lower bound instead of an exact number.
    if (width < 0) {
        QCOMPARE(c->pos(), pixels(left, top, 0, 0).topLeft());
        // Sized to its text: the whole caption shows.
        const QFontMetrics fm(c->font());
        QVERIFY2(c->width() >= fm.horizontalAdvance(caption), qPrintable(caption));
        QVERIFY(c->height() >= fm.height());
    } else {
        QCOMPARE(c->geometry(), pixels(left, top, width, height));
    }
    // Must ask for null, not empty: boxes such as Text2 have the caption "" and are to be
    // compared.
    if (!caption.isNull()) {
        QCOMPARE(captionOf(c), caption);
    }
}

// A few places worked out by hand, so that the rounding itself is checked too.
void TestLayout::pixelsFromTwips_data() {
    QTest::addColumn<QRect>("expected");
    // 2280, 63, 1095 and 375 twips divided by 15 are 152, 4.2, 73 and 25. Being literals, these
    // rows would show a mistake in pixels(), which placeAndCaption shares with its expected
    // values.
    QTest::newRow("Command1") << QRect(152, 4, 73, 25);
    QTest::newRow("Picture1_0") << QRect(32, 10, 13, 13);
    QTest::newRow("Shape1_1") << QRect(43, 16, 7, 7);   // 652 twips: 43.47
    QTest::newRow("Shape2_1") << QRect(48, 16, 7, 7);   // 722 twips: 48.13
    QTest::newRow("Shape1_15") << QRect(456, 16, 7, 7); // 6840 twips
    QTest::newRow("Frame4") << QRect(8, 312, 225, 193);
    QTest::newRow("Shape4") << QRect(472, 208, 13, 13);
    // Counted from the corner of Frame6: 240 and 1920 twips are 16 and 128.
    QTest::newRow("Text3") << QRect(16, 128, 105, 19);
}

void TestLayout::pixelsFromTwips() {
    QFETCH(QRect, expected);
    QCOMPARE(w->get(QString::fromLatin1(QTest::currentDataTag()))->geometry(), expected);
}

void TestLayout::everyArrayElementPresent() {
    // Label1 has gaps in its indexes: 17, 19-25 and 50-63 do not exist.
    QSet<int> present = {0, 18};
    for (int i = 1; i <= 16; ++i) {
        present << i;
    }
    for (int i = 26; i <= 49; ++i) {
        present << i;
    }
    for (int i = 64; i <= 68; ++i) {
        present << i;
    }
    for (int i = 0; i < 69; ++i) {
        // Works both ways: an expected caption that is null fails, and so does a pointer in one of
        // the gaps.
        QCOMPARE(w->c.captions[i] != nullptr, present.contains(i));
        if (present.contains(i)) {
            QCOMPARE(w->c.captions[i]->objectName(), QStringLiteral("Label1_%1").arg(i));
        }
    }
    // The pointers of the record are the controls that carry the names.
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(w->get(QStringLiteral("Shape1_%1").arg(i)), w->c.inputLamps[i]);
        QCOMPARE(w->get(QStringLiteral("Shape2_%1").arg(i)), w->c.outputLamps[i]);
    }
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(w->get(QStringLiteral("Shape3_%1").arg(i)), w->c.relayLamps[i]);
    }
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(w->get(QStringLiteral("Text5_%1").arg(i)), w->c.registerBoxes[i]);
        QCOMPARE(w->get(QStringLiteral("Label4_%1").arg(i)), w->c.registerCaptions[i]);
    }
    QCOMPARE(w->get("Picture1_0"), w->c.modeLamps[0]);
    QCOMPARE(w->get("Picture1_1"), w->c.modeLamps[1]);
    QCOMPARE(w->get("Command5_0"), w->c.registerButtons[0]);
    QCOMPARE(w->get("Command5_1"), w->c.registerButtons[1]);
    // The controls that are not array elements. Each row ties an object name to the field that
    // must point to that very widget.
    const QList<QPair<const char*, QWidget*>> single = {
        {"Command1", w->c.runButton},       {"Command2", w->c.progButton},
        {"Label6", w->c.baudNote},          {"Frame1", w->c.outputFrame},
        {"Frame2", w->c.inputFrame},        {"Frame3", w->c.relayFrame},
        {"Frame10", w->c.registerFrame},    {"Frame4", w->c.registerOpsFrame},
        {"Frame5", w->c.numberSystemFrame}, {"Frame7", w->c.widthFrame},
        {"Frame6", w->c.contactFrame},      {"Shape4", w->c.activityLamp},
        {"Shape8", w->c.contactLamp},       {"Combo1", w->c.portList},
        {"Combo2", w->c.timeoutList},       {"Label2", w->c.linkStatus},
        {"Label3", w->c.secondsCaption},    {"Label5", w->c.valueCaption},
        {"Text1", w->c.registerAddress},    {"Text2", w->c.registerValue},
        {"Text3", w->c.contactAddress},     {"Text6", w->c.replyDataBox},
        {"Text8", w->c.infoLine},           {"Option1", w->c.decimalOption},
        {"Option2", w->c.hexOption},        {"Option3", w->c.bits16Option},
        {"Option4", w->c.bits32Option},     {"Option8", w->c.contactXOption},
        {"Option9", w->c.contactYOption},   {"Option10", w->c.contactROption},
        {"Command7", w->c.resetButton},     {"Command8", w->c.setButton},
        {"Command9", w->c.queryButton},
    };
    for (const auto& [name, ptr] : single) {
        // Needed before the comparison: get() gives null for an unknown name, and two nulls would
        // compare equal.
        QVERIFY2(ptr != nullptr, name);
        QCOMPARE(w->get(QLatin1String(name)), ptr);
    }
}

// The colour on screen at a point of a control (relative to it). Negative coordinates count
// from the right or bottom edge.
void TestLayout::backgroundsAsDrawn_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    // Resolves to width - 1 and height - 1, the last pixel in the bottom right corner.
    QTest::newRow("window") << QPoint(-1, -1) << QColor(Qt::white);
    for (const char* f : {"Frame2", "Frame1", "Frame3", "Frame10", "Frame4", "Frame6"}) {
        // One offset serves all six frames: in the narrowest, 225 pixels wide, it lands at x 25,
        // and in the 481 pixel ones at x 281. Moving controls inside a frame can put something
        // else on the point.
        QTest::newRow(f) << QPoint(-200, -6) << kFrameBlue;
    }
    QTest::newRow("Frame5") << QPoint(-90, -5) << kFrameBlue;
    QTest::newRow("Frame7") << QPoint(-90, -5) << kFrameBlue;
    // The words after the name keep the tag apart from the plain Frame2 row. One pixel below the
    // top edge, the frame's colour must already be there.
    QTest::newRow("Frame2 above its line") << QPoint(-2, 1) << kFrameBlue;
    QTest::newRow("Label6") << QPoint(0, 0) << kNotePink;
    QTest::newRow("Text6") << QPoint(-10, -9) << kNotePink;
    QTest::newRow("Text8") << QPoint(-4, -9) << kBoxGrey;
    for (const char* o : {"Option1", "Option2", "Option3", "Option4", "Option8", "Option9"}) {
        QTest::newRow(o) << QPoint(-1, -8) << kFrameBlue;
    }
    // The middle of a 7 by 7 lamp, clear of its outline; the larger lamps below are probed at
    // their own middles.
    QTest::newRow("Shape1_0") << QPoint(3, 3) << kLampGrey;
    QTest::newRow("Shape2_15") << QPoint(3, 3) << kLampGrey;
    QTest::newRow("Shape3_7") << QPoint(3, 3) << kLampGrey;
    QTest::newRow("Shape4") << QPoint(6, 6) << kLampGrey;
    // This lamp starts in the frame's blue, not in the grey of the others.
    QTest::newRow("Shape8") << QPoint(10, 10) << kFrameBlue;
    QTest::newRow("Picture1_0") << QPoint(6, 6) << QColor(Qt::white);
}

void TestLayout::backgroundsAsDrawn() {
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    // Cuts the tag at its first space, so "Frame2 above its line" looks up Frame2.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).section(' ', 0, 0);
    const QWidget* c = tag == QLatin1String("window") ? &w->window : w->get(tag);
    QVERIFY(c != nullptr);
    const QPoint local(at.x() < 0 ? c->width() + at.x() : at.x(),
                       at.y() < 0 ? c->height() + at.y() : at.y());
    // The picture is of the whole client area, so the point is carried up through every frame
    // around the control.
    const QPoint onWindow = c->mapTo(&w->window, local);
    QCOMPARE(shot.pixelColor(onWindow), colour);
}

// Text is drawn in its colour where a stroke covers whole pixels.
void TestLayout::textColours_data() {
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Label2") << kStatusPurple;
    for (const char* name : {"Label1_65", "Label5", "Label1_68", "Label1_67"}) {
        QTest::newRow(name) << kCaptionBrown;
    }
    for (const char* name :
         {"Label1_66", "Label1_16", "Label3", "Label4_0", "Label1_49", "Label6", "Text8"}) {
        QTest::newRow(name) << QColor(Qt::black);
    }
}

void TestLayout::textColours() {
    QFETCH(QColor, colour);
    QWidget* c = w->get(QString::fromLatin1(QTest::currentDataTag()));
    const QImage img = c->grab().toImage();
    bool found = false;
    for (int y = 0; y < img.height() && !found; ++y) {
        for (int x = 0; x < img.width() && !found; ++x) {
            // One exact match is enough. Smoothed edges are blends of text and background and do
            // not count, so the caption needs at least one fully covered pixel.
            found = img.pixelColor(x, y) == colour;
        }
    }
    QVERIFY2(found, qPrintable(colour.name()));
}

void TestLayout::fonts_data() {
    // True expects the control's own font, 宋体 at 10.5 points; false expects the window's font
    // unchanged.
    QTest::addColumn<bool>("songti");
    for (const char* name : {"Label1_49", "Label1_0", "Label6", "Text1", "Text2", "Text3"}) {
        QTest::newRow(name) << true;
    }
    for (const char* name :
         {"Command1", "Frame2", "Frame3", "Label1_32", "Label1_66", "Label2", "Label4_0", "Text8",
          "Text5_0", "Option2", "Label5", "Command5_1", "Label1_67", "Command9", "Combo1"}) {
        QTest::newRow(name) << false;
    }
}

void TestLayout::fonts() {
    QFETCH(bool, songti);
    const QWidget* c = w->get(QString::fromLatin1(QTest::currentDataTag()));
    if (songti) {
        // Reads the family that was asked for, which does not depend on its being installed.
        // value(0) gives an empty string when the list is empty, so the check fails without an
        // out-of-range access.
        QCOMPARE(c->font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(c->font().pointSizeF(), 10.5);
    } else {
        QCOMPARE(c->font(), w->window.font());
    }
    // No character of the caption may come out as a box.
    const QString text = captionOf(c);
    const QFontMetrics fm(c->font());
    // Goes by whole code points, so a character stored as two UTF-16 units is looked up once. With
    // an empty text, as for Combo1, the loop does nothing.
    for (const char32_t ch : text.toUcs4()) {
        QVERIFY2(fm.inFontUcs4(ch), qPrintable(QString::number(ch, 16)));
    }
}

void TestLayout::startLooks() {
    // A panel of its own, never shown, so what is read is what buildControls alone sets up.
    Panel fresh;
    const panel::ui::Controls& c = fresh.c;
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(c.inputLamps[i]->color(), kLampGrey);
        QCOMPARE(c.outputLamps[i]->color(), kLampGrey);
    }
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(c.relayLamps[i]->color(), kLampGrey);
    }
    QCOMPARE(c.activityLamp->color(), kLampGrey);
    QCOMPARE(c.contactLamp->color(), kFrameBlue);
    QCOMPARE(c.modeLamps[0]->color(), QColor(Qt::white));
    // Compared with the palette instead of a literal, since the Base colour can differ with the
    // style.
    QCOMPARE(c.modeLamps[1]->color(), fresh.window.palette().color(QPalette::Base));
    QCOMPARE(c.linkStatus->text(), QStringLiteral("通讯状态"));
    QCOMPARE(c.registerAddress->text(), QStringLiteral("0"));
    QCOMPARE(c.contactAddress->text(), QStringLiteral("0"));
    QVERIFY(c.registerValue->text().isEmpty());
    QVERIFY(c.replyDataBox->text().isEmpty());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(c.registerBoxes[i]->text().isEmpty());
    }
    QVERIFY(!c.infoLine->text().isEmpty());
    // The lists are filled by start-up, and take no typed text.
    for (const QComboBox* box : {c.portList, c.timeoutList}) {
        // buildControls leaves both lists empty, so code that reads a current entry has to fill
        // them first.
        QCOMPARE(box->count(), 0);
        QVERIFY(!box->isEditable());
    }
    // Start-up makes the first choice in each group.
    for (const QRadioButton* o : {c.decimalOption, c.hexOption, c.bits16Option, c.bits32Option,
                                  c.contactXOption, c.contactYOption, c.contactROption}) {
        QVERIFY(!o->isChecked());
    }
}

// From the choices that start-up makes, one click; then which options are selected.
void TestLayout::optionGroupsIndependent_data() {
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("selected");
    // One choice from each of the three groups: Option1 and 2, Option3 and 4, Option8 to 10. Each
    // row below either changes one of them or leaves the list as it is.
    const QStringList start = {"Option1", "Option3", "Option10"};
    QTest::newRow("hex clears decimal only")
        << "Option2" << QStringList{"Option2", "Option3", "Option10"};
    QTest::newRow("32 bits clears 16 bits only")
        << "Option4" << QStringList{"Option1", "Option4", "Option10"};
    QTest::newRow("X clears R only") << "Option8" << QStringList{"Option1", "Option3", "Option8"};
    QTest::newRow("Y clears R only") << "Option9" << QStringList{"Option1", "Option3", "Option9"};
    QTest::newRow("a selected one stays selected") << "Option1" << start;
    QTest::newRow("a selected one stays selected, contacts") << "Option10" << start;
}

void TestLayout::optionGroupsIndependent() {
    QFETCH(QString, click);
    QFETCH(QStringList, selected);
    Panel f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (QRadioButton* o : {f.c.decimalOption, f.c.bits16Option, f.c.contactROption}) {
        // Made before the spy exists; setChecked also emits no clicked signal, so the spy counts
        // the mouse click alone.
        o->setChecked(true);
    }
    auto* target = qobject_cast<QRadioButton*>(f.get(click));
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    // Six pixels from the left end at half height, where the round indicator is drawn.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
    // Proves that the click arrived. For an option that was already selected, the states checked
    // below would look the same without it.
    QCOMPARE(clicked.count(), 1);
    for (const QRadioButton* o :
         {f.c.decimalOption, f.c.hexOption, f.c.bits16Option, f.c.bits32Option, f.c.contactXOption,
          f.c.contactYOption, f.c.contactROption}) {
        // Checks all seven options, so a click that also cleared a choice in another group is
        // caught.
        QVERIFY2(o->isChecked() == selected.contains(o->objectName()), qPrintable(o->objectName()));
    }
}

void TestLayout::lockedBoxes_data() {
    QTest::addColumn<bool>("editable");
    QTest::newRow("Text6") << false;
    QTest::newRow("Text8") << false;
    QTest::newRow("Text1") << true;
    QTest::newRow("Text2") << true;
    QTest::newRow("Text3") << true;
    QTest::newRow("Text5_0") << true;
}

void TestLayout::lockedBoxes() {
    QFETCH(bool, editable);
    Panel f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto* box = qobject_cast<QLineEdit*>(f.get(QString::fromLatin1(QTest::currentDataTag())));
    // Text1 to Text3 and Text6 to Text8 start with different texts, so the test asks whether the
    // text changed, not what it became.
    const QString before = box->text();
    box->setFocus();
    // Typing comes before Delete, as deleting from an empty box would change nothing. In an empty
    // editable box this gives "12", and Delete at the front leaves "2", still different from the
    // start.
    QTest::keyClicks(box, QStringLiteral("12"));
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text() != before, editable);
}

void TestLayout::controlsInsideTheirContainers() {
    const QList<QWidget*> all = namedControls(w->window);
    // Guards against a name pattern that matches too little, with which the loop would pass
    // without checking much. The table of places has 134 rows.
    QVERIFY(all.size() > 100);
    for (const QWidget* c : all) {
        const QWidget* parent = c->parentWidget();
        // Both rectangles are in the parent's coordinates: rect() starts at (0, 0) and geometry()
        // counts from that corner.
        QVERIFY2(parent->rect().contains(c->geometry()), qPrintable(c->objectName()));
        QVERIFY(c->isVisibleTo(&w->window));
    }
}

// The client area ends 120 twips (8 px) past the frames at right and bottom, as far as the
// frames stand from the left edge.
void TestLayout::sameMarginRightBottomAsLeft() {
    int left = INT_MAX, right = 0, bottom = 0;
    for (const QWidget* f : {w->c.inputFrame, w->c.outputFrame, w->c.relayFrame, w->c.registerFrame,
                             w->c.registerOpsFrame, w->c.contactFrame}) {
        left = qMin(left, f->x());
        // QRect::right() is the last column inside, x + width - 1, so 1 is added to get the edge.
        // Frame2 starts at 8 and is 481 wide: right() is 488 and the edge 489. The same holds for
        // bottom() below.
        right = qMax(right, f->geometry().right() + 1);
        bottom = qMax(bottom, f->geometry().bottom() + 1);
    }
    QCOMPARE(left, 8);
    // With the edges at 489 and 505 this needs a client area of 497 by 513, the size the two
    // constants must then agree with.
    QCOMPARE(w->window.width() - right, left);
    QCOMPARE(w->window.height() - bottom, left);
    QCOMPARE(w->window.size(), QSize(panel::ui::kFormClientWidth, panel::ui::kFormClientHeight));
}

// Captions may touch what stands next to them, as they did when sized for 宋体; everything
// else of one container keeps apart.
void TestLayout::noOverlapsWithinAContainer() {
    const QList<QWidget*> all = namedControls(w->window);
    // The window is added by hand, since the search below finds group boxes alone, nested ones
    // included.
    QList<const QWidget*> containers = {&w->window};
    for (QGroupBox* f : w->window.findChildren<QGroupBox*>()) {
        containers << f;
    }
    for (const QWidget* container : containers) {
        QList<QWidget*> solid;
        for (QWidget* c : childrenIn(all, container)) {
            // Leaves the labels out. A group box counts as solid in its parent, while its contents
            // are compared in its own round.
            if (qobject_cast<QLabel*>(c) == nullptr) {
                solid << c;
            }
        }
        for (qsizetype i = 0; i < solid.size(); ++i) {
            // Starting past i takes each pair once and never compares a control with itself.
            for (qsizetype j = i + 1; j < solid.size(); ++j) {
                QVERIFY2(!solid[i]->geometry().intersects(solid[j]->geometry()),
                         qPrintable(solid[i]->objectName() + " " + solid[j]->objectName()));
            }
        }
    }
    // Label6 ends inside the window and clear of the mode buttons.
    QVERIFY(w->c.baudNote->x() > w->c.progButton->geometry().right());
}

void TestLayout::lampCaptionsUnderTheirLamps() {
    const QList<QWidget*> all = namedControls(w->window);
    for (const QWidget* frame : {w->c.inputFrame, w->c.outputFrame, w->c.relayFrame}) {
        QList<QWidget*> captions, lamps;
        for (QWidget* c : childrenIn(all, frame)) {
            (qobject_cast<QLabel*>(c) ? captions : lamps) << c;
        }
        QCOMPARE(captions.size(), lamps.size());
        for (qsizetype i = 0; i < captions.size(); ++i) {
            for (qsizetype j = i + 1; j < captions.size(); ++j) {
                QVERIFY2(!captions[i]->geometry().intersects(captions[j]->geometry()),
                         qPrintable(captions[i]->objectName() + " " + captions[j]->objectName()));
            }
        }
        // Each lamp has exactly one caption below it whose text spans the lamp's middle.
        for (const QWidget* lamp : lamps) {
            const int middle = lamp->geometry().center().x();
            int under = 0;
            for (const QWidget* caption : captions) {
                // For X0 the lamp covers x 14 to 20 and y 16 to 22, so its middle is 17. Its
                // caption starts at x 11 and y 24 and must reach x 17; the next one starts at 40
                // and does not count.
                if (caption->x() <= middle && middle <= caption->geometry().right() &&
                    caption->y() > lamp->geometry().bottom()) {
                    ++under;
                }
            }
            QVERIFY2(under == 1, qPrintable(lamp->objectName()));
        }
    }
}

void TestLayout::theWindow() {
    const QWidget& window = w->window;
    QCOMPARE(window.windowTitle(), QStringLiteral("松下PLC通讯"));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    const QIcon icon = window.windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    // Asks for a size other than the two above; the icon must still yield a picture.
    QVERIFY(!icon.pixmap(48).isNull());
}

void TestLayout::centredOnScreen() {
    Panel f;
    // The available area leaves out what the desktop reserves, such as a task bar, so this can
    // differ from the middle of the whole screen.
    const QPoint middle = f.window.screen()->availableGeometry().center();
    // buildControls must have centred the window already. The length is the sum of both offsets,
    // so one pixel each way is allowed, as whole-number halving can cause.
    QVERIFY((f.window.frameGeometry().center() - middle).manhattanLength() <= 2);
    // Moved away first, so that the second check cannot pass on the placing done by buildControls.
    f.window.move(0, 0);
    panel::ui::centreOnScreen(&f.window);
    QVERIFY((f.window.frameGeometry().center() - middle).manhattanLength() <= 2);
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
