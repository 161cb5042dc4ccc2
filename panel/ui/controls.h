#pragma once
// The window's controls, built at their places with their captions, colours and fonts.

#include "panel/ui/lamp.h"
#include "protocol/builders.h"

#include <QColor>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace panel::ui {

// Every control of the window. Each keeps the objectName that the layout gives it: the window's
// identity for the layout tests, accessibility and outside tools. Array elements are named
// Name_index ("Label1_49"). The table of objectName, member and what the control is:
//
//   objectName        member                  what it is
//   Picture1_0, _1    modeLamps[0], [1]       the RUN and the PROG lamp
//   Command1          runButton               "PLC运行": the PLC to RUN
//   Command2          progButton              "PLC停止": the PLC to PROG
//   Label6            baudNote                the note on the programming port's baud rate
//   Label1_n          captions[n]             the captions: lamp names, RUN/PROG, field names
//   Frame2            inputFrame              the frame of the input lamps
//   Frame1            outputFrame             the frame of the output lamps
//   Frame3            relayFrame              the frame of the relay lamps
//   Shape1_0.._15     inputLamps[16]          X0..XF
//   Shape2_0.._15     outputLamps[16]         Y0..YF
//   Shape3_0.._7      relayLamps[8]           R0..R7
//   Combo1            portList                Com1..Com10: the port
//   Combo2            timeoutList             1..10: the reply timeout in seconds
//   Label3            secondsCaption          "秒"
//   Label2            linkStatus              the link status text
//   Shape4            activityLamp            blinks with the traffic
//   Text8             infoLine                the locked line of contact information
//   Text6             replyDataBox            the data of the last poll reply
//   Frame10           registerFrame           the frame of DT0..DT4
//   Label4_0.._4      registerCaptions[5]     "DT0：".."DT4："
//   Text5_0.._4       registerBoxes[5]        the values of DT0..DT4
//   Frame4            registerOpsFrame        "寄存器DT：数值操作": read and write one register
//   Frame5            numberSystemFrame       the number system
//   Option1           decimalOption           "十进制"
//   Option2           hexOption               "十六进制"
//   Frame7            widthFrame              the width
//   Option3           bits16Option            "16位"
//   Option4           bits32Option            "32位"
//   Label5            valueCaption            "读/写数值："
//   Text1             registerAddress         the register's address
//   Text2             registerValue           the value to write, or the value read
//   Command5_0        registerButtons[0]      "读值": read
//   Command5_1        registerButtons[1]      "寄存器D写入": write
//   Frame6            contactFrame            "元件状态": one contact
//   Option8..10       contactX/Y/ROption      the contact type X, Y or R
//   Text3             contactAddress          the contact's address
//   Shape8            contactLamp             the state of the contact last queried
//   Command8          setButton               "置位": set the contact
//   Command7          resetButton             "复位": reset the contact
//   Command9          queryButton             "查询状态": query the contact
struct Controls {
    // Top strip.
    Lamp* modeLamps[2] = {}; // 0 RUN, 1 PROG
    QPushButton* runButton = nullptr;
    QPushButton* progButton = nullptr;
    QLabel* baudNote = nullptr;

    // Captions by their index. Present: 0, 1-16, 18, 26-49, 64-68; the others stay null.
    QLabel* captions[69] = {};

    // Lamp frames.
    QGroupBox* inputFrame = nullptr;
    QGroupBox* outputFrame = nullptr;
    QGroupBox* relayFrame = nullptr;
    Lamp* inputLamps[16] = {};
    Lamp* outputLamps[16] = {};
    Lamp* relayLamps[8] = {};

    // Link row and reply row.
    QComboBox* portList = nullptr;
    QComboBox* timeoutList = nullptr;
    QLabel* secondsCaption = nullptr;
    QLabel* linkStatus = nullptr;
    Lamp* activityLamp = nullptr;
    QLineEdit* infoLine = nullptr;
    QLineEdit* replyDataBox = nullptr;

    // Data registers DT0-DT4.
    QGroupBox* registerFrame = nullptr;
    QLabel* registerCaptions[protocol::kFixedRegisters] = {};
    QLineEdit* registerBoxes[protocol::kFixedRegisters] = {};

    // Register read and write.
    QGroupBox* registerOpsFrame = nullptr;
    QGroupBox* numberSystemFrame = nullptr;
    QGroupBox* widthFrame = nullptr;
    QRadioButton* decimalOption = nullptr;
    QRadioButton* hexOption = nullptr;
    QRadioButton* bits16Option = nullptr;
    QRadioButton* bits32Option = nullptr;
    QLabel* valueCaption = nullptr;
    QLineEdit* registerAddress = nullptr;
    QLineEdit* registerValue = nullptr;
    QPushButton* registerButtons[2] = {}; // 0 read, 1 write

    // Contacts.
    QGroupBox* contactFrame = nullptr;
    QRadioButton* contactXOption = nullptr;
    QRadioButton* contactYOption = nullptr;
    QRadioButton* contactROption = nullptr;
    QLineEdit* contactAddress = nullptr;
    Lamp* contactLamp = nullptr;
    QPushButton* setButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* queryButton = nullptr;
};

// Where a frame's caption starts, from the frame's left edge; the caption's background reaches
// 2 px beyond the text on either side.
inline constexpr int kFrameCaptionIndent = 8;

// The client area: every control with a margin of 120 twips (8 px) at left, right and bottom.
inline constexpr int kFormClientWidth = 497;
inline constexpr int kFormClientHeight = 513;

// Creates every control on `form` at its place, with its caption, colours and font, and makes
// `form` the fixed-size white window with its title and icon, centred on its screen. Each control's
// objectName is its name, or Name_index for an array element ("Text5_0", "Label1_49").
Controls buildControls(QWidget* form);

// Moves a top-level window to the middle of the available area of its screen.
void centreOnScreen(QWidget* window);

// A colour written as &H00BBGGRR&: the low byte is red.
constexpr QRgb fromBgr(unsigned bgr) {
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The query lamp's colour while the state of the contact is not known: at start, and after a
// query that ended without it.
inline constexpr QRgb kQueryLampUnknown = fromBgr(0x00FFC0C0);

} // namespace panel::ui
