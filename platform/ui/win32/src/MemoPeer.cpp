#include "Peers.h"

#include "platform/ui/Memo.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class MemoPeer : public Win32WindowPeer {
 public:
  explicit MemoPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  // The edit's styles are fixed when it is made; the design has set them
  // by then.
  HWND Create(HWND parent) override {
    const TMemo& memo = Memo();
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL;
    if (memo.VerticalScrollBar()) style |= WS_VSCROLL;
    if (memo.TabStop()) style |= WS_TABSTOP;
    if (memo.WantReturns()) style |= ES_WANTRETURN;
    if (memo.Alignment() == TAlignment::taCenter) style |= ES_CENTER;
    if (memo.Alignment() == TAlignment::taRightJustify) style |= ES_RIGHT;
    return MakeWindow(memo.Bordered() ? WS_EX_CLIENTEDGE : 0, L"EDIT", style, parent);
  }

  void Update(TChange what) override {
    if (what == TChange::Text) {
      // The edit breaks lines at CR LF.
      std::string text;
      const auto& lines = Memo().Lines();
      for (std::size_t n = 0; n < lines.size(); ++n) text += (n == 0 ? "" : "\r\n") + lines[n];
      SetWindowTextW(Handle(), Wide(text).c_str());
    } else if (what == TChange::Style) {
      SendMessageW(Handle(), EM_SETREADONLY, Memo().ReadOnly(), 0);
    }
  }

 private:
  const TMemo& Memo() const { return static_cast<const TMemo&>(Control()); }
};

}  // namespace

void RegisterMemoPeer(Backend& backend) { backend.RegisterPeerFactory("Memo", MakePeer<MemoPeer>); }

}  // namespace platform::ui::win32
