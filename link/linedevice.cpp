/*
 * Defines the device interface's destructor out of line, as its header declares it.
 */
#include "link/linedevice.h"

namespace linklayer {
LineDevice::~LineDevice() = default;
}
