#pragma once

#include "link/commcontrol.h"

#include <optional>

namespace comm {

// The opening steps for the port chosen at list index `comboIndex` (Com1 is index 0), in their
// fixed order: close if open, port number, line settings, read-all, discard output, discard input,
// open. Returns the control's error description if a step fails; later steps are skipped.
std::optional<QString> OpenPortSteps(CommControl& fp0, int comboIndex);

} // namespace comm
