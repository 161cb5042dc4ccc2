#pragma once
// SIGTERM, SIGINT and SIGHUP end fp0panel as closing its window does: the event loop returns,
// the window is destroyed and closes its port (which releases the port's lock file), and the
// exit status is 0. The handler only writes the signal's number to a pipe; the event loop reads
// it and quits.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace app {

class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on. Call it before the application object: a signal that
    // comes before the event loop runs waits in the pipe. False (with errno) if it cannot.
    static bool catchSignals();

    // Listens to the pipe; needs the application object.
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    // A signal has come: the application has been told to quit. A caller that runs an event loop
    // of its own before the application's (a box at start-up) checks this after it.
    bool caught() const { return caught_; }

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool caught_ = false;
};

} // namespace app
