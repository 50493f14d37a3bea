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
  HWND Create(HWND parent) override { return MakeWindow(0, QuillbookWindowClass(), WS_CHILD | WS_CLIPSIBLINGS, parent); }
  bool TransparentBackground() const override { return true; }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_LBUTTONUP:
        Control().Click();
        result = 0;
        return true;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        const auto& image = static_cast<TImage&>(Control());
        const TBitmap& picture = image.Picture();
        RECT client;
        GetClientRect(Handle(), &client);
        DrawBitmap(dc, 0, 0, image.Stretch() ? client.right : picture.Width(),
                   image.Stretch() ? client.bottom : picture.Height(), picture, BackgroundColor());
        EndPaint(Handle(), &paint);
        result = 0;
        return true;
      }
      default: return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    }
  }
};

}  // namespace

void RegisterImagePeer(Backend& backend) { backend.RegisterPeerFactory("Image", MakePeer<ImagePeer>); }

}  // namespace platform::ui::win32
