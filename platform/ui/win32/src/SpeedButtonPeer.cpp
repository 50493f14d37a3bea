#include "Peers.h"

#include <cstdint>
#include <vector>

#include "platform/ui/SpeedButton.h"
#include "PeerSupport.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

// Room between the glyph and the caption.
constexpr int kGlyphSpacing = 4;

class SpeedButtonPeer : public Win32WindowPeer {
 public:
  explicit SpeedButtonPeer(TControl& control) : Win32WindowPeer(control) {}

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  bool DrawnOnParent() const override { return true; }
  // The glyph's transparent colour shows the toolbar's background.
  bool TransparentBackground() const override { return true; }
  void Update(TChange what) override {
    if (what == TChange::Picture) {
      m_glyph = static_cast<TSpeedButton&>(Control()).DrawnGlyph();
      m_greyGlyph = Greyed(m_glyph);
    }
  }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_MOUSEMOVE:
        if (!m_hot) {
          m_hot = true;
          TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
          TrackMouseEvent(&track);
          InvalidateRect(Handle(), nullptr, TRUE);
        }
        break;
      case WM_MOUSELEAVE:
        m_hot = false;
        InvalidateRect(Handle(), nullptr, TRUE);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        SetCapture(Handle());
        m_pressed = true;
        InvalidateRect(Handle(), nullptr, TRUE);
        break;
      case WM_LBUTTONUP: {
        if (!m_pressed) break;
        m_pressed = false;
        ReleaseCapture();
        InvalidateRect(Handle(), nullptr, TRUE);
        RECT client;
        GetClientRect(Handle(), &client);
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // A press released outside the button is no click.
        if (PtInRect(&client, at)) Control().Click();
        break;
      }
      case WM_CAPTURECHANGED:
        if (m_pressed) {
          m_pressed = false;
          InvalidateRect(Handle(), nullptr, TRUE);
        }
        break;
      default: return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    }
    result = 0;
    return true;
  }

 private:
  void Paint(HDC dc, const RECT& clientArea) override {
    auto& button = static_cast<TSpeedButton&>(Control());
    RECT client = clientArea;
    // A flat button shows its edge only under the pointer.
    if (m_pressed) {
      DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    } else if (m_hot || !button.Flat()) {
      DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    }
    HFONT font = static_cast<HFONT>(TheBackend().FontHandle(button.Font()));
    const std::wstring caption = Wide(button.Caption());
    SIZE text{0, 0};
    if (!caption.empty()) {
      HGDIOBJ old = SelectObject(dc, font);
      GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
      SelectObject(dc, old);
    }
    const int glyphW = m_glyph.Width();
    const int glyphH = m_glyph.Height();
    const int gap = glyphW > 0 && !caption.empty() ? kGlyphSpacing : 0;
    const int shift = m_pressed ? 1 : 0;
    RECT textRect = client;
    if (button.Layout() == TButtonLayout::blGlyphTop) {
      const int top = (client.bottom - glyphH - gap - text.cy) / 2 + shift;
      DrawBitmap(dc, (client.right - glyphW) / 2 + shift, top, glyphW, glyphH, Glyph(), BackgroundColor());
      textRect = RECT{shift, top + glyphH + gap, client.right + shift, top + glyphH + gap + text.cy};
      DrawTextIn(dc, button.Caption(), textRect, DT_CENTER | DT_TOP | DT_SINGLELINE, font, TextColor());
    } else {
      const int left = (client.right - glyphW - gap - text.cx) / 2 + shift;
      DrawBitmap(dc, left, (client.bottom - glyphH) / 2 + shift, glyphW, glyphH, Glyph(), BackgroundColor());
      textRect = RECT{left + glyphW + gap, shift, left + glyphW + gap + text.cx, client.bottom + shift};
      DrawTextIn(dc, button.Caption(), textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE, font, TextColor());
    }
  }

  // A disabled button's glyph: its brightness alone, paled.
  static TBitmap Greyed(const TBitmap& glyph) {
    std::vector<std::uint8_t> pixels = glyph.Pixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      const unsigned light = (pixels[i] * 30u + pixels[i + 1] * 59u + pixels[i + 2] * 11u) / 100u;
      const auto pale = static_cast<std::uint8_t>(128 + light / 2);
      pixels[i] = pixels[i + 1] = pixels[i + 2] = pale;
    }
    TBitmap greyed;
    greyed.Assign(glyph.Width(), glyph.Height(), std::move(pixels));
    return greyed;
  }
  const TBitmap& Glyph() const { return Control().Enabled() ? m_glyph : m_greyGlyph; }

  TBitmap m_glyph;
  TBitmap m_greyGlyph;
  bool m_hot = false;
  bool m_pressed = false;
};

}  // namespace

void RegisterSpeedButtonPeer(Backend& backend) { backend.RegisterPeerFactory("SpeedButton", MakePeer<SpeedButtonPeer>); }

}  // namespace platform::ui::win32
