#pragma once
// Poll replies decoded into what the live display shows. Pure: reply text in, display values out.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace exchange {

struct PollDisplay {
    int step = 0;         // the poll answered, 0..4
    QString text6;        // the reply data box
    QStringList dtValues; // step 0: DT0..DT4 in decimal
    QList<bool> lamps;    // steps 1-3: R0..R7, X0..XF or Y0..YF, true = on
    bool run = false;     // step 4: RUN lamp lit (else PROG)
};

// v (0..255) in base 2 with exactly eight digits, most significant first.
QString ByteToBits(qint16 v);

// The display values of the reply to the poll at `step`. Characters are read by position; a
// position past the end reads as empty.
PollDisplay DecodePoll(int step, QStringView reply);

} // namespace exchange
