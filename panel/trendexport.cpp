// The trend window's exports: what is shown, as a table of its columns or as the picture.
#include "panel/trendwindow.h"

#include "history/record.h"
#include "panel/trendplot.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QSaveFile>

#include <algorithm>

namespace panel {

bool TrendWindow::exportCsv(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray out = "time,series,min,max\r\n";
    const int columns = plotColumns();
    for (int s = 0; s < model_.seriesCount(); ++s) {
        if (!plots_[static_cast<std::size_t>(s)].box->isChecked()) {
            continue;
        }
        const QByteArray name = model_.seriesName(s).toUtf8();
        for (const history::Column& c : model_.columns(s, from_, to_, columns)) {
            out += history::Record::timeText(
                QDateTime::fromMSecsSinceEpoch(std::min(c.minTime, c.maxTime)));
            out += ',' + name + ',' + seriesValueText(s, c.min).toUtf8() + ',' +
                   seriesValueText(s, c.max).toUtf8() + "\r\n";
        }
    }
    return file.write(out) == out.size() && file.commit();
}

bool TrendWindow::exportPng(const QString& path) {
    return view_->grab().save(path, "PNG");
}

void TrendWindow::exportWithDialog(bool png) {
    const QString path =
        png ? QFileDialog::getSaveFileName(this, tr("导出 PNG"), QString(), tr("PNG 图像 (*.png)"))
            : QFileDialog::getSaveFileName(this, tr("导出 CSV"), QString(), tr("CSV 文件 (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    if (!(png ? exportPng(path) : exportCsv(path))) {
        showMessage(tr("无法写入文件 %1。请选择另一个位置。").arg(path));
    }
}

} // namespace panel
