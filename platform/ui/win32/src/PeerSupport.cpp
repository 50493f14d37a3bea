#include "PeerSupport.h"

#include <commctrl.h>

#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

Win32Backend& TheBackend() { return dynamic_cast<Win32Backend&>(Application().GetBackend()); }

FormStyles FormWindowStyles(TBorderStyle border, TBorderIcons icons) {
  FormStyles styles;
  const DWORD systemMenu = icons.SystemMenu ? WS_SYSMENU : 0;
  switch (border) {
    case TBorderStyle::bsNone: styles.Style = WS_POPUP; break;
    case TBorderStyle::bsSingle:
      styles.Style = WS_OVERLAPPED | WS_CAPTION | systemMenu | (icons.Minimize ? WS_MINIMIZEBOX : 0);
      break;
    case TBorderStyle::bsSizeable:
      styles.Style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | systemMenu | (icons.Minimize ? WS_MINIMIZEBOX : 0) |
                     (icons.Maximize ? WS_MAXIMIZEBOX : 0);
      break;
    case TBorderStyle::bsDialog:
      styles.Style = WS_POPUP | WS_CAPTION | systemMenu;
      styles.ExStyle = WS_EX_DLGMODALFRAME;
      break;
  }
  styles.Style |= WS_CLIPCHILDREN;
  return styles;
}

void DrawBitmap(HDC dc, int x, int y, int width, int height, const TBitmap& bitmap, COLORREF background) {
  if (bitmap.Empty() || width <= 0 || height <= 0) return;
  // The pixels over the background, as the device wants them: blue, green,
  // red, unused.
  const auto& rgba = bitmap.Pixels();
  std::vector<std::uint8_t> bgrx(rgba.size());
  const unsigned backR = GetRValue(background), backG = GetGValue(background), backB = GetBValue(background);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned alpha = rgba[i + 3];
    auto mix = [alpha](unsigned over, unsigned under) {
      return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
    };
    bgrx[i] = mix(rgba[i + 2], backB);
    bgrx[i + 1] = mix(rgba[i + 1], backG);
    bgrx[i + 2] = mix(rgba[i], backR);
    bgrx[i + 3] = 0;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bitmap.Width();
  info.bmiHeader.biHeight = -bitmap.Height();  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, width, height, 0, 0, bitmap.Width(), bitmap.Height(), bgrx.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}

void DrawTextIn(HDC dc, const std::string& text, RECT rect, UINT format, HFONT font, COLORREF color) {
  const std::wstring wide = Wide(text);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_NOPREFIX);
  SelectObject(dc, old);
}

namespace {

// One tool tip window for the thread's windows; it follows the pointer
// over each window that has a tip by itself (TTF_SUBCLASS).
HWND ToolTipWindow() {
  static const HWND tip = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return tip;
}

}  // namespace

void SetToolTip(HWND window, const std::string& text) {
  HWND tip = ToolTipWindow();
  if (!tip) return;
  std::wstring wide = Wide(text);
  TTTOOLINFOW tool{};
  // The size common controls 5 know as well as 6.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(window) ? GetParent(window) : window;
  tool.uId = reinterpret_cast<UINT_PTR>(window);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (wide.empty()) return;
  tool.lpszText = wide.data();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HCURSOR CursorOf(TCursor cursor, bool vertical) {
  switch (cursor) {
    case TCursor::crArrow: return LoadCursorW(nullptr, IDC_ARROW);
    case TCursor::crHourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    case TCursor::crHandPoint: return LoadCursorW(nullptr, IDC_HAND);
    case TCursor::crHSplit: return LoadCursorW(nullptr, vertical ? IDC_SIZENS : IDC_SIZEWE);
    case TCursor::crDefault: break;
  }
  return nullptr;
}

}  // namespace platform::ui::win32
