#pragma once
// Holds a window's repaints to at most one per interval. Each reply on a fast line changes a few
// lamps or boxes, and Qt paints the window once per change: at 115200 baud some 150 times a
// second, three times what a screen shows. The first change after a quiet spell is painted at
// once, as without the pacer; changes that follow within the interval are painted together at
// its end, so the last state is always on the screen within one interval.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace panel {

class PaintPacer : public QObject {
public:
    PaintPacer(QWidget* window, int intervalMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QWidget* window_;
    int intervalMs_;
    QElapsedTimer sincePaint_;
    QTimer held_;
    bool releasing_ = false;
};

} // namespace panel
