#pragma once

#include "platform/ui/Backend.h"

namespace platform::ui::gtk {

// Registers the peers of the framework's own controls.
void RegisterStandardPeers(Backend& backend);

}  // namespace platform::ui::gtk
