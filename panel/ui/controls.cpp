/*
 * Builds the panel's main window in code, at positions given in twips, and hands back pointers to
 * its controls. buildControls makes a Builder for the form, sets up the form itself and then runs
 * one step per part of the window, from the top strip down. The steps share the form, the words
 * and the Controls struct they fill; small factory methods create, name, colour and place each
 * widget. The widgets belong to their Qt parents, so the returned pointers are good only as long
 * as the form lives.
 */
#include "panel/ui/controls.h"
#include "panel/ui/displaybox.h"
#include "protocol/frame.h"
#include "wording/wording.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

// Outside any namespace: the resource's init function is a global one.
static void initResources() {
    // The icon lives in this static library; without a reference its resource object is dropped.
    Q_INIT_RESOURCE(fp0panel);
}

namespace panel::ui {

namespace {

// Places are written in twips, 15 to a pixel at 96 dpi; higher densities are Qt's business.
int px(int twips) {
    // Each coordinate is rounded by itself, so errors do not add up along a row: lamps at 210, 652
    // and 1094 twips land on pixels 14, 43 and 73, with gaps of 29 and 30.
    return qRound(twips / 15.0);
}

// left and top count from the parent's corner, so a control inside a frame is given in the frame's
// own coordinates, not the form's.
void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// A caption that is as large as its text.
void placeSized(QWidget* w, int left, int top) {
    // adjustSize measures the text in the font the widget has now, so both must be set before this
    // call.
    w->adjustSize();
    w->move(px(left), px(top));
}

// indexed("Label1", 49) gives "Label1_49".
QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// Where 宋体 is missing (it comes with Windows), the first installed CJK family takes its place.
QStringList songtiFamilies() {
    // The first two names are the same typeface, in Chinese and in English, since a system may
    // list it under either.
    return {QStringLiteral("宋体"),
            QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),
            QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("AR PL UMing CN")};
}

// The size is a qreal because 10.5 points is used here; the integer setter could not take it.
QFont songti(qreal points) {
    QFont f;
    f.setFamilies(songtiFamilies());
    f.setPointSizeF(points);
    return f;
}

// The fill must be switched on as well: a child widget otherwise lets its parent show through,
// whatever its palette says.
void setBackground(QWidget* w, QRgb colour) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour); // Button for option buttons, Window for the rest
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget* w, QRgb colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// Serves both kinds of box: a line edit and a drop-down list paint with Base and Text, a closed
// list-only combo box with Button and ButtonText.
void setBoxColours(QWidget* w, QRgb background, QRgb text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Button, background); // the face of a list-only combo box
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    w->setPalette(p);
}

// A frame drawn the classic way: an etched line at half the caption's height with the caption
// standing on it, so that the controls placed just below the caption stay clear of the line.
class Frame : public QGroupBox {
public:
    Frame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

protected:
    // Replaces the group box's own painting completely, so the base class is not called. The order
    // matters: the lines first, then a patch that interrupts them, then the caption on the patch.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        // The last pixel on the right and at the bottom is kept for the light line, drawn one
        // pixel down and right of the dark one. drawRect reaches one pixel past its rectangle: in
        // a frame 481 pixels wide (columns 0 to 480) the dark line ends at column 479 and the
        // light one at 480.
        const QRect line = rect().adjusted(0, fm.height() / 2, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(line.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(line.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) {
            return;
        }
        const QRect caption(CaptionIndent, 0, fm.horizontalAdvance(title()), fm.height());
        // Blanks the etched line behind the caption and two pixels to either side, in the same
        // palette role that setBackground fills the frame with, so the patch does not show.
        p.fillRect(caption.adjusted(-2, 0, 2, 0), palette().color(backgroundRole()));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    }

private:
    static constexpr int CaptionIndent = kFrameCaptionIndent;
};

// A list box whose drop-down list is as wide as its longest entry (a device path, a by-id name,
// a tcp:// port name), while the closed box keeps its place in the layout.
class WideListCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Measured at each opening, so entries added or removed since the last one count. It is a
    // minimum width and must be set before the base class sizes the popup; with no entries only
    // the frame's width is asked for.
    void showPopup() override {
        QAbstractItemView* list = view();
        int widest = 0;
        for (int row = 0; row < count(); ++row) {
            widest =
                qMax(widest, list->sizeHintForIndex(model()->index(row, modelColumn())).width());
        }
        // The list's frame, and its scroll bar when the entries are more than it shows at once.
        const int scrollBar =
            count() > maxVisibleItems() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        list->setMinimumWidth(widest + 2 * list->frameWidth() + scrollBar);
        QComboBox::showPopup();
    }
};

// The constants are written blue, green, red from the high byte down: 0x00FFC0C0 is a light blue
// and 0x00C0C0FF a pink.
const QRgb kWhite = fromBgr(0x00FFFFFF);
const QRgb kBlack = fromBgr(0x00000000);
const QRgb kFrameBlue = fromBgr(0x00FFC0C0);
const QRgb kNotePink = fromBgr(0x00C0C0FF);
const QRgb kLampGrey = fromBgr(0x00C0C0C0);
const QRgb kBoxGrey = fromBgr(0x00E0E0E0);
const QRgb kStatusPurple = fromBgr(0x00800080);
const QRgb kCaptionBrown = fromBgr(0x000040C0);

// Used for one form and then dropped. Each step stores what it makes in c, and words is fetched
// once, when the builder is made.
struct Builder {
    QWidget* form;
    Controls c;
    wording::WindowWords words = wording::Wording::window();

    QLabel* label(QWidget* parent, const QString& name, const QString& text, int left, int top,
                  bool inSongti = false) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        if (inSongti) {
            l->setFont(songti(10.5));
        }
        // Comes after the font: measured in the window's 9 points, a 10.5-point caption would get
        // too small a label and be cut.
        placeSized(l, left, top);
        return l;
    }
    // The index is both the slot in c.captions and the end of the object name. Each may be used
    // once only, as a second label would overwrite the pointer to the first.
    QLabel* label1(QWidget* parent, int index, const QString& text, int left, int top) {
        c.captions[index] = label(parent, indexed("Label1", index), text, left, top);
        return c.captions[index];
    }
    QPushButton* button(QWidget* parent, const QString& name, const QString& text, int left,
                        int top, int width, int height) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        place(b, left, top, width, height);
        return b;
    }
    QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
        auto* f = new Frame(caption, parent);
        f->setObjectName(QLatin1String(name));
        place(f, left, top, width, height);
        setBackground(f, kFrameBlue);
        return f;
    }
    QRadioButton* option(QWidget* parent, const char* name, const QString& text, int left, int top,
                         int width, int height) {
        auto* o = new QRadioButton(text, parent);
        o->setObjectName(QLatin1String(name));
        place(o, left, top, width, height);
        // An option button's background role is Button, which the blue of the frame around it
        // (Window) does not reach, so it is coloured itself.
        setBackground(o, kFrameBlue);
        return o;
    }
    QLineEdit* textBox(QWidget* parent, const QString& name, int left, int top, int width,
                       int height) {
        return placeBox(new QLineEdit(parent), name, left, top, width, height);
    }
    // A box the operator cannot edit.
    QLineEdit* lockedBox(QWidget* parent, const QString& name, int left, int top, int width,
                         int height) {
        return placeBox(new DisplayBox(parent), name, left, top, width, height);
    }
    // Takes a box already made, so that plain and locked boxes share the naming and placing.
    QLineEdit* placeBox(QLineEdit* t, const QString& name, int left, int top, int width,
                        int height) {
        t->setObjectName(name);
        place(t, left, top, width, height);
        return t;
    }
    QComboBox* combo(const char* name, int left, int top, int width, int height) {
        auto* b = new WideListCombo(form);
        b->setObjectName(QLatin1String(name));
        b->setEditable(false);
        place(b, left, top, width, height);
        setBoxColours(b, kFrameBlue, kBlack);
        return b;
    }
    Lamp* lamp(QWidget* parent, const QString& name, Lamp::Shape shape, QRgb colour, int left,
               int top, int size) {
        auto* l = new Lamp(shape, QColor(colour), parent);
        l->setObjectName(name);
        place(l, left, top, size, size);
        return l;
    }

    void topStrip() {
        c.modeLamps[0] =
            lamp(form, indexed("Picture1", 0), Lamp::Shape::Box, kWhite, 480, 150, 200);
        // Stored by hand, not through label1, because label1 offers no 宋体 caption.
        c.captions[49] = label(form, indexed("Label1", 49), words.runLamp, 840, 150, true);
        // Base is still the palette's own colour here: window() changes only the form's background
        // role.
        const QRgb windowBackground = form->palette().color(QPalette::Base).rgb();
        c.modeLamps[1] =
            lamp(form, indexed("Picture1", 1), Lamp::Shape::Box, windowBackground, 1320, 150, 200);
        c.captions[0] = label(form, indexed("Label1", 0), words.progLamp, 1560, 150, true);
        c.runButton =
            button(form, QStringLiteral("Command1"), words.runButton, 2280, 63, 1095, 375);
        c.progButton =
            button(form, QStringLiteral("Command2"), words.progButton, 3600, 63, 1095, 375);
        c.baudNote = label(form, QStringLiteral("Label6"), words.baudNote, 4920, 120, true);
        setBackground(c.baudNote, kNotePink);
    }

    // One row of lamps with their captions below them, 45 twips further left.
    void lampRow(QGroupBox* f, const char* shapeName, Lamp** lamps, int count, const int* lefts,
                 const int* labelIndexes, const int* labelLefts, QChar prefix) {
        // The arrays must hold at least count entries; they are only read during the call, so the
        // caller may refill them for the next row.
        for (int i = 0; i < count; ++i) {
            lamps[i] =
                lamp(f, indexed(shapeName, i), Lamp::Shape::Oval, kLampGrey, lefts[i], 240, 105);
            // Numbered with one hex digit: lamp 10 of the inputs is "XA" and lamp 15 "XF".
            const QString caption = prefix + QString::number(i, 16).toUpper();
            label1(f, labelIndexes[i], caption, labelLefts[i], 360);
        }
    }

    void lampFrames() {
        c.inputFrame = frame(form, "Frame2", words.inputFrame, 120, 480, 7215, 735);
        c.outputFrame = frame(form, "Frame1", words.outputFrame, 120, 1320, 7215, 735);
        c.relayFrame = frame(form, "Frame3", words.relayFrame, 120, 2160, 7215, 735);

        int lefts[16], labelIndexes[16], labelLefts[16];
        for (int i = 0; i < 16; ++i) {
            lefts[i] = 210 + 442 * i;
            // Caption 0 is already the program lamp's, so X0 takes 32; for the same reason Y0
            // takes 64 below, and Y1 to YF take 33 to 47.
            labelIndexes[i] = i == 0 ? 32 : i;
            labelLefts[i] = i == 15 ? 6802 : lefts[i] - 45;
        }
        lampRow(c.inputFrame, "Shape1", c.inputLamps, 16, lefts, labelIndexes, labelLefts, u'X');
        for (int i = 0; i < 16; ++i) {
            lefts[i] = 285 + 437 * i;
            labelIndexes[i] = i == 0 ? 64 : 32 + i;
            labelLefts[i] = i == 15 ? 6802 : lefts[i] - 45;
        }
        lampRow(c.outputFrame, "Shape2", c.outputLamps, 16, lefts, labelIndexes, labelLefts, u'Y');
        // Written out as tables because neither follows a formula: the lamps stand 435 twips apart
        // except for 450 between the fourth and fifth, and the caption indexes jump from 31 to 48
        // and 18.
        const int relayLefts[8] = {1605, 2040, 2475, 2910, 3360, 3795, 4230, 4665};
        const int relayLabels[8] = {26, 27, 28, 29, 30, 31, 48, 18};
        int relayLabelLefts[8];
        for (int i = 0; i < 8; ++i) {
            relayLabelLefts[i] = relayLefts[i] - 45;
        }
        lampRow(c.relayFrame, "Shape3", c.relayLamps, 8, relayLefts, relayLabels, relayLabelLefts,
                u'R');
    }

    void linkRows() {
        label1(form, 66, words.portCaption, 120, 3090);
        c.portList = combo("Combo1", 960, 3030, 1215, 300);
        label1(form, 16, words.timeoutCaption, 2400, 3090);
        c.timeoutList = combo("Combo2", 3360, 3030, 1215, 300);
        c.secondsCaption = label(form, QStringLiteral("Label3"), words.seconds, 4680, 3120);
        c.linkStatus = label(form, QStringLiteral("Label2"), words.linkStatusBefore, 5040, 3120);
        setTextColour(c.linkStatus, kStatusPurple);
        c.activityLamp =
            lamp(form, QStringLiteral("Shape4"), Lamp::Shape::Oval, kLampGrey, 7080, 3120, 195);

        c.infoLine = lockedBox(form, QStringLiteral("Text8"), 120, 3480, 5175, 270);
        setBoxColours(c.infoLine, kBoxGrey, kBlack);
        c.infoLine->setText(words.contactLine);
        // setText leaves the cursor at the end, which would scroll a text longer than the box to
        // its tail; position 0 shows its beginning.
        c.infoLine->setCursorPosition(0);
        // Kept under its own type because fitWhole is called on it below, while placeBox returns a
        // plain QLineEdit.
        auto* replyData = new DisplayBox(form);
        c.replyDataBox = placeBox(replyData, QStringLiteral("Text6"), 5400, 3480, 1935, 270);
        setBoxColours(c.replyDataBox, kNotePink, kBlack);
        // Rewritten at every exchange with digits and hex letters, which need no shaping: laid
        // out without it, the text costs half as much and looks the same (kerning aside).
        QFont data = c.replyDataBox->font();
        // Changes a copy of the font the box inherited, so family and size stay the window's.
        data.setStyleStrategy(QFont::PreferNoShaping);
        c.replyDataBox->setFont(data);
        // The longest data of a poll's reply, DT0-DT4's 20 hex digits, shown whole in the
        // layout's width.
        int longest = 0;
        // A reply's length less that of a reply without data is the number of data characters; the
        // largest over the polls is what the box must hold.
        for (const protocol::Message& poll : protocol::polls()) {
            longest = qMax(longest, poll.replyLength - protocol::kBareReplyLength);
        }
        replyData->fitWhole(longest, u"0123456789ABCDEF");
    }

    void registerFrame() {
        c.registerFrame = frame(form, "Frame10", words.registerFrame, 120, 3840, 7215, 735);
        // Each register takes 1440 twips. The fifth box ends at 480 + 5760 + 855 = 7095, inside
        // the frame's 7215; a sixth would start at 7320, outside it.
        for (int i = 0; i < protocol::kFixedRegisters; ++i) {
            c.registerCaptions[i] = label(c.registerFrame, indexed("Label4", i),
                                          words.registerCaption.arg(i), 120 + 1440 * i, 360);
            c.registerBoxes[i] =
                textBox(c.registerFrame, indexed("Text5", i), 480 + 1440 * i, 315, 855, 270);
        }
    }

    void registerOperations() {
        c.registerOpsFrame = frame(form, "Frame4", words.registerOpsFrame, 120, 4680, 3375, 2895);
        // Radio buttons with the same parent exclude each other, so number system and width need a
        // frame each; put together in one, the four would form a single choice.
        c.numberSystemFrame =
            frame(c.registerOpsFrame, "Frame5", words.numberSystemFrame, 360, 240, 2775, 615);
        c.decimalOption =
            option(c.numberSystemFrame, "Option1", words.decimalOption, 240, 240, 855, 255);
        c.hexOption = option(c.numberSystemFrame, "Option2", words.hexOption, 1560, 240, 1095, 255);
        c.widthFrame = frame(c.registerOpsFrame, "Frame7", words.widthFrame, 360, 960, 2775, 615);
        c.bits16Option = option(c.widthFrame, "Option3", words.bits16Option, 240, 240, 735, 255);
        c.bits32Option = option(c.widthFrame, "Option4", words.bits32Option, 1560, 240, 855, 255);
        setTextColour(label1(c.registerOpsFrame, 65, words.registerAddressCaption, 360, 1680),
                      kCaptionBrown);
        c.valueCaption =
            label(c.registerOpsFrame, QStringLiteral("Label5"), words.valueCaption, 1800, 1680);
        setTextColour(c.valueCaption, kCaptionBrown);
        c.registerAddress =
            textBox(c.registerOpsFrame, QStringLiteral("Text1"), 360, 1920, 1215, 315);
        // Setting the font after placing does no harm here: a text box has a fixed size, unlike a
        // label, which is measured.
        c.registerAddress->setFont(songti(10.5));
        c.registerAddress->setText(QStringLiteral("0"));
        c.registerValue =
            textBox(c.registerOpsFrame, QStringLiteral("Text2"), 1800, 1920, 1335, 315);
        c.registerValue->setFont(songti(10.5));
        // Index 0 is the read button and 1 the write button; code that tells them apart by index
        // relies on this order.
        c.registerButtons[0] = button(c.registerOpsFrame, indexed("Command5", 0), words.readButton,
                                      360, 2400, 1215, 300);
        c.registerButtons[1] = button(c.registerOpsFrame, indexed("Command5", 1), words.writeButton,
                                      1800, 2400, 1335, 300);
    }

    void contactFrame() {
        c.contactFrame = frame(form, "Frame6", words.contactFrame, 3720, 4680, 3615, 2895);
        // X, Y and R share this frame as parent, so just one of them can be chosen at a time.
        c.contactXOption =
            option(c.contactFrame, "Option8", QStringLiteral("X"), 480, 600, 855, 255);
        c.contactYOption =
            option(c.contactFrame, "Option9", QStringLiteral("Y"), 1560, 600, 615, 255);
        c.contactROption =
            option(c.contactFrame, "Option10", QStringLiteral("R"), 2640, 600, 495, 255);
        setTextColour(label1(c.contactFrame, 68, words.contactAddressCaption, 240, 1680),
                      kCaptionBrown);
        setTextColour(label1(c.contactFrame, 67, words.contactLampCaption, 2565, 1680),
                      kCaptionBrown);
        c.contactAddress = textBox(c.contactFrame, QStringLiteral("Text3"), 240, 1920, 1575, 285);
        c.contactAddress->setFont(songti(10.5));
        c.contactAddress->setText(QStringLiteral("0"));
        // Starts in the colour for an unknown state, as no contact has been queried yet.
        c.contactLamp = lamp(c.contactFrame, QStringLiteral("Shape8"), Lamp::Shape::Circle,
                             kQueryLampUnknown, 2760, 1920, 300);
        c.setButton = button(c.contactFrame, QStringLiteral("Command8"), words.setButton, 120, 2400,
                             975, 300);
        c.resetButton = button(c.contactFrame, QStringLiteral("Command7"), words.resetButton, 1320,
                               2400, 975, 300);
        c.queryButton = button(c.contactFrame, QStringLiteral("Command9"), words.queryButton, 2520,
                               2400, 975, 300);
    }

    void window() {
        form->setObjectName(QStringLiteral("Form1"));
        form->setWindowTitle(wording::Wording::windowTitle());
        QIcon icon;
        for (const int size : {16, 32, 48, 64}) {
            icon.addFile(QStringLiteral(":/icons/fp0panel-%1.png").arg(size), QSize(size, size));
        }
        form->setWindowIcon(icon);
        form->setFont(songti(9)); // the window's font, taken by every control that names none
        setBackground(form, kWhite);
        // The controls have fixed places and no layout moves them, so a resized window would only
        // cut them off or show blank space.
        form->setFixedSize(kFormClientWidth, kFormClientHeight);
        // A form embedded in another widget is left alone: setting Qt::Window would tear it out
        // into a window of its own. On a window already visible, setWindowFlags hides it, so build
        // before showing.
        if (form->isWindow()) {
            // A close button only: the window neither shrinks to the task bar nor grows.
            form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        }
    }
};

} // namespace

Controls buildControls(QWidget* form) {
    // Must run before window(), which loads the icons from this resource.
    initResources();
    Builder b{form, {}};
    b.window(); // first: the controls take the window's font and palette
    b.topStrip();
    b.lampFrames();
    b.linkRows();
    b.registerFrame();
    b.registerOperations();
    b.contactFrame();
    // Comes last, when the window has its final size; an embedded form stays where its parent put
    // it.
    if (form->isWindow()) {
        centreOnScreen(form);
    }
    return b.c;
}

// Can be called again later, as it uses only the window's present size and screen. Without a
// screen of its own the window goes to the primary one, and with none at all it stays put.
void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // move() places the corner of the outer frame, so that rectangle is centred, within the area
    // the task bar leaves free. In an area of 1920 by 1040 from (0, 0), a window of 500 by 600
    // goes to (710, 220).
    QRect outer = window->frameGeometry();
    outer.moveCenter(screen->availableGeometry().center());
    window->move(outer.topLeft());
}

} // namespace panel::ui
