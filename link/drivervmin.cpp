/*
 * Sets the terminal's VMIN through Linux's termios2 calls or, elsewhere on Unix, through termios,
 * writing from a kept copy so that the driver is read only when no copy is known.
 */
#include "link/drivervmin.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif
#if !defined(Q_OS_LINUX) || !defined(TCGETS2)
#include <termios.h>
#endif

#include <cstring>

namespace linklayer {

#if defined(Q_OS_LINUX) && defined(TCGETS2)
using Settings = termios2;
namespace {
bool readSettings(int fd, Settings& s) {
    return ::ioctl(fd, TCGETS2, &s) == 0;
}
bool writeSettings(int fd, const Settings& s) {
    return ::ioctl(fd, TCSETS2, &s) == 0;
}
} // namespace
#elif defined(Q_OS_UNIX)
using Settings = termios;
namespace {
bool readSettings(int fd, Settings& s) {
    return tcgetattr(fd, &s) == 0;
}
bool writeSettings(int fd, const Settings& s) {
    return tcsetattr(fd, TCSANOW, &s) == 0;
}
} // namespace
#endif

bool DriverVmin::set(int fd, int characters) {
#if defined(Q_OS_UNIX)
    static_assert(sizeof(Settings) <= sizeof(settings_));
    Settings s{};
    if (known_) {
        // The whole structure is written back, so a setting changed by other means since the copy
        // was taken would be undone.
        std::memcpy(&s, settings_, sizeof s);
    } else if (!readSettings(fd, s)) {
        return false;
    }
    s.c_cc[VMIN] = static_cast<cc_t>(characters);
    s.c_cc[VTIME] = 0;
    if (!writeSettings(fd, s)) {
        known_ = false; // read them afresh next time
        return false;
    }
    // Copied only once the driver has accepted it, so a refused change never enters the copy.
    std::memcpy(settings_, &s, sizeof s);
    known_ = true;
    return true;
#else
    Q_UNUSED(fd);
    Q_UNUSED(characters);
    return false;
#endif
}

} // namespace linklayer
