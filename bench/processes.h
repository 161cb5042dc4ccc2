#pragma once
// The programs measured, as processes: fp0panel started as the operator starts it, the checks on
// fp0sim's processes, and the headless environment both inherit.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace sim {
class SimProcess;
}

namespace bench {

// This process and the ones it starts run headless. Qt wants a runtime directory of its own and a
// bare CI shell has none, so the run makes one where it is missing. Make it before the
// QApplication and keep it for the run.
class HeadlessEnvironment {
public:
    HeadlessEnvironment();

private:
    QTemporaryDir runtime_;
};

// fp0panel as the operator starts it, headless, with Com1 mapped to the simulator's link.
class PanelProcess {
public:
    // Fails if the program does not start.
    PanelProcess(const QString& program, const QStringList& args, const QString& link);
    ~PanelProcess();
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    QString output() { return QString::fromLocal8Bit(process_.readAll()).trimmed(); }
    bool running() const { return process_.state() == QProcess::Running; }

    qint64 pid = 0;
    qint64 startedUs = 0;

private:
    void removeLock();

    QString link_;
    QTemporaryDir config_; // no settings file: the defaults, whatever the user's file says
    QProcess process_;
};

// Fails with the simulator's own error if it did not start.
void requireRunning(const sim::SimProcess& simulator);
// Fails, with fp0panel's output, when the simulator heard no frame from it within 5 s on `target`.
void requireFirstFrame(sim::SimProcess& simulator, PanelProcess& panel, const QString& target);
// Fails, with fp0panel's output, when it has ended or `sampled` says /proc could not be read.
void requireKeptRunning(PanelProcess& panel, bool sampled = true);

} // namespace bench
