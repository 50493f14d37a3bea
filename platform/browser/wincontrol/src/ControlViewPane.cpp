#include "ControlViewPane.h"

namespace platform::browser::wincontrol {

namespace ui = platform::ui;

ControlViewPane& ControlViewPane::In(ui::TWinControl& host) {
  for (const auto& child : host.Controls())
    if (auto* pane = dynamic_cast<ControlViewPane*>(child.get())) return *pane;
  // The kind must have its peer factory before the pane is placed, since a
  // host with a window makes the pane's window at once.
  ui::Application().GetBackend().RegisterPeerFactory(kKind, ui::win32::MakePeer<ControlViewPanePeer>);
  auto* pane = host.Add<ControlViewPane>();
  pane->SetAlign(ui::TAlign::alClient);
  return *pane;
}

void ControlViewPane::SetView(ControlWebView* view, HWND parking) {
  m_view = view;
  m_parking = parking;
  if (auto* peer = dynamic_cast<ControlViewPanePeer*>(Peer())) peer->ShowView();
}

ControlViewPanePeer::~ControlViewPanePeer() { Release(); }

void ControlViewPanePeer::Attach() {
  Win32WindowPeer::Attach();
  ShowView();
}

void ControlViewPanePeer::ShowView() {
  auto& pane = static_cast<ControlViewPane&>(Control());
  if (pane.View() == m_shown) return;
  Release();
  m_shown = pane.View();
  m_shownParking = pane.Parking();
  if (!m_shown || !Handle()) return;
  ::SetParent(m_shown->Window(), Handle());
  Fit();
  m_shown->SetVisible(true);
}

void ControlViewPanePeer::Update(ui::TChange what) {
  if (what == ui::TChange::Bounds) Fit();
}

void ControlViewPanePeer::Fit() {
  if (!m_shown) return;
  RECT client{};
  ::GetClientRect(Handle(), &client);
  m_shown->SetBounds(client);
}

void ControlViewPanePeer::Release() {
  // The view's window must not go with the pane's: it goes back to the
  // view's parking window, hidden.
  if (m_shown && ::GetParent(m_shown->Window()) == Handle()) {
    m_shown->SetVisible(false);
    ::SetParent(m_shown->Window(), m_shownParking);
  }
  m_shown = nullptr;
  m_shownParking = nullptr;
}

}  // namespace platform::browser::wincontrol
