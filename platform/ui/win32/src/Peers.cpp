#include "Peers.h"

namespace platform::ui::win32 {

void RegisterStandardPeers(Backend& backend) {
  RegisterFormPeer(backend);
  RegisterPanelPeer(backend);
  RegisterSpeedButtonPeer(backend);
  RegisterImagePeer(backend);
  RegisterLabelPeer(backend);
  RegisterButtonPeer(backend);
  RegisterEditPeer(backend);
  RegisterListBoxPeer(backend);
  RegisterSplitterPeer(backend);
  RegisterMemoPeer(backend);
  RegisterBevelPeer(backend);
}

}  // namespace platform::ui::win32
