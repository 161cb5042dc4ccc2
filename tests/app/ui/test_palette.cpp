// The window keeps its own light colours whatever palette the desktop gives the application: a
// dark one at start-up, or one that turns dark while the window is open. Every caption must
// stay legible on the ground it is drawn on, as the palette says and as the pixels show.

#include "panel/ui/controls.h"
#include "panel/ui/lamp.h"
#include "panel/ui/panelstyle.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// A dark desktop theme as it reaches the application.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, QColor(0x1D, 0x54, 0x5C));
    p.setColor(QPalette::HighlightedText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6E, 0x6E, 0x6E));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6E, 0x6E, 0x6E));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6E, 0x6E, 0x6E));
    return p;
}

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor ButtonFace(240, 240, 240);

// Contrast of two colours as the accessibility guidelines reckon it: 1 (same) to 21.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// White text on the white window is 1, on a light-blue frame 1.7. The layout's own brown
// captions on its light-blue frames are 3.1, the least it gives; a disabled text is meant to
// look faint, yet must stay readable.
constexpr double kLegible = 3.0;
constexpr double kFaintButReadable = 2.5;

// What a caption is drawn in, and on: the colour of the nearest widget that fills its own
// background (the window, a frame, an option button), or the widget's own for boxes and
// buttons, whose styles paint their panels.
struct Look {
    QColor text;
    QColor ground;
};

Look lookOf(const QWidget* w, QPalette::ColorGroup group = QPalette::Active) {
    const QPalette& p = w->palette();
    if (qobject_cast<const QLineEdit*>(w)) {
        return {p.color(group, QPalette::Text), p.color(group, QPalette::Base)};
    }
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QComboBox*>(w)) {
        return {p.color(group, QPalette::ButtonText), p.color(group, QPalette::Button)};
    }
    const QWidget* filler = w;
    while (filler->parentWidget() && !filler->autoFillBackground()) {
        filler = filler->parentWidget();
    }
    // Labels, frame captions and option buttons' captions are all drawn in WindowText.
    return {p.color(group, QPalette::WindowText),
            filler->palette().color(group, filler->backgroundRole())};
}

// The controls that show a text, by their names.
QList<QWidget*> captioned(const QWidget& form) {
    QList<QWidget*> out;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        const bool ours =
            name.startsWith(QLatin1String("Label")) || name.startsWith(QLatin1String("Text")) ||
            name.startsWith(QLatin1String("Command")) || name.startsWith(QLatin1String("Combo")) ||
            name.startsWith(QLatin1String("Option")) || name.startsWith(QLatin1String("Frame"));
        if (ours) {
            out << w;
        }
    }
    return out;
}

// The pixel in rect that stands out most from ground: where a caption is drawn, its glyphs.
double strongestContrast(const QImage& image, const QRect& rect, const QColor& ground) {
    double best = 1;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            best = std::max(best, contrast(image.pixelColor(x, y), ground));
        }
    }
    return best;
}

enum class DarkFrom { Start, WhileOpen };

// The window as the program shows it: the panel style installed over a base style, the
// controls built on a plain widget, as the layout tests do; the dark palette given to the
// application before the style is installed (a theme at start-up) or once the window shows.
struct DarkWindow {
    QWidget form;
    bool ready = false;
    bool darkReachedTheApplication = false;

    DarkWindow(const QString& baseStyle, DarkFrom when) {
        QApplication::setStyle(QStyleFactory::create(baseStyle));
        if (when == DarkFrom::Start) {
            makeDark();
        }
        QApplication::setStyle(new panel::ui::PanelStyle(QStyleFactory::create(baseStyle)));
        panel::ui::buildControls(&form);
        form.show();
        ready = QTest::qWaitForWindowExposed(&form);
        if (when == DarkFrom::WhileOpen) {
            makeDark();
            QCoreApplication::processEvents();
        }
    }
    void makeDark() {
        QApplication::setPalette(darkPalette());
        darkReachedTheApplication = QApplication::palette().color(QPalette::Window) ==
                                    darkPalette().color(QPalette::Window);
    }
    template <typename T = QWidget> T* get(const char* name) {
        return form.findChild<T*>(QLatin1String(name));
    }
};

} // namespace

Q_DECLARE_METATYPE(DarkFrom)

class TestPalette : public QObject {
    Q_OBJECT

private slots:
    void init_data();
    void init() {
        QFETCH(QString, style);
        QFETCH(DarkFrom, when);
        window_ = std::make_unique<DarkWindow>(style, when);
        QVERIFY(window_->ready);
        QVERIFY(window_->darkReachedTheApplication);
    }
    void cleanup() {
        window_.reset();
        QApplication::setPalette(QPalette());
    }

    void fixedRoles_data() { init_data(); }
    void fixedRoles();
    void everyCaptionLegible_data() { init_data(); }
    void everyCaptionLegible();
    void captionsAsDrawn_data() { init_data(); }
    void captionsAsDrawn();
    void modeLampsUnlitInTheWindowColour_data() { init_data(); }
    void modeLampsUnlitInTheWindowColour();

private:
    std::unique_ptr<DarkWindow> window_;
};

void TestPalette::init_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<DarkFrom>("when");
    for (const char* style : {"Fusion", "Windows"}) {
        QTest::addRow("%s, dark at start", style) << QString::fromLatin1(style) << DarkFrom::Start;
        QTest::addRow("%s, dark while open", style)
            << QString::fromLatin1(style) << DarkFrom::WhileOpen;
    }
}

void TestPalette::fixedRoles() {
    DarkWindow& w = *window_;
    const QPalette& form = w.form.palette();
    QCOMPARE(form.color(QPalette::Window), White);
    QCOMPARE(form.color(QPalette::WindowText), Black);
    QCOMPARE(form.color(QPalette::Base), White);
    QCOMPARE(form.color(QPalette::Text), Black);
    QCOMPARE(form.color(QPalette::Button), ButtonFace);
    QCOMPARE(form.color(QPalette::ButtonText), Black);
    // A selection and a disabled text must read on what they stand on, in every group.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QVERIFY(contrast(form.color(group, QPalette::HighlightedText),
                         form.color(group, QPalette::Highlight)) >= kFaintButReadable);
    }
    QVERIFY(contrast(form.color(QPalette::Disabled, QPalette::WindowText),
                     form.color(QPalette::Disabled, QPalette::Window)) >= kFaintButReadable);
    QVERIFY(contrast(form.color(QPalette::Disabled, QPalette::Text),
                     form.color(QPalette::Disabled, QPalette::Base)) >= kFaintButReadable);
    QVERIFY(contrast(form.color(QPalette::Disabled, QPalette::ButtonText),
                     form.color(QPalette::Disabled, QPalette::Button)) >= kFaintButReadable);

    for (const char* box : {"Text1", "Text2", "Text3", "Text5_0", "Text5_4"}) {
        const QPalette& p = w.get(box)->palette();
        QCOMPARE(p.color(QPalette::Base), White);
        QCOMPARE(p.color(QPalette::Text), Black);
    }
    for (const char* button :
         {"Command1", "Command2", "Command5_0", "Command5_1", "Command7", "Command8", "Command9"}) {
        const QPalette& p = w.get(button)->palette();
        QCOMPARE(p.color(QPalette::Button), ButtonFace);
        QCOMPARE(p.color(QPalette::ButtonText), Black);
    }
}

void TestPalette::everyCaptionLegible() {
    const QList<QWidget*> all = captioned(window_->form);
    QVERIFY(all.size() > 60);
    for (const QWidget* c : all) {
        const Look look = lookOf(c);
        QVERIFY2(contrast(look.text, look.ground) >= kLegible,
                 qPrintable(QStringLiteral("%1: %2 on %3")
                                .arg(c->objectName(), look.text.name(), look.ground.name())));
        const Look disabled = lookOf(c, QPalette::Disabled);
        QVERIFY2(
            contrast(disabled.text, disabled.ground) >= kFaintButReadable,
            qPrintable(QStringLiteral("%1 disabled: %2 on %3")
                           .arg(c->objectName(), disabled.text.name(), disabled.ground.name())));
    }
}

// What the screen shows: every label's glyphs, and each frame's caption on its top edge, stand
// out from the light ground they are drawn on.
void TestPalette::captionsAsDrawn() {
    DarkWindow& w = *window_;
    const QImage shot = w.form.grab().toImage();
    int labels = 0;
    for (const QLabel* l : w.form.findChildren<QLabel*>()) {
        if (!l->objectName().startsWith(QLatin1String("Label")) || l->text().isEmpty()) {
            continue;
        }
        ++labels;
        const QRect at(l->mapTo(&w.form, QPoint(0, 0)), l->size());
        const QColor ground = lookOf(l).ground;
        QVERIFY2(luminance(ground) > 0.5, qPrintable(l->objectName() + ground.name()));
        QVERIFY2(luminance(shot.pixelColor(at.topLeft())) > 0.5, qPrintable(l->objectName()));
        const double seen = strongestContrast(shot, at, ground);
        QVERIFY2(seen >= kLegible,
                 qPrintable(QStringLiteral("%1: %2").arg(l->objectName()).arg(seen)));
    }
    QVERIFY(labels > 50);
    for (const QGroupBox* f : w.form.findChildren<QGroupBox*>()) {
        // The caption stands on the top edge, from the left.
        const QFontMetrics fm = f->fontMetrics();
        const QRect band(
            f->mapTo(&w.form, QPoint(0, 0)),
            QSize(std::min(f->width(), fm.horizontalAdvance(f->title()) + 16), fm.height()));
        const QColor ground = f->palette().color(f->backgroundRole());
        const double seen = strongestContrast(shot, band, ground);
        QVERIFY2(seen >= kLegible,
                 qPrintable(QStringLiteral("%1: %2").arg(f->objectName()).arg(seen)));
    }
}

// The RUN and PROG lamps show the window's colour when unlit; that colour must be the light
// one, or an unlit lamp reads as lit.
void TestPalette::modeLampsUnlitInTheWindowColour() {
    DarkWindow& w = *window_;
    QCOMPARE(w.form.palette().color(QPalette::Base), White);
    const panel::ui::Lamp* prog = w.get<panel::ui::Lamp>("Picture1_1");
    QVERIFY(prog);
    QCOMPARE(prog->color(), White);
}

QTEST_MAIN(TestPalette)
#include "test_palette.moc"
