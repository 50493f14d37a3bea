/*
 * Turns a mouse drag on a splitter's window into a single MoveTo of its control when the button is
 * released. The press stores the pointer's screen position and captures the mouse, so the release
 * arrives here even from outside the window. Losing the capture ends the drag without a move.
 */
#include "Peers.h"

#include "platform/ui/Splitter.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class SplitterPeer : public Win32WindowPeer {
 public:
  explicit SplitterPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  bool DrawnOnParent() const override { return true; }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_LBUTTONDOWN:
        SetCapture(Handle());
        m_dragFrom = ScreenPosition(lParam);
        m_dragging = true;
        break;
      // The control moves when the drag ends, as a splitter that draws no
      // live preview does.
      case WM_LBUTTONUP: {
        if (!m_dragging) break;
        // ReleaseCapture sends WM_CAPTURECHANGED back into this handler before it returns; by then
        // the drag is closed and delta is taken.
        m_dragging = false;
        const int delta = ScreenPosition(lParam) - m_dragFrom;
        ReleaseCapture();
        auto& splitter = static_cast<TSplitter&>(Control());
        // A press at screen x 300 released at 340 gives 40, so a left-aligned splitter at Left 120
        // moves to 160.
        splitter.MoveTo((Horizontal() ? splitter.Left() : splitter.Top()) + delta);
        break;
      }
      case WM_CAPTURECHANGED: m_dragging = false; break;
      default: return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    }
    result = 0;
    return true;
  }

 private:
  bool Horizontal() const { return Control().Align() == TAlign::alLeft || Control().Align() == TAlign::alRight; }

  // The pointer's place along the splitter's axis, on the screen: the
  // splitter itself moves while it is dragged.
  int ScreenPosition(LPARAM lParam) const {
    // Captured coordinates can be negative: without the casts to short, -5 would be read as 65531.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(Handle(), &at);
    return Horizontal() ? at.x : at.y;
  }

  void Paint(HDC dc, const RECT& client) override {
    if (static_cast<TSplitter&>(Control()).Beveled()) {
      RECT light{0, 0, 1, client.bottom};
      RECT dark{client.right - 1, 0, client.right, client.bottom};
      FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
    }
  }

  int m_dragFrom = 0;
  bool m_dragging = false;
};

}  // namespace

void RegisterSplitterPeer(Backend& backend) { backend.RegisterPeerFactory("Splitter", MakePeer<SplitterPeer>); }

}  // namespace platform::ui::win32
