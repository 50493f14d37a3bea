/*
 * Maps a control's Kind to the factory that makes its peer; registering a kind again replaces its
 * factory, and an unknown kind gets no peer.
 */
#include "platform/ui/Backend.h"

#include "platform/ui/Control.h"

namespace platform::ui {

void Backend::RegisterPeerFactory(const std::string& kind, PeerFactory factory) {
  m_factories[kind] = std::move(factory);
}

std::unique_ptr<ControlPeer> Backend::CreatePeer(TControl& control) {
  const auto found = m_factories.find(control.Kind());
  if (found == m_factories.end()) return nullptr;
  return found->second(control);
}

}  // namespace platform::ui
