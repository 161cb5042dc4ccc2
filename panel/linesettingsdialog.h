#pragma once
// "通讯设置…": the station, the rate and the gap of the line, each read with the check of its
// command-line option (app/options.h). OK with every entry good accepts the dialog, and line()
// is what was entered; a bad entry is refused inside the dialog, in the window's language,
// naming what the field takes, with the focus on it: the dialog stays open and nothing is handed
// on. Cancel hands nothing on.
//
//   objectName     what it is
//   stationBox     the station, 1..99
//   rateList       the rate, one of the options' rates (editable: a rate may be typed)
//   gapBox         the gap in milliseconds, 0..1000
//   refusal        why the entries were refused; hidden until then, and again at an edit
//   buttons        OK and Cancel

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace panel {

struct LineChoice {
    int station = 1;
    int baud = 9600;
    int gapMs = 10;
    friend bool operator==(const LineChoice&, const LineChoice&) = default;
};

class LineSettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Field { Station, Rate, Gap };

    explicit LineSettingsDialog(const LineChoice& current, QWidget* parent = nullptr);

    // The line entered; what the dialog was given until OK accepted the entries.
    LineChoice line() const { return line_; }
    // The words of a refused entry.
    static QString refusal(Field field);

    void accept() override;

private:
    QLineEdit* stationBox_ = nullptr;
    QComboBox* rateList_ = nullptr;
    QLineEdit* gapBox_ = nullptr;
    QLabel* refusal_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    LineChoice line_;
};

} // namespace panel
