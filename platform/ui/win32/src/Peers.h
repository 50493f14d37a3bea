#pragma once

#include "platform/ui/Backend.h"

namespace platform::ui::win32 {

// Registers the peers of the framework's own controls.
void RegisterStandardPeers(Backend& backend);

// One peer kind each, in the file named after it.
void RegisterFormPeer(Backend& backend);
void RegisterPanelPeer(Backend& backend);
void RegisterSpeedButtonPeer(Backend& backend);
void RegisterImagePeer(Backend& backend);
void RegisterLabelPeer(Backend& backend);
void RegisterButtonPeer(Backend& backend);
void RegisterEditPeer(Backend& backend);
void RegisterListBoxPeer(Backend& backend);
void RegisterSplitterPeer(Backend& backend);
void RegisterMemoPeer(Backend& backend);
void RegisterBevelPeer(Backend& backend);

}  // namespace platform::ui::win32
