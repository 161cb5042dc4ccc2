/*
 * Holds the device interface's only out-of-line definition.
 */
#include "link/serialdevice.h"

namespace serial {
// Virtual, since SerialLine's unique_ptr deletes the concrete device through this base.
SerialDevice::~SerialDevice() = default;
}
