// Every caption, option, button and status fits its control, in each language the window
// speaks: measured in the control's own font (the window's, unless it names one) against where the
// style draws the text. The window keeps its size whatever the language.
#include "windowfixture.h"

#include "wording/wording.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyleOption>
#include <QTest>
#include <QTranslator>

namespace {

struct Fit {
    QString control;
    QString text;
    int need = 0;  // pixels the text takes
    int room = 0;  // pixels the control gives it
    QString clash; // for a caption: the control it runs into, or its parent's edge
};

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

Fit buttonFit(QAbstractButton* b, QStyle::SubElement contents) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    return {nameOf(b), b->text(), b->fontMetrics().horizontalAdvance(b->text()), room.width(), {}};
}

Fit frameFit(QGroupBox* g) {
    // The frame paints its caption itself: from the indent, with 2 px of background either side,
    // inside the 2 px of its etched border.
    const int need =
        panel::ui::kFrameCaptionIndent + g->fontMetrics().horizontalAdvance(g->title()) + 2;
    return {nameOf(g), g->title(), need, g->width() - 2, {}};
}

Fit boxFit(QLineEdit* t) {
    QStyleOptionFrame opt;
    opt.initFrom(t);
    opt.lineWidth = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, t);
    const QRect contents = t->style()->subElementRect(QStyle::SE_LineEditContents, &opt, t);
    const int horizontalMargin = 2; // QLineEdit's own, inside the style's contents
    return {nameOf(t),
            t->text(),
            t->fontMetrics().horizontalAdvance(t->text()),
            contents.width() - 2 * horizontalMargin,
            {}};
}

// A caption is as wide as its text; it fits when its ink stays inside its parent and clear of
// every other control beside it. The ink of its words: the layout lets the box a caption names
// cover the caption's closing colon ("DT0：").
Fit captionFit(QLabel* l) {
    const QFontMetrics fm = l->fontMetrics();
    QString words = l->text();
    if (words.endsWith(u'：') || words.endsWith(u':')) {
        words.chop(1);
    }
    const QRect ink = fm.tightBoundingRect(words)
                          .translated(l->contentsRect().topLeft() + QPoint(0, fm.ascent()))
                          .translated(l->pos());
    Fit f{nameOf(l), l->text(), fm.horizontalAdvance(l->text()), l->width(), {}};
    const QWidget* parent = l->parentWidget();
    const int edge = parent->isWindow() ? parent->width() : parent->width() - 2;
    if (ink.right() >= edge) {
        f.clash = QStringLiteral("the edge of ") + nameOf(parent);
    }
    for (QObject* o : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (sibling != nullptr && sibling != l && sibling->isVisibleTo(parent) &&
            sibling->geometry().intersects(ink)) {
            f.clash = nameOf(sibling);
        }
    }
    return f;
}

QList<Fit> fitsOf(QWidget* window) {
    QList<Fit> fits;
    for (auto* b : window->findChildren<QPushButton*>()) {
        fits << buttonFit(b, QStyle::SE_PushButtonContents);
    }
    for (auto* o : window->findChildren<QRadioButton*>()) {
        fits << buttonFit(o, QStyle::SE_RadioButtonContents);
    }
    for (auto* g : window->findChildren<QGroupBox*>()) {
        fits << frameFit(g);
    }
    for (auto* l : window->findChildren<QLabel*>()) {
        fits << captionFit(l);
    }
    return fits;
}

} // namespace

class TestFit : public QObject {
    Q_OBJECT
private slots:
    void everyTextFits_data();
    void everyTextFits();
    void lineNotesFitAtEveryRateAndStation_data();
    void lineNotesFitAtEveryRateAndStation();
};

void TestFit::everyTextFits_data() {
    QTest::addColumn<QString>("translation"); // empty: the source language
    QTest::newRow("Chinese") << QString();
    QTest::newRow("English") << QStringLiteral("fp0panel_en");
}

void TestFit::everyTextFits() {
    QFETCH(QString, translation);
    QTranslator translator;
    if (!translation.isEmpty()) {
        QVERIFY(translator.load(translation, QStringLiteral(":/i18n")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    WindowFixture f;
    f.window.start();
    QCOMPARE(f.window.size(), QSize(panel::ui::kFormClientWidth, panel::ui::kFormClientHeight));

    QList<Fit> fits = fitsOf(&f.window);
    fits << boxFit(f.window.ui.infoLine);
    // Every status the link row can show, in the place of the label.
    for (const auto status :
         {exchange::LinkStatus::Ok, exchange::LinkStatus::Failed, exchange::LinkStatus::PortMissing,
          exchange::LinkStatus::Repeating, exchange::LinkStatus::NotConnected,
          exchange::LinkStatus::ConnectionClosed}) {
        f.window.setLinkStatus(status);
        fits << captionFit(f.window.ui.linkStatus);
    }
    QCOMPARE(f.window.size(), QSize(panel::ui::kFormClientWidth, panel::ui::kFormClientHeight));

    QStringList misfits;
    int tightest = INT_MAX;
    QString tightestName;
    for (const Fit& fit : fits) {
        if (fit.need > fit.room || !fit.clash.isEmpty()) {
            misfits << QStringLiteral("%1 \"%2\": needs %3 px, has %4%5")
                           .arg(fit.control, fit.text)
                           .arg(fit.need)
                           .arg(fit.room)
                           .arg(fit.clash.isEmpty() ? QString()
                                                    : QStringLiteral(", runs into ") + fit.clash);
        } else if (fit.room - fit.need < tightest && fit.clash.isEmpty() &&
                   !qobject_cast<QLabel*>(f.window.findChild<QWidget*>(fit.control))) {
            tightest = fit.room - fit.need;
            tightestName = fit.control + QStringLiteral(" \"") + fit.text + u'"';
        }
    }
    qInfo("%lld texts measured; the tightest control: %s, %d px to spare", qlonglong(fits.size()),
          qPrintable(tightestName), tightest);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));
    if (!translation.isEmpty()) {
        QCoreApplication::removeTranslator(&translator);
    }
}

void TestFit::lineNotesFitAtEveryRateAndStation_data() {
    QTest::addColumn<QString>("translation");
    QTest::addColumn<int>("baud");
    for (const char* language : {"", "fp0panel_en"}) {
        for (const int baud : {2400, 4800, 19200, 38400, 57600, 115200}) {
            QTest::addRow("%s %d", *language ? "English" : "Chinese", baud)
                << QString::fromLatin1(language) << baud;
        }
    }
}

void TestFit::lineNotesFitAtEveryRateAndStation() {
    // The rate note grows with the rate's digits, and the contact line names the station.
    QFETCH(QString, translation);
    QFETCH(int, baud);
    QTranslator translator;
    if (!translation.isEmpty()) {
        QVERIFY(translator.load(translation, QStringLiteral(":/i18n")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    const auto removeTranslator =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    WindowFixture f;
    panel::Choices c;
    c.baud = baud;
    c.station = 99;
    f.window.setChoices(c);
    f.window.start();
    for (const Fit& fit : {captionFit(f.window.ui.baudNote), boxFit(f.window.ui.infoLine)}) {
        QVERIFY2(fit.need <= fit.room && fit.clash.isEmpty(),
                 qPrintable(QStringLiteral("%1 \"%2\": needs %3 px, has %4 %5")
                                .arg(fit.control, fit.text)
                                .arg(fit.need)
                                .arg(fit.room)
                                .arg(fit.clash)));
    }
    QCOMPARE(f.window.size(), QSize(panel::ui::kFormClientWidth, panel::ui::kFormClientHeight));
}

QTEST_MAIN(TestFit)
#include "test_fit.moc"
