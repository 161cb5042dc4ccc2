#pragma once
// The words of the PLC's identity and health in the window: the "PLC信息" view, the note beside
// the link status when the PLC reports an error, and "查找PLC…" with its progress and outcome.

#include "exchange/scheduler.h"
#include "protocol/status.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace wording {

// The view's fields, in the order it shows them.
struct PlcInfoCaptions {
    QString model, modelCode, version, capacity, mode, remote, errors, selfDiagnostic, scanTime;
};

class PlcInfoTexts {
    Q_DECLARE_TR_FUNCTIONS(PlcInfoTexts)
public:
    // The view's title and the context menu's entry.
    static QString title();
    static PlcInfoCaptions captions();

    // The model's name, or its code for a model this program does not know.
    static QString model(int modelCode);
    static QString capacity(int capacityK);
    static QString mode(int modeFlags);
    static QString remote(int modeFlags);
    // Each flag set, in words, lowest bit first; "无" for none.
    static QString errors(int errorFlags);
    static QString selfDiagnostic(int code);
    // The scan time in 0.1 ms.
    static QString scanTime(int current, int least, int most);
    static QString scanTimeNotRead();
    // What the view holds when nothing has been read yet.
    static QString nothingRead();

    // Where the view's reading stands: read at `time`, being read, or why it was not.
    static QString readAt(const QString& time);
    static QString reading();
    static QString portNotOpen(const QString& port);
    static QString failure(exchange::Failure failure, int errorCode, int timeoutSeconds);

    // The note beside the link status, and its tooltip with the flags and the code.
    static QString errorNote();
    static QString errorNoteDetail(int errorFlags, int selfDiagnostic);

    // "查找PLC…": the menu's entry, the progress dialog's title and text (station 0: EE, the
    // address any PLC answers), and the boxes of its outcome.
    static QString findAction();
    static QString findTitle();
    static QString findTrying(int baud, int station);
    static QString findFound(int station, int baud, int modelCode);
    static QString findNothing(const QString& port);
    static QString findNoStation(const QString& port, int baud, int first, int last);

private:
    static QStringList errorList(int errorFlags);
};

} // namespace wording
