#include "Peers.h"

#include "platform/ui/Bevel.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class BevelPeer : public Win32WindowPeer {
 public:
  explicit BevelPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  bool DrawnOnParent() const override { return true; }
  bool TransparentBackground() const override { return true; }

  // A lowered line: shadow above, highlight below.
  void Paint(HDC dc, const RECT& client) override {
    const int w = client.right;
    const int h = client.bottom;
    auto line = [dc](int x0, int y0, int x1, int y1, int colorIndex) {
      RECT r{x0, y0, x1, y1};
      FillRect(dc, &r, GetSysColorBrush(colorIndex));
    };
    line(0, 0, w, 1, COLOR_BTNSHADOW);
    line(0, 1, w, 2, COLOR_BTNHIGHLIGHT);
    if (static_cast<TBevel&>(Control()).Shape() == TBevelShape::bsBox) {
      line(0, 0, 1, h, COLOR_BTNSHADOW);
      line(w - 1, 0, w, h, COLOR_BTNHIGHLIGHT);
      line(0, h - 1, w, h, COLOR_BTNHIGHLIGHT);
    }
  }
};

}  // namespace

void RegisterBevelPeer(Backend& backend) { backend.RegisterPeerFactory("Bevel", MakePeer<BevelPeer>); }

}  // namespace platform::ui::win32
