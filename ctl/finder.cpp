/*
 * Runs one search for a PLC on a port and turns its end into printed lines and an exit status. The
 * port name is resolved first; the search then runs on an event loop local to run(), which blocks
 * until it finishes. Results go to stdout and complaints to stderr, so the output can be piped.
 */
#include "ctl/finder.h"

#include "ctl/json.h"
#include "ctl/report.h"
#include "ctl/runner.h"
#include "exchange/finder.h"
#include "link/portdevice.h"
#include "protocol/frame.h"
#include "wording/shellwords.h"

#include <QEventLoop>
#include <cstdio>

namespace ctl {

namespace {

void complain(const QString& line) {
    std::fprintf(stderr, "fp0ctl: %s\n", qUtf8Printable(line));
}

} // namespace

Finder::Finder(const Invocation& invocation) : in_(invocation) {}

int Finder::run() {
    const QString path = resolvePort(in_.port);
    if (path.isEmpty()) {
        complain(QStringLiteral("cannot open %1: no such port on this computer").arg(in_.port));
        return kNoReply;
    }
    // Without --stations the search covers the protocol's whole range of stations.
    const auto [first, last] =
        in_.stations.value_or(std::pair{protocol::kFirstStation, protocol::kLastStation});
    exchange::Finder finder(std::make_unique<linklayer::PortDevice>());
    QEventLoop loop;
    QObject::connect(&finder, &exchange::Finder::finished, &loop, &QEventLoop::quit);
    finder.start(path, exchange::findRates(), first, last, in_.stations.has_value());
    // If start() has already finished, the quit came before the loop ran and is lost; exec() would
    // then wait for ever.
    if (finder.running()) {
        loop.exec();
    }
    switch (finder.end()) {
    case exchange::Finder::End::Found: {
        QStringList lines;
        for (const exchange::FoundPlc& f : finder.found()) {
            const Found found{f.station, f.baud, f.modelCode};
            lines << (in_.json ? foundJson(found) : foundWords(found));
        }
        // With --stations the JSON is an array even for one PLC, so its shape does not depend on
        // how many answer. Otherwise the lines are joined as they are.
        const QString out = in_.json && in_.stations ? jsonArray(lines) : lines.join(u'\n');
        std::fprintf(stdout, "%s\n", qUtf8Printable(out));
        return kDone;
    }
    case exchange::Finder::End::NoStation:
        complain(QStringLiteral("a PLC answers station EE at %1 baud on %2, but none of "
                                "stations %3-%4")
                     .arg(finder.answeredBaud())
                     .arg(in_.port)
                     .arg(first)
                     .arg(last));
        return kNoReply;
    case exchange::Finder::End::PortFailed: {
        const linklayer::Line& line = finder.line();
        complain(wording::portFailureLine(path, line.errorKind(), line.errorText(), line.holder()));
        return kNoReply;
    }
    case exchange::Finder::End::NoRate:
    case exchange::Finder::End::Cancelled:
        break;
    }
    complain(
        QStringLiteral("no PLC answers on %1 at any rate (2400 to 115200 baud)").arg(in_.port));
    return kNoReply;
}

} // namespace ctl
