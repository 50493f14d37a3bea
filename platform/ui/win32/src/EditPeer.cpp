#include "Peers.h"

#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class EditPeer : public Win32WindowPeer {
 public:
  explicit EditPeer(TControl& control) : Win32WindowPeer(control) {}
  bool TypesKeys() const override { return true; }
  void Command(WORD code) override {
    if (code != EN_CHANGE || m_updating) return;
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    static_cast<TEdit&>(Control()).TextEdited(Utf8(text));
  }

 protected:
  HWND Create(HWND parent) override {
    return MakeWindow(WS_EX_CLIENTEDGE, L"EDIT", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL, parent);
  }
  void Update(TChange what) override {
    if (what != TChange::Text) return;
    m_updating = true;
    SetWindowTextW(Handle(), Wide(static_cast<TEdit&>(Control()).Text()).c_str());
    m_updating = false;
  }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message != WM_CHAR) return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    // The key-press hook sees the 8-bit keys: Enter, Backspace, Esc and
    // what types a character of one byte; other control keys (Ctrl+A) and
    // wider characters go to the edit as they are.
    const WPARAM code = wParam;
    const bool hooked = code == 8 || code == 13 || code == 27 || (code >= 32 && code < 0x80);
    if (!hooked) return false;
    const char typed = static_cast<char>(code);
    const char left = static_cast<TEdit&>(Control()).KeyPress(typed);
    result = 0;
    if (left == typed) {
      // A one-line edit has nothing to do with Enter and Esc but beep: the
      // form's default and cancel buttons take them.
      if (typed == 13 || typed == 27) {
        if (TForm* form = Control().Form()) form->DialogKey(typed);
        return true;
      }
      return false;
    }
    if (left != 0) CallDefault(WM_CHAR, static_cast<unsigned char>(left), lParam);
    return true;
  }

 private:
  bool m_updating = false;
};

}  // namespace

void RegisterEditPeer(Backend& backend) { backend.RegisterPeerFactory("Edit", MakePeer<EditPeer>); }

}  // namespace platform::ui::win32
