// The trend window's exports: what is shown, as a table of its columns or as the picture.
#include "panel/trendwindow.h"

#include "history/record.h"
#include "panel/trendplot.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace panel {

// The whole text is built in memory first. QSaveFile writes to a temporary file, and only commit()
// puts it in place of the target, so a failed export leaves an existing file as it was.
bool TrendWindow::exportCsv(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray out = "time,series,min,max\r\n";
    // The table has the resolution of the plot: one row per column of each checked series between
    // from_ and to_, with the column's extremes rather than every sample.
    const int columns = plotColumns();
    const history::TrendModel& m = model();
    for (int s = 0; s < m.seriesCount(); ++s) {
        if (!isChecked(s)) {
            continue;
        }
        const QByteArray name = m.seriesName(s).toUtf8();
        for (const history::Column& c : m.columns(s, from_, to_, columns)) {
            // The row takes the earlier time of the two extremes: a minimum at 12:00:05 and a
            // maximum at 12:00:02 give 12:00:02.
            out += history::Record::timeText(
                QDateTime::fromMSecsSinceEpoch(std::min(c.minTime, c.maxTime)));
            out += ',' + name + ',' + seriesValueText(s, c.min).toUtf8() + ',' +
                   seriesValueText(s, c.max).toUtf8() + "\r\n";
        }
    }
    // The cursors follow as a table of their own: each shown series' value at A and at B, and
    // B - A ("B-A", its time the seconds between them).
    if (cursorA_ || cursorB_) {
        // The blank line parts the two tables. Both have four fields, but with different meanings,
        // so a reader must start afresh at this header.
        out += "\r\ncursor,time,series,value\r\n";
        // Follows the rule of valuesAt(): a series without data at the cursor gets no row, and
        // differing extremes are joined in one field.
        const auto at = [&](const char* letter, qint64 t) {
            for (int s = 0; s < m.seriesCount(); ++s) {
                if (!isChecked(s)) {
                    continue;
                }
                if (const std::optional<history::Column> c = m.at(s, t)) {
                    QString value = seriesValueText(s, c->min);
                    if (c->max != c->min) {
                        value += u'…' + seriesValueText(s, c->max);
                    }
                    out += QByteArray(letter) + ',' +
                           history::Record::timeText(QDateTime::fromMSecsSinceEpoch(t)) + ',' +
                           m.seriesName(s).toUtf8() + ',' + value.toUtf8() + "\r\n";
                }
            }
        };
        if (cursorA_) {
            at("A", *cursorA_);
        }
        if (cursorB_) {
            at("B", *cursorB_);
        }
        if (cursorA_ && cursorB_) {
            // With A at 1000 ms and B at 3500 ms this is "2.500"; it is negative if B lies before
            // A.
            const QByteArray seconds =
                QByteArray::number(double(*cursorB_ - *cursorA_) / 1000.0, 'f', 3);
            for (int s = 0; s < m.seriesCount(); ++s) {
                if (isChecked(s)) {
                    if (const QString d = differenceText(s, *cursorA_, *cursorB_); !d.isEmpty()) {
                        out += "B-A," + seconds + ',' + m.seriesName(s).toUtf8() + ',' +
                               d.toUtf8() + "\r\n";
                    }
                }
            }
        }
    }
    // A short write stops before commit(), and the temporary file is then discarded.
    return file.write(out) == out.size() && file.commit();
}

bool TrendWindow::exportPng(const QString& path) {
    const QPixmap plot = view_->grab();
    const QString text = cursorText();
    if (text.isEmpty()) {
        return plot.save(path, "PNG");
    }
    // The cursors' values under the plot, as the window shows them.
    const QFontMetrics metrics(cursors_->font());
    // Measures the height the wrapped text needs; 10'000 is only ample room to wrap in. Font,
    // width and flags must match those of drawText() below, or the lines would break differently
    // and be cut off.
    const QRect box =
        metrics.boundingRect(QRect(8, 0, plot.width() - 16, 10'000), Qt::TextWordWrap, text);
    // The extra 12 pixels are 6 above the text and 6 below: a plot 400 high with text of 30 gives
    // an image of 442, the text from 406 to 436.
    QImage image(plot.width(), plot.height() + box.height() + 12, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the strip around the text must be filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, plot);
    painter.setFont(cursors_->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, plot.height() + 6, plot.width() - 16, box.height()), Qt::TextWordWrap,
                     text);
    // Painting must be finished before the image is saved.
    painter.end();
    return image.save(path, "PNG");
}

void TrendWindow::exportWithDialog(bool png) {
    const QString path =
        png ? QFileDialog::getSaveFileName(this, tr("导出 PNG"), QString(), tr("PNG 图像 (*.png)"))
            : QFileDialog::getSaveFileName(this, tr("导出 CSV"), QString(), tr("CSV 文件 (*.csv)"));
    // The dialog gives an empty path when cancelled; nothing is written and no message shown.
    if (path.isEmpty()) {
        return;
    }
    if (!(png ? exportPng(path) : exportCsv(path))) {
        showMessage(tr("无法写入文件 %1。请选择另一个位置。").arg(path));
    }
}

} // namespace panel
