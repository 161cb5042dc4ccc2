#pragma once
// "PLC信息" (Ctrl+I): what the PLC says of itself, its model, version, capacity, mode, error flags
// and self-diagnostic code (RT), and its scan time (DT9022-DT9024), read again once a second
// while the window is open. Its reads go out through the main window's request slot, one pair at
// a time, never past a pair still awaited; their outcome is shown here, a refusal or a silence
// in the state line, never in a box.
//
//   objectName            what it is
//   plcInfoWindow         the window
//   modelValue            the model ("FP0 C32"), or its code for a model not known
//   modelCodeValue        the model code as the reply carries it ("41")
//   versionValue          "2.5"
//   capacityValue         the program capacity in k steps
//   modeValue             RUN or PROG
//   remoteValue           whether the mode switch is at remote
//   errorsValue           the error flags in words
//   selfDiagnosticValue   the self-diagnostic code
//   scanTimeValue         the scan time, current, least and most
//   readState             when it was read, or why not

#include "exchange/request.h"
#include "exchange/scheduler.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;

namespace panel {

class PlcInfoWindow : public QWidget {
    Q_OBJECT
public:
    // place: puts a request in the main window's slot; empty when placed, else the words of
    // why not. station: the station the line talks to now.
    using Place = std::function<QString(const exchange::Request&)>;
    PlcInfoWindow(Place place, std::function<int()> station, QWidget* parent = nullptr);
    ~PlcInfoWindow() override;

    static constexpr int kRefreshMs = 1000;

    // The requests this window reads with.
    static exchange::Request statusRequest(int station);
    static exchange::Request scanTimeRequest(int station);

    // The outcome of a request of kind ReadStatus, from the main window.
    void takeReply(const exchange::Request& request, const QString& reply);
    void takeFailure(const exchange::Request& request, exchange::Failure failure, int errorCode,
                     int timeoutSeconds);

    // Reads now, unless its last reads are still awaited. The timer calls it while it is shown.
    void refresh();
    QLabel* value(const char* objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void settled();

    Place place_;
    std::function<int()> station_;
    QTimer timer_;
    int awaited_ = 0; // of the pair placed, how many have not ended yet
    QString failure_; // why the pair under way did not read, if it did not
    QLabel* readState_ = nullptr;
};

} // namespace panel
