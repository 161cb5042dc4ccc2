#pragma once
// Holds a window's repaints to one per interval on average. Each reply on a fast line changes a
// few lamps or boxes, and Qt paints the window once per change: at 115200 baud some 150 times a
// second, three times what a screen shows. Paints are paid from a bucket of two, refilled one per
// interval: the pair of an exchange at an ordinary rate (the activity lamp lit by the reply, then
// dark at the next frame, a gap later) is painted at once, with no timer to wake for; changes
// that come faster are painted together when the bucket allows, so the last state is always on
// the screen within one interval.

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
    QElapsedTimer sinceRefill_;
    double paints_ = kBurstPaints; // what the bucket holds
    static constexpr double kBurstPaints = 2;
    void refill();
    QTimer held_;
    bool releasing_ = false;
};

} // namespace panel
