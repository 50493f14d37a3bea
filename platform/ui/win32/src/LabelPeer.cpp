#include "Peers.h"

#include "platform/ui/Label.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class LabelPeer : public Win32WindowPeer {
 public:
  explicit LabelPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  bool DrawnOnParent() const override { return true; }
  bool TransparentBackground() const override { return static_cast<const TLabel&>(Control()).Transparent(); }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    // A label without a click handler lets clicks through to what is
    // under it, as a static text does.
    if (message == WM_NCHITTEST && !Control().OnClick) {
      result = HTTRANSPARENT;
      return true;
    }
    if (message == WM_LBUTTONUP) {
      Control().Click();
      result = 0;
      return true;
    }
    return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
  }

  void Paint(HDC dc, const RECT& client) override {
    DrawTextIn(dc, Control().Caption(), client, DT_LEFT | DT_TOP,
               static_cast<HFONT>(TheBackend().FontHandle(Control().Font())), TextColor());
  }
};

}  // namespace

void RegisterLabelPeer(Backend& backend) { backend.RegisterPeerFactory("Label", MakePeer<LabelPeer>); }

}  // namespace platform::ui::win32
