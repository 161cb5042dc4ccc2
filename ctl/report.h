#pragma once
// What fp0ctl prints of the PLC's status and of what find found: in words, and in JSON with the
// keys in a fixed order.

#include "protocol/status.h"

#include <QList>
#include <QString>
#include <optional>

namespace ctl {

// The scan time in 0.1 ms: current, least, most.
struct ScanTime {
    int current = 0;
    int least = 0;
    int most = 0;
};

// "FP0 C32", or the model code itself ("4A") for a model this program does not know.
QString modelText(int modelCode);

QString statusJson(const protocol::PlcStatus& status, const std::optional<ScanTime>& scan);
// The same, a line an item.
QString statusWords(const protocol::PlcStatus& status, const std::optional<ScanTime>& scan);

struct Found {
    int station = 0;
    int baud = 0;
    int modelCode = 0;
};
QString foundJson(const Found& found);
QString foundWords(const Found& found);

} // namespace ctl
