/*
 * Ties a control of the model to a native window and carries traffic both ways. Attach makes the
 * window through the subclass's Create and pushes the control's state into it; after that Changed
 * passes on one change at a time. In the other direction WindowProc finds the peer through a
 * property on the window, offers the message to HandleMessage and falls back to CallDefault. Both
 * directions depend on m_handle, which is set by Attach and cleared when the window is destroyed.
 */
#include "platform/ui/win32/Win32Peer.h"

#include "PeerSupport.h"
#include "platform/system/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace platform::ui::win32 {

namespace {

constexpr const wchar_t* kPeerProperty = L"QuillbookPeer";

}  // namespace

std::wstring Wide(const std::string& utf8) {
  const auto wide = platform::system::CodePageToWide(utf8, "UTF-8");
  return std::wstring(wide.begin(), wide.end());
}

std::string Utf8(const std::wstring& wide) {
  return platform::system::WideToCodePage(platform::system::WideString(wide.begin(), wide.end()), "UTF-8");
}

// The class is registered on the first call only. Later calls return the same pointer, which
// MakeWindow compares by address, not by text, to recognise the library's own windows.
const wchar_t* QuillbookWindowClass() {
  static const wchar_t* const name = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Win32WindowPeer::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.lpszClassName = L"QuillbookWindow";
    RegisterClassExW(&windowClass);
    return L"QuillbookWindow";
  }();
  return name;
}

Win32WindowPeer* PeerOfWindow(HWND window) {
  return window ? static_cast<Win32WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

// Null when the control has no peer of this kind, or when the peer's window is not made yet or
// already gone.
HWND NativeHandle(const TControl& control) {
  auto* peer = dynamic_cast<Win32WindowPeer*>(control.Peer());
  return peer ? peer->Handle() : nullptr;
}

COLORREF ColorRef(TColor color) { return ColorToRGB(color, Application().GetBackend().Palette()); }

Win32WindowPeer::~Win32WindowPeer() {
  // The handle is already null if the window was destroyed along with its parent: WindowProc
  // cleared it at WM_NCDESTROY.
  if (m_handle) {
    // Nothing may reach the model once the peer goes.
    RemovePropW(m_handle, kPeerProperty);
    if (m_hasTip) SetToolTip(m_handle, "");
    // The class's own procedure goes back in before DestroyWindow. With the property removed,
    // WindowProc would send the last messages to DefWindowProcW, and the class would miss its
    // chance to clean up.
    if (m_classProc) SetWindowLongPtrW(m_handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_classProc));
    DestroyWindow(m_handle);
  }
  if (m_brush) DeleteObject(m_brush);
}

HWND Win32WindowPeer::MakeWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent) {
  const bool own = className == QuillbookWindowClass();
  HWND window = CreateWindowExW(exStyle, className, L"", style, 0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
  if (!window) throw std::runtime_error("cannot make the window of a " + std::string(m_control.Kind()));
  SetPropW(window, kPeerProperty, this);
  // A window of another class gets WindowProc put in front of its own procedure. A set m_classProc
  // then marks such a window: CallDefault forwards to it, and HandleMessage leaves erasing and
  // painting to it.
  if (!own) {
    m_classProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32WindowPeer::WindowProc)));
  }
  return window;
}

HWND Win32WindowPeer::MakeChildWindow(HWND parent) {
  return MakeWindow(0, QuillbookWindowClass(), WS_CHILD | WS_CLIPSIBLINGS, parent);
}

LRESULT CALLBACK Win32WindowPeer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32WindowPeer* peer = PeerOfWindow(window);
  // Messages sent while the window is still being made arrive before Attach has stored m_handle,
  // so they get the default handling and HandleMessage can count on a valid handle.
  if (!peer || peer->m_handle != window) return DefWindowProcW(window, message, wParam, lParam);
  // This is the last message a window receives. CallDefault still needs m_handle, so the handle is
  // cleared only afterwards; clearing it keeps the destructor from destroying the window again.
  if (message == WM_NCDESTROY) {
    const LRESULT result = peer->CallDefault(message, wParam, lParam);
    RemovePropW(window, kPeerProperty);
    peer->m_handle = nullptr;
    return result;
  }
  LRESULT result = 0;
  if (peer->HandleMessage(message, wParam, lParam, result)) return result;
  return peer->CallDefault(message, wParam, lParam);
}

LRESULT Win32WindowPeer::CallDefault(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_classProc) return CallWindowProcW(m_classProc, m_handle, message, wParam, lParam);
  return DefWindowProcW(m_handle, message, wParam, lParam);
}

void Win32WindowPeer::Attach() {
  TWinControl* parent = m_control.Parent();
  // The parent must be attached first: without its window a WS_CHILD window cannot be made, and
  // MakeWindow throws.
  m_handle = Create(parent ? NativeHandle(*parent) : nullptr);
  if (!m_handle) throw std::runtime_error("no window for a " + std::string(m_control.Kind()));
  if (parent) Stack(*parent);
  ApplyFont();
  Place();
  Changed(TChange::Enabled);
  Changed(TChange::Hint);
  for (TChange what : {TChange::Caption, TChange::Picture, TChange::Items, TChange::ItemIndex, TChange::ScrollWidth,
                       TChange::Text, TChange::Style}) {
    Update(what);
  }
  // Visibility comes last, so that a window shown here already has its font, place and contents.
  Changed(TChange::Visible);
}

void Win32WindowPeer::Stack(const TWinControl& parent) {
  // A new child window goes beneath its siblings, which is where a control
  // that draws on its parent stays. A windowed control goes right beneath
  // the windowed siblings made before it: above every control that draws
  // on the parent, and after the earlier ones in the tab order, which
  // follows the z-order.
  if (DrawnOnParent()) return;
  // With an edit A, a label L drawn on the parent and then this button B, the walk skips L and
  // stops at B with A in hand; the order from the top becomes A, B, L. With no windowed sibling
  // before it, the window goes to the top.
  HWND after = HWND_TOP;
  for (const auto& sibling : parent.Controls()) {
    if (sibling.get() == &m_control) break;
    const auto* peer = dynamic_cast<const Win32WindowPeer*>(sibling->Peer());
    if (peer && peer->m_handle && !peer->DrawnOnParent()) after = peer->m_handle;
  }
  SetWindowPos(m_handle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32WindowPeer::Changed(TChange what) {
  // A change made before Attach is not lost, since Attach reads the control's current state.
  if (!m_handle) return;
  switch (what) {
    case TChange::Bounds: Place(); break;
    case TChange::Visible: ShowWindow(m_handle, WindowVisible() ? SW_SHOWNA : SW_HIDE); break;
    case TChange::Enabled:
      EnableWindow(m_handle, m_control.Enabled());
      // Windows the library draws itself look different when disabled.
      InvalidateRect(m_handle, nullptr, TRUE);
      break;
    case TChange::Hint: {
      const bool tip = m_control.ShowHint() && !m_control.Hint().empty();
      // An empty text takes the tip away; a window that has no tip and needs none is left alone.
      if (tip || m_hasTip) SetToolTip(m_handle, tip ? m_control.Hint() : "");
      m_hasTip = tip;
      break;
    }
    case TChange::Font:
      ApplyFont();
      InvalidateRect(m_handle, nullptr, TRUE);
      break;
    case TChange::Color:
    case TChange::Caption:
    case TChange::Picture:
    case TChange::Style: InvalidateRect(m_handle, nullptr, TRUE); break;
    // UpdateWindow paints at once what is already invalid; it does not invalidate anything itself.
    case TChange::Repaint: UpdateWindow(m_handle); break;
    default: break;
  }
  Update(what);
}

void Win32WindowPeer::Place() {
  // SetWindowPos sends its move and size messages before it returns, so the flag covers exactly
  // those caused by the model.
  m_placing = true;
  SetWindowPos(m_handle, nullptr, m_control.Left(), m_control.Top(), m_control.Width(), m_control.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
  m_placing = false;
}

void Win32WindowPeer::ApplyFont() {
  // The font belongs to the back end, which shares it among controls and deletes it at its own
  // end; the peer must not delete it.
  SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(TheBackend().FontHandle(m_control.Font())), TRUE);
}

// Walks up from the control to the first colour that is not a theme colour. For a transparent
// label on a theme-coloured panel on a white form, the label and the panel are passed over and
// white is the answer.
COLORREF Win32WindowPeer::BackgroundColor() const {
  const TControl* control = &m_control;
  bool transparent = TransparentBackground();
  while (control) {
    if (!transparent && !IsThemeColor(control->Color())) return ColorRef(control->Color());
    // Transparency counts for the control itself only; its parents are judged by their colour
    // alone.
    transparent = false;
    control = control->Parent();
  }
  return ColorRef(clBtnFace);
}

// The peer owns the brush and replaces it when the colour changes, so callers must neither delete
// it nor keep it past the next call.
HBRUSH Win32WindowPeer::BackgroundBrush() {
  const COLORREF color = BackgroundColor();
  if (!m_brush || m_brushColor != color) {
    if (m_brush) DeleteObject(m_brush);
    m_brush = CreateSolidBrush(color);
    m_brushColor = color;
  }
  return m_brush;
}

COLORREF Win32WindowPeer::TextColor() const {
  const TColor color = m_control.Font().Color;
  if (!m_control.Enabled()) return ColorRef(clGrayText);
  return ColorRef(IsThemeColor(color) ? clWindowText : color);
}

void Win32WindowPeer::EraseBackground(HDC dc) {
  RECT client;
  GetClientRect(m_handle, &client);
  FillRect(dc, &client, BackgroundBrush());
}

HBRUSH Win32WindowPeer::ControlColor(HDC dc) {
  SetTextColor(dc, TextColor());
  // The colour behind the letters must match the returned brush, or the text would stand in boxes
  // of another colour.
  SetBkColor(dc, BackgroundColor());
  return BackgroundBrush();
}

bool Win32WindowPeer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      // Windows sends a control's notifications to its parent, with the control's window in
      // lParam; they are handed to that control's own peer. A menu command carries 0 there, finds
      // no peer and gets the default handling.
      if (Win32WindowPeer* child = PeerOfWindow(reinterpret_cast<HWND>(lParam))) {
        child->Command(HIWORD(wParam));
        result = 0;
        return true;
      }
      return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      if (Win32WindowPeer* child = PeerOfWindow(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->ControlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    case WM_SETCURSOR: {
      // The application's hourglass stands over every window; otherwise
      // the control under the pointer shows its own cursor.
      HCURSOR cursor = CursorOf(TheBackend().AppCursor());
      // The default handling of a child window offers this message to its parent first, so a
      // parent must not answer for a pointer over its child. Outside the client area the system's
      // own cursors, such as those for sizing, remain.
      if (!cursor && reinterpret_cast<HWND>(wParam) == m_handle && LOWORD(lParam) == HTCLIENT) {
        const TAlign align = m_control.Align();
        cursor = CursorOf(m_control.Cursor(), align == TAlign::alTop || align == TAlign::alBottom);
      }
      if (!cursor) return false;
      ::SetCursor(cursor);
      result = TRUE;
      return true;
    }
    case WM_PAINT: {
      if (m_classProc) return false;
      PAINTSTRUCT paint;
      // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
      HDC dc = BeginPaint(m_handle, &paint);
      RECT client;
      GetClientRect(m_handle, &client);
      Paint(dc, client);
      EndPaint(m_handle, &paint);
      result = 0;
      return true;
    }
    case WM_ERASEBKGND:
      if (m_classProc) return false;
      EraseBackground(reinterpret_cast<HDC>(wParam));
      // A nonzero answer tells Windows that the background is done.
      result = 1;
      return true;
    default: return false;
  }
}

}  // namespace platform::ui::win32
