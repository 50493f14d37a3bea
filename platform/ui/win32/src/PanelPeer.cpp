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

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message != WM_PAINT) return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    const TBevelCut bevel = static_cast<TPanel&>(Control()).BevelOuter();
    if (bevel != TBevelCut::bvNone) {
      RECT client;
      GetClientRect(Handle(), &client);
      DrawEdge(dc, &client, bevel == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    EndPaint(Handle(), &paint);
    result = 0;
    return true;
  }
};

}  // namespace

void RegisterPanelPeer(Backend& backend) { backend.RegisterPeerFactory("Panel", MakePeer<PanelPeer>); }

}  // namespace platform::ui::win32
