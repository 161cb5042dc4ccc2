/*
 * Puts a PLC's status and the PLCs found into text, as JSON or as words for a reader. Both forms
 * draw on the same helpers for the model, the error flags and the scan time, so a change in one of
 * these shows in both. The functions only build strings; printing is left to the caller.
 */
#include "ctl/report.h"

#include "ctl/json.h"
#include "wording/shellwords.h"

#include <QStringList>

namespace ctl {

namespace {

// The listed flags come first, then the set bits that have no name, by number: an unlisted value
// of 0x40 gives "error flag bit 6". No set flag is dropped silently within the low eight bits.
QStringList errorWords(int flags) {
    QStringList out;
    for (protocol::ErrorFlag f : protocol::errorFlagsIn(flags)) {
        out << wording::errorFlagWords(f);
    }
    const int unlisted = protocol::unlistedErrorBits(flags);
    for (int bit = 0; bit < 8; ++bit) {
        if (unlisted & (1 << bit)) {
            out << QStringLiteral("error flag bit %1").arg(bit);
        }
    }
    return out;
}

// Scan times are held in tenths of a millisecond: 123 gives "12.3" and 120 gives "12".
QString milliseconds(int tenths) {
    return QString::number(tenths / 10.0, 'g', 12);
}

} // namespace

// A model without a name is shown by its code, so the text still tells which one answered.
QString modelText(int modelCode) {
    const QString name = protocol::modelName(modelCode);
    return name.isEmpty() ? protocol::modelCodeText(modelCode) : name;
}

QString statusJson(const protocol::PlcStatus& s, const std::optional<ScanTime>& scan) {
    QStringList errors;
    // jsonArray takes items that are already JSON, so each text is quoted here first.
    for (const QString& e : errorWords(s.errorFlags)) {
        errors << jsonString(e);
    }
    JsonObject o;
    o.text(QStringLiteral("model"), modelText(s.modelCode))
        .text(QStringLiteral("model_code"), protocol::modelCodeText(s.modelCode))
        .text(QStringLiteral("version"), protocol::versionText(s.versionByte))
        .number(QStringLiteral("program_capacity_k"), s.capacityK)
        .text(QStringLiteral("mode"),
              s.modeFlags & protocol::kModeRun ? QStringLiteral("RUN") : QStringLiteral("PROG"))
        .boolean(QStringLiteral("remote"), s.modeFlags & protocol::kModeRemote)
        .raw(QStringLiteral("errors"), jsonArray(errors))
        .number(QStringLiteral("self_diagnostic_code"), s.selfDiagnostic);
    if (scan) {
        JsonObject t;
        // Added raw because milliseconds() already gives a bare number; text() would put it in
        // quotes.
        t.raw(QStringLiteral("current"), milliseconds(scan->current))
            .raw(QStringLiteral("min"), milliseconds(scan->least))
            .raw(QStringLiteral("max"), milliseconds(scan->most));
        o.raw(QStringLiteral("scan_ms"), t.toString());
    } else {
        // The key stays with null when there is no scan time, so a reader of the JSON can count on
        // finding it.
        o.raw(QStringLiteral("scan_ms"), QStringLiteral("null"));
    }
    return o.toString();
}

QString statusWords(const protocol::PlcStatus& s, const std::optional<ScanTime>& scan) {
    const QStringList errors = errorWords(s.errorFlags);
    QStringList lines;
    lines << QStringLiteral("model: %1 (code %2)")
                 .arg(modelText(s.modelCode), protocol::modelCodeText(s.modelCode))
          << QStringLiteral("version: %1").arg(protocol::versionText(s.versionByte))
          << QStringLiteral("program capacity: %1k steps").arg(s.capacityK)
          << QStringLiteral("mode: %1%2")
                 .arg(s.modeFlags & protocol::kModeRun ? QStringLiteral("RUN")
                                                       : QStringLiteral("PROG"),
                      s.modeFlags & protocol::kModeRemote ? QStringLiteral(", remote") : QString())
          << QStringLiteral("errors: %1")
                 .arg(errors.isEmpty() ? QStringLiteral("none") : errors.join(QStringLiteral(", ")))
          << QStringLiteral("self-diagnostic code: %1").arg(s.selfDiagnostic);
    lines << (scan ? QStringLiteral("scan time: %1 ms (least %2 ms, most %3 ms)")
                         .arg(milliseconds(scan->current), milliseconds(scan->least),
                              milliseconds(scan->most))
                   : QStringLiteral("scan time: not read"));
    return lines.join(u'\n');
}

QString foundJson(const Found& f) {
    JsonObject o;
    o.number(QStringLiteral("station"), f.station)
        .number(QStringLiteral("baud"), f.baud)
        .text(QStringLiteral("model"), modelText(f.modelCode));
    return o.toString();
}

// The model goes in last, so a '%' and digit in its text could not be filled by a later arg().
QString foundWords(const Found& f) {
    return QStringLiteral("station %1, %2 baud, %3")
        .arg(f.station)
        .arg(f.baud)
        .arg(modelText(f.modelCode));
}

} // namespace ctl
