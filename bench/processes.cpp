/*
 * Starts fp0panel in an environment of its own, stops it again and clears up the port lock it
 * leaves. The require functions turn a process that died or stayed silent into fail() with that
 * process's own words.
 */
#include "bench/processes.h"

#include "bench/cannotmeasure.h"
#include "bench/monotonic.h"
#include "support/simprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace bench {

// The platform is overwritten whatever it was; a runtime directory already set is kept.
HeadlessEnvironment::HeadlessEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime_.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
}

PanelProcess::PanelProcess(const QString& program, const QStringList& args, const QString& link)
    : link_(link) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("FP0PANEL_COM1"), link);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before start(), so a launch time counted from here includes creating the process.
    startedUs = monotonicUs();
    process_.start(program, args);
    if (!process_.waitForStarted(10000)) {
        fail(program + QStringLiteral(": ") + process_.errorString());
    }
    // Kept in a member because QProcess reports 0 once the process has ended, and removeLock()
    // runs after that.
    pid = process_.processId();
}

PanelProcess::~PanelProcess() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
    // Only after the process has ended, so that it cannot still be using the lock.
    removeLock();
}

// A terminated window leaves the port's lock file behind; take it away if it is its own.
void PanelProcess::removeLock() {
    // /dev/pts/5 gives LCK.._dev_pts_5.
    const QString name = QStringLiteral("LCK..") + QString(link_).replace(u'/', u'_');
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        QFile lock(QString::fromLatin1(dir) + u'/' + name);
        // A lock whose first line holds another pid belongs to another process and stays.
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid) {
            lock.close();
            lock.remove();
        }
    }
}

void requireRunning(const sim::SimProcess& sim) {
    if (!sim.isRunning()) {
        fail(sim.errorString());
    }
}

void requireFirstFrame(sim::SimProcess& sim, PanelProcess& panel, const QString& target) {
    if (!sim.waitForRx(1, 5000)) {
        fail(QStringLiteral("fp0panel sent no frame to %1: ").arg(target) + panel.output());
    }
}

void requireKeptRunning(PanelProcess& panel, bool sampled) {
    if (!sampled || !panel.running()) {
        fail(QStringLiteral("fp0panel did not keep running: ") + panel.output());
    }
}

} // namespace bench
