#include "Peers.h"

#include "platform/ui/Button.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class ButtonPeer : public Win32WindowPeer {
 public:
  explicit ButtonPeer(TControl& control) : Win32WindowPeer(control) {}
  void Command(WORD code) override {
    if (code == BN_CLICKED) Control().Click();
  }
  HBRUSH ControlColor(HDC) override { return nullptr; }
  bool ClickedByEnter() const override { return true; }

 protected:
  HWND Create(HWND parent) override {
    return MakeWindow(0, L"BUTTON", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON, parent);
  }
  void Update(TChange what) override {
    auto& button = static_cast<TButton&>(Control());
    if (what == TChange::Caption) SetWindowTextW(Handle(), Wide(button.Caption()).c_str());
    // The default button wears the thick border that says Enter clicks it.
    if (what == TChange::Style)
      SendMessageW(Handle(), BM_SETSTYLE, button.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
};

}  // namespace

void RegisterButtonPeer(Backend& backend) { backend.RegisterPeerFactory("Button", MakePeer<ButtonPeer>); }

}  // namespace platform::ui::win32
