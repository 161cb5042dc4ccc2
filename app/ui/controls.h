#pragma once
// Every control of the window under its name; arrays keep their indexes, so Label1[49] is the
// caption "RUN". Elements of an array that the window does not have stay null.

#include "app/ui/lamp.h"

#include <QColor>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

struct Controls {
    // Top strip: the RUN (0) and PROG (1) lamps, the mode buttons, the baud rate note.
    Lamp* Picture1[2] = {};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label6 = nullptr;

    // The captions of the window. Present: 0, 1-16, 18, 26-49, 64-68. Absent (null): 17, 19-25,
    // 50-63.
    QLabel* Label1[69] = {};

    // Lamp frames: inputs, outputs, relays.
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    Lamp* Shape1[16] = {}; // X0-XF
    Lamp* Shape2[16] = {}; // Y0-YF
    Lamp* Shape3[8] = {};  // R0-R7

    // Link row and reply row.
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    Lamp* Shape4 = nullptr;
    QLineEdit* Text8 = nullptr;
    QLineEdit* Text6 = nullptr;

    // Data registers DT0-DT4.
    QGroupBox* Frame10 = nullptr;
    QLabel* Label4[5] = {};
    QLineEdit* Text5[5] = {};

    // Register read and write.
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* Frame7 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command5[2] = {};

    // Contacts.
    QGroupBox* Frame6 = nullptr;
    QRadioButton* Option8 = nullptr;
    QRadioButton* Option9 = nullptr;
    QRadioButton* Option10 = nullptr;
    QLineEdit* Text3 = nullptr;
    Lamp* Shape8 = nullptr;
    QPushButton* Command8 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command9 = nullptr;
};

// The client area: every control with a margin of 120 twips (8 px) at left, right and bottom.
inline constexpr int FormClientWidth = 497;
inline constexpr int FormClientHeight = 513;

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
