#include "Peers.h"

#include "platform/ui/Image.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class ImagePeer : public Win32WindowPeer {
 public:
  explicit ImagePeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  bool DrawnOnParent() const override { return true; }
  bool TransparentBackground() const override { return true; }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message != WM_LBUTTONUP) return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    Control().Click();
    result = 0;
    return true;
  }

  void Paint(HDC dc, const RECT& client) override {
    const auto& image = static_cast<TImage&>(Control());
    const TBitmap& picture = image.Picture();
    DrawBitmap(dc, 0, 0, image.Stretch() ? client.right : picture.Width(),
               image.Stretch() ? client.bottom : picture.Height(), picture, BackgroundColor());
  }
};

}  // namespace

void RegisterImagePeer(Backend& backend) { backend.RegisterPeerFactory("Image", MakePeer<ImagePeer>); }

}  // namespace platform::ui::win32
