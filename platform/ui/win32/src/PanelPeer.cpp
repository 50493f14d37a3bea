#include "Peers.h"

#include "platform/ui/Panel.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class PanelPeer : public Win32WindowPeer {
 public:
  explicit PanelPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override {
    return MakeWindow(WS_EX_CONTROLPARENT, QuillbookWindowClass(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      parent);
  }

  void Paint(HDC dc, const RECT& client) override {
    const TBevelCut bevel = static_cast<TPanel&>(Control()).BevelOuter();
    RECT edge = client;
    if (bevel != TBevelCut::bvNone)
      DrawEdge(dc, &edge, bevel == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  }
};

}  // namespace

void RegisterPanelPeer(Backend& backend) { backend.RegisterPeerFactory("Panel", MakePeer<PanelPeer>); }

}  // namespace platform::ui::win32
