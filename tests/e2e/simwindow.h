#pragma once
// The window in this process, with Com1 on a fresh fp0sim.

#include "app/windowfixture.h"
#include "link/qserialdevice.h"
#include "panel/panelwindow.h"
#include "support/simprocess.h"

#include <QTest>

#include <algorithm>

template <typename Messages = RecordingMessages> struct SimWindowT {
    sim::SimProcess sim;
    Messages messages;
    panel::PanelWindow window;

    explicit SimWindowT(const QStringList& simArgs = {})
        : sim(simArgs),
          window(
              std::make_unique<linklayer::QSerialDevice>(),
              [this](int n) { return n == 1 ? sim.linkPath() : QString(); }, messages) {}

    // A failed test shows what the window said and the line's last exchanges, for a fault
    // that only a loaded machine brings out.
    ~SimWindowT() {
        if (!QTest::currentTestFailed()) {
            return;
        }
        for (const QString& text : messages.shown) {
            qInfo("box: %s", qPrintable(text));
        }
        const auto& counts = window.scheduler.counts();
        qInfo("exchanges: %lld answered, %lld timed out, %lld refused, %lld rejected",
              counts.answered, counts.timedOut, counts.refused, counts.rejected);
        const auto trace = sim.trace();
        const auto print = [&](qsizetype i) {
            const sim::TraceRecord& e = trace[i];
            qInfo("%lld.%06lld %s %s", e.firstUs / 1000000, e.firstUs % 1000000, e.rx ? "rx" : "tx",
                  e.text.trimmed().constData());
        };
        // Where the line went quiet for longer than a cycle (a wait that timed out), and the end.
        for (qsizetype i = 1; i < trace.size(); ++i) {
            if (trace[i].firstUs - trace[i - 1].firstUs > 500'000) {
                qInfo("-- quiet for %lld ms:", (trace[i].firstUs - trace[i - 1].firstUs) / 1000);
                for (qsizetype k = std::max<qsizetype>(0, i - 6); k <= i; ++k) {
                    print(k);
                }
            }
        }
        qInfo("-- the last exchanges:");
        for (qsizetype i = std::max<qsizetype>(0, trace.size() - 24); i < trace.size(); ++i) {
            print(i);
        }
    }

    // One control line that must succeed; returns what follows "ok ".
    QString must(const QString& line) {
        const QString reply = sim.command(line);
        if (!reply.startsWith(u"ok")) {
            qWarning("fp0sim refused '%s': %s", qPrintable(line), qPrintable(reply));
            return QStringLiteral("<refused>");
        }
        return reply.mid(3);
    }
    // The command frames the simulator received, without their check codes.
    QStringList received() {
        QStringList frames;
        for (const sim::TraceRecord& e : sim.trace()) {
            if (e.rx) {
                frames << QString::fromLatin1(e.text.chopped(e.text.endsWith('\r') ? 3 : 0));
            }
        }
        return frames;
    }
};
using SimWindow = SimWindowT<>;
