/*
 * Takes the control through a reopen; only refused settings or a refused final open end it early.
 */
#include "link/openport.h"

namespace comm {

std::optional<QString> OpenPortSteps(CommControl& fp0, int comboIndex) {
    if (fp0.PortOpen()) {
        fp0.setPortOpen(false);
    }
    // The control counts from 1: index 2 gives port 3.
    fp0.setCommPort(comboIndex + 1);
    if (!fp0.setSettings(QStringLiteral("9600,o,8,1"))) {
        return fp0.ErrorDescription();
    }
    fp0.setInputLen(0);
    fp0.setOutBufferCount(0);
    fp0.setInBufferCount(0);
    if (!fp0.setPortOpen(true)) {
        return fp0.ErrorDescription();
    }
    return std::nullopt;
}

} // namespace comm
