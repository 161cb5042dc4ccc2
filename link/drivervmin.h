#pragma once
// The terminal driver's VMIN (with VTIME 0), set in one call. The C library's tcsetattr reads the
// settings before and after it writes them, and tcgetattr is one call more: four a change, two
// changes an exchange when a reply comes in two parts. Only the serial device sets VMIN after the
// open, so the settings read once after it stay true until the next.

#include <cstddef>

namespace linklayer {

class DriverVmin {
public:
    // A new open: nothing known of its settings.
    void forget() { known_ = false; }
    // Sets VMIN of `fd` to `characters` (1 to 255); false if the driver refused it.
    bool set(int fd, int characters);

private:
    bool known_ = false;
    // The driver's settings as it gave them (its own structure, which the C library's headers
    // cannot be included beside).
    alignas(8) unsigned char settings_[64] = {};
};

} // namespace linklayer
