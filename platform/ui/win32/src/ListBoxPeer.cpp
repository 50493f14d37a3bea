#include "Peers.h"

#include "platform/ui/ListBox.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class ListBoxPeer : public Win32WindowPeer {
 public:
  explicit ListBoxPeer(TControl& control) : Win32WindowPeer(control) {}
  void Command(WORD code) override {
    if (code != LBN_SELCHANGE || m_updating) return;
    m_selectedInAction = true;
    const LRESULT index = SendMessageW(Handle(), LB_GETCURSEL, 0, 0);
    List().UserSelect(index == LB_ERR ? -1 : static_cast<int>(index));
  }

 protected:
  HWND Create(HWND parent) override {
    return MakeWindow(WS_EX_CLIENTEDGE, L"LISTBOX",
                      WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                          LBS_NOINTEGRALHEIGHT,
                      parent);
  }

  void Update(TChange what) override {
    switch (what) {
      case TChange::Items: Rebuild(); break;
      case TChange::ItemsAppended: AppendRows(); break;
      case TChange::Font:
      case TChange::Style: SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(List().ItemHeight(), 0)); break;
      case TChange::ItemIndex: Select(); break;
      // The width the lines scroll over sideways.
      case TChange::ScrollWidth: SendMessageW(Handle(), LB_SETHORIZONTALEXTENT, List().ScrollWidth(), 0); break;
      default: break;
    }
  }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      // Every press or key starts a new user action; a click that selects
      // no other line is a click on the line already selected.
      case WM_LBUTTONDOWN:
      case WM_KEYDOWN: m_selectedInAction = false; return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
      case WM_LBUTTONUP: {
        result = CallDefault(message, wParam, lParam);
        if (m_selectedInAction) return true;
        const LRESULT hit = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(hit) == 0 && static_cast<int>(LOWORD(hit)) == List().ItemIndex()) List().UserReselect();
        return true;
      }
      default: return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    }
  }

 private:
  TListBox& List() const { return static_cast<TListBox&>(Control()); }

  void Rebuild() {
    const bool wasUpdating = m_updating;
    m_updating = true;
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    m_rowCount = 0;
    AppendRows();
    Select();
    m_updating = wasUpdating;
  }

  // Adds the lines past the ones the list shows already; many at once are
  // drawn once at the end.
  void AppendRows() {
    const int count = List().Count();
    if (m_rowCount >= count) return;
    const bool many = count - m_rowCount > 1;
    if (many) {
      SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
      SendMessageW(Handle(), LB_INITSTORAGE, static_cast<WPARAM>(count - m_rowCount), 0);
    }
    for (; m_rowCount < count; ++m_rowCount) {
      const std::wstring line = Wide(List().Items()[m_rowCount]);
      SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (many) {
      SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
      InvalidateRect(Handle(), nullptr, TRUE);
    }
  }

  void Select() {
    const bool wasUpdating = m_updating;
    m_updating = true;
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(List().ItemIndex()), 0);
    m_updating = wasUpdating;
  }

  int m_rowCount = 0;
  bool m_updating = false;
  bool m_selectedInAction = false;
};

}  // namespace

void RegisterListBoxPeer(Backend& backend) { backend.RegisterPeerFactory("ListBox", MakePeer<ListBoxPeer>); }

}  // namespace platform::ui::win32
