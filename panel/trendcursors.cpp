// The trend window's readouts: what is under the pointer, and at the cursors A and B with the
// differences between them.
#include "panel/trendwindow.h"

#include "panel/trendplot.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>

namespace panel {

namespace {

QString timeText(qint64 t) {
    return QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Puts a plus sign before a rise: 5 gives "+5", -3 gives "-3" and 0 stays "0". Twelve digits print
// an integer difference of up to that length in full, without an exponent; a float gets 7.
QString signedNumber(double v, bool isFloat) {
    const QString digits = QString::number(v, 'g', isFloat ? 7 : 12);
    return v > 0 ? u'+' + digits : digits;
}

} // namespace

QString TrendWindow::seriesValueText(int series, qint32 key) const {
    return model().valueText(series, key);
}

// Series that are unchecked or have no data at this time are left out, so the list can be shorter
// than the series count, or empty.
QStringList TrendWindow::valuesAt(qint64 t) const {
    const history::TrendModel& m = model();
    QStringList parts;
    for (int s = 0; s < m.seriesCount(); ++s) {
        if (!isChecked(s)) {
            continue;
        }
        const std::optional<history::Column> c = m.at(s, t);
        if (!c) {
            continue;
        }
        QString value = seriesValueText(s, c->min);
        // A column can stand for several samples. If they differ, both extremes are shown, as
        // "10…14"; otherwise the one value.
        if (c->max != c->min) {
            value += u'…' + seriesValueText(s, c->max);
        }
        parts.append(m.seriesName(s) + u' ' + value);
    }
    return parts;
}

QString TrendWindow::valueText(qint64 t) const {
    return (QStringList{timeText(t)} + valuesAt(t)).join(QStringLiteral("　"));
}

void TrendWindow::showReadout(qint64 t) {
    readout_->setText(valueText(t));
}

// A and B are set independently and in any order of time, so B may lie before A.
void TrendWindow::placeCursor(Cursor which, qint64 t) {
    (which == Cursor::A ? cursorA_ : cursorB_) = t;
    redraw(); // which shows the cursors' values
}

void TrendWindow::clearCursors() {
    cursorA_.reset();
    cursorB_.reset();
    redraw();
}

std::optional<qint64> TrendWindow::cursorTime(Cursor which) const {
    return which == Cursor::A ? cursorA_ : cursorB_;
}

// B minus A for one series. Empty if either time has no data, which callers take as a sign to
// leave the series out.
QString TrendWindow::differenceText(int series, qint64 a, qint64 b) const {
    const history::TrendModel& m = model();
    const std::optional<history::Column> at = m.at(series, a);
    const std::optional<history::Column> bt = m.at(series, b);
    if (!at || !bt) {
        return {};
    }
    const bool isFloat = m.format(series) == commands::WatchFormat::Float32;
    // The column holds integer keys; plotValue() turns them into numbers of the series' format,
    // which can then be subtracted.
    const double aLow = m.plotValue(series, at->min), aHigh = m.plotValue(series, at->max);
    const double bLow = m.plotValue(series, bt->min), bHigh = m.plotValue(series, bt->max);
    // Single values at both ends give one exact difference. Otherwise, with A at 10 to 14 and B at
    // 20 to 23, the bounds are 20-14 and 23-10, shown as "+6…+13".
    if (aLow == aHigh && bLow == bHigh) {
        return signedNumber(bLow - aLow, isFloat);
    }
    // Where only a bucket's extremes are kept, the difference is known within their bounds.
    return signedNumber(bLow - aHigh, isFloat) + u'…' + signedNumber(bHigh - aLow, isFloat);
}

// Gives up to three lines: A, B and, with both placed, their differences. It is empty with no
// cursor, which hides the label and tells exportPng() to add no text.
QString TrendWindow::cursorText() const {
    QStringList lines;
    if (cursorA_) {
        lines.append(
            tr("光标 A　%1")
                .arg((QStringList{timeText(*cursorA_)} + valuesAt(*cursorA_)).join(u"　")));
    }
    if (cursorB_) {
        lines.append(
            tr("光标 B　%1")
                .arg((QStringList{timeText(*cursorB_)} + valuesAt(*cursorB_)).join(u"　")));
    }
    if (cursorA_ && cursorB_) {
        const history::TrendModel& m = model();
        QStringList parts;
        for (int s = 0; s < m.seriesCount(); ++s) {
            if (isChecked(s)) {
                if (const QString d = differenceText(s, *cursorA_, *cursorB_); !d.isEmpty()) {
                    parts.append(u'Δ' + m.seriesName(s) + u' ' + d);
                }
            }
        }
        // The time difference keeps its sign: B placed 1500 ms before A gives "-1.500". The line
        // appears even if no series has a difference to show.
        lines.append(tr("Δt %1 秒　%2")
                         .arg(QString::number(double(*cursorB_ - *cursorA_) / 1000.0, 'f', 3),
                              parts.join(u"　")));
    }
    return lines.join(u'\n');
}

void TrendWindow::showCursors() {
    const QString text = cursorText();
    cursors_->setText(text);
    // An empty label is hidden, so it takes no room in a layout while no cursor is placed.
    cursors_->setVisible(!text.isEmpty());
}

} // namespace panel
