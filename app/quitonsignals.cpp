/*
 * Turns a signal into an ordinary event of the Qt loop through one non-blocking pipe for the whole
 * process. catchSignals has to come first: an object built while the pipe does not exist gets no
 * notifier and never learns of a signal.
 */
#include "app/quitonsignals.h"

#include "link/traffic.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

int pipeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignalHandler(int signo) {
    // write may change errno, and the handler can interrupt code that has yet to read its own.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

bool QuitOnSignals::catchSignals() {
    // A repeated call keeps the pipe, so a notifier already listening stays valid.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : kSignals) {
        if (::sigaction(signo, &action, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
    if (pipeFds[0] >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitOnSignals::onSignal);
    }
}

QuitOnSignals::~QuitOnSignals() = default;

void QuitOnSignals::onSignal() {
    unsigned char signo = 0;
    // The read end does not block, so the loop ends once the pipe is empty.
    while (::read(pipeFds[0], &signo, 1) == 1) {
        qCInfo(linklayer::trafficLog, "ev - %s: quitting", strsignal(signo));
    }
    caught_ = true;
    QCoreApplication::exit(0); // also ends a loop of its own that runs before the main one (a box)
}

} // namespace app
