#include "link/serialdevice.h"

namespace comm {
SerialDevice::~SerialDevice() = default;
}
