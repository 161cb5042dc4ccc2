// Writes record rows as fast as it can until it is killed: the test of whole rows after a SIGKILL.
//   fp0recordwriter FILE     prints "open" once the record is open, then writes without end

#include "history/record.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fp0recordwriter FILE\n");
        return 2;
    }
    const commands::WatchList watched = *commands::parseWatchList(u"DT100-DT119,DT200:d32").list;
    history::Record::Opened opened =
        history::Record::open(QString::fromLocal8Bit(argv[1]), watched);
    if (!opened.record) {
        std::fprintf(stderr, "cannot open: kind %d errno %d\n", int(opened.failure.kind),
                     opened.failure.systemError);
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    history::CycleSample s;
    s.run = true;
    s.x = 0x5A5A;
    s.y = 0xA5A5;
    s.r = 0x0F;
    s.watched.assign(watched.size(), std::nullopt);
    for (qint64 n = 0;; ++n) {
        s.time = QDateTime::currentDateTime();
        s.dt = {{qint16(n), qint16(-n), qint16(n * 7), qint16(n * 13), qint16(n * 31)}};
        for (std::size_t i = 0; i < s.watched.size(); ++i) {
            s.watched[i] = n * qint64(i + 1) - 100000;
        }
        if (!opened.record->append(s)) {
            return 1;
        }
    }
}
