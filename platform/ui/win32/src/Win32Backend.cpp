#include "platform/ui/win32/Win32Backend.h"

#include <stdexcept>

#include "platform/ui/win32/Win32Peer.h"

#include "Peers.h"
#include "PeerSupport.h"
#include "platform/ui/Application.h"

namespace platform::ui::win32 {

namespace {

// Posted work waits in the back end's queue; this message tells the loop.
constexpr UINT kWorkMessage = WM_APP + 1;

}  // namespace

// What the hidden message window reaches of the back end.
struct Win32BackendAccess {
  static LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (backend && message == kWorkMessage) {
      backend->RunPosted();
      return 0;
    }
    if (backend && message == WM_TIMER) {
      backend->Tick(wParam);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

namespace {

HWND MakeMessageWindow() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Win32BackendAccess::MessageProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillbookMessages";
    return RegisterClassExW(&windowClass) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the message window's class");
  HWND window = CreateWindowExW(0, L"QuillbookMessages", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) throw std::runtime_error("cannot make the message window");
  return window;
}

HWND Hwnd(void* window) { return static_cast<HWND>(window); }

// The open message box of this thread with the caption, or null.
HWND FindMessageBox(const std::wstring& caption) {
  struct Search {
    const std::wstring* caption;
    HWND found;
  } search{&caption, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        wchar_t title[512] = {};
        GetWindowTextW(window, title, 512);
        if (std::wstring(className) == L"#32770" && *search->caption == title) {
          search->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

Win32Backend::Win32Backend() {
  m_messageWindow = MakeMessageWindow();
  SetWindowLongPtrW(Hwnd(m_messageWindow), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  for (int number = 0; number < kSystemColorCount; ++number) m_palette.Set(number, GetSysColor(number));
  RegisterStandardPeers(*this);
}

Win32Backend::~Win32Backend() {
  for (const auto& [id, tick] : m_timers) KillTimer(Hwnd(m_messageWindow), static_cast<UINT_PTR>(id));
  SetWindowLongPtrW(Hwnd(m_messageWindow), GWLP_USERDATA, 0);
  DestroyWindow(Hwnd(m_messageWindow));
  for (const auto& [key, font] : m_fonts) DeleteObject(static_cast<HFONT>(font));
}

namespace {

// Tab moves the focus to the form's next control that takes it (Shift+Tab
// to the one before); Enter clicks a focused push button; Enter and Esc
// that no control takes go to the form's default and cancel buttons.
// Answers whether the key was taken.
bool TakeDialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  Win32WindowPeer* peer = PeerOfWindow(message.hwnd);
  if (!peer) return false;
  if (message.wParam == VK_TAB) {
    TForm* form = peer->Control().Form();
    HWND top = form ? NativeHandle(*form) : nullptr;
    if (!top) return false;
    HWND next = GetNextDlgTabItem(top, message.hwnd, GetKeyState(VK_SHIFT) < 0);
    if (next && next != message.hwnd) SetFocus(next);
    return true;
  }
  if ((message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) || peer->TypesKeys()) return false;
  // Enter on a focused push button is that button's click, as everywhere
  // on Windows; the default button takes Enter from the other controls.
  if (message.wParam == VK_RETURN && peer->ClickedByEnter()) {
    if (peer->Control().Enabled()) peer->Control().Click();
    return true;
  }
  TForm* form = peer->Control().Form();
  return form && form->DialogKey(message.wParam == VK_RETURN ? 13 : 27);
}

}  // namespace

bool Win32Backend::ProcessOne(bool mayBlock) {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (!mayBlock) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
  }
  if (message.message == WM_QUIT) {
    // A quit request of the system's (not the model's own) ends the loop too.
    if (HasApplication()) Application().Terminate();
    return true;
  }
  if (Filtered(message) || TakeDialogKey(message)) return true;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

bool Win32Backend::ProcessOneWithin(unsigned timeoutMs) {
  if (ProcessOne(false)) return true;
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return ProcessOne(false);
}

bool Win32Backend::WaitForMessages(int timeoutMs) {
  bool handled = timeoutMs < 0 ? ProcessOne(true) : ProcessOneWithin(static_cast<unsigned>(timeoutMs));
  while (ProcessOne(false)) handled = true;
  return handled;
}

MessageFilterId Win32Backend::AddMessageFilter(MessageFilter filter) {
  const MessageFilterId id = m_nextFilter++;
  m_filters[id] = std::move(filter);
  return id;
}

void Win32Backend::RemoveMessageFilter(MessageFilterId id) { m_filters.erase(id); }

bool Win32Backend::Filtered(MSG& message) {
  // A filter may remove itself or another while it runs: the walk goes on
  // from the next id still there, and runs a copy of each filter.
  for (auto next = m_filters.begin(); next != m_filters.end();) {
    const MessageFilterId id = next->first;
    const MessageFilter filter = next->second;
    if (filter(message)) return true;
    next = m_filters.upper_bound(id);
  }
  return false;
}

void Win32Backend::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_postedLock);
    m_posted.push_back(std::move(work));
  }
  PostMessageW(Hwnd(m_messageWindow), kWorkMessage, 0, 0);
}

void Win32Backend::RunPosted() {
  std::function<void()> work;
  {
    std::lock_guard<std::mutex> lock(m_postedLock);
    if (m_posted.empty()) return;
    work = std::move(m_posted.front());
    m_posted.pop_front();
  }
  work();
}

TimerId Win32Backend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  const TimerId id = m_nextTimer++;
  if (!SetTimer(Hwnd(m_messageWindow), static_cast<UINT_PTR>(id), intervalMs, nullptr))
    throw std::runtime_error("cannot start a timer");
  m_timers[id] = std::move(onTick);
  return id;
}

void Win32Backend::StopTimer(TimerId id) {
  const auto found = m_timers.find(id);
  if (found == m_timers.end()) return;
  KillTimer(Hwnd(m_messageWindow), static_cast<UINT_PTR>(id));
  m_timers.erase(found);
}

void Win32Backend::Tick(std::uintptr_t id) {
  const auto found = m_timers.find(id);
  if (found == m_timers.end()) return;
  // A copy, so that a handler that stops its own timer leaves it intact.
  auto tick = found->second;
  tick();
}

TMsgResult Win32Backend::RunMessageBox(const TMessageBoxRequest& request) {
  HWND owner = nullptr;
  if (HasApplication()) {
    if (TForm* main = Application().MainForm(); main && main->Visible()) owner = NativeHandle(*main);
  }
  const bool yesNo = request.Buttons == TMsgButtons::YesNo;
  UINT flags = yesNo ? MB_YESNO : MB_OK;
  switch (request.Kind) {
    case TMsgKind::Information: flags |= MB_ICONINFORMATION; break;
    case TMsgKind::Warning: flags |= MB_ICONWARNING; break;
    case TMsgKind::Error: flags |= MB_ICONERROR; break;
    case TMsgKind::Question: flags |= MB_ICONQUESTION; break;
  }
  if (yesNo && request.Default == TMsgResult::No) flags |= MB_DEFBUTTON2;
  // Without an owner the box still keeps the thread's windows (the splash)
  // from the user while it is up.
  if (!owner) flags |= MB_TASKMODAL;
  flags |= MB_SETFOREGROUND;
  const std::wstring caption = Wide(request.Caption);
  // A box that is up when the application is told to end goes with the
  // loop it stands in, answered as by its cautious button; one shown after
  // the end (an error while the windows are destroyed) stays for its
  // reader.
  TimerId endWatch = 0;
  if (HasApplication() && !Application().Terminated()) {
    endWatch = StartTimer(50, [caption, yesNo] {
      if (!Application().Terminated()) return;
      if (HWND box = FindMessageBox(caption)) EndDialog(box, yesNo ? IDNO : IDOK);
    });
  }
  const int answer = MessageBoxW(owner, Wide(request.Text).c_str(), caption.c_str(), flags);
  if (endWatch != 0) StopTimer(endWatch);
  if (!yesNo) return TMsgResult::Ok;
  // A box closed without an answer takes the cautious one.
  return answer == IDYES ? TMsgResult::Yes : TMsgResult::No;
}

void Win32Backend::SetCursor(TCursor cursor) {
  m_cursor = cursor;
  // The cursor changes at once, not at the pointer's next move.
  ::SetCursor(CursorOf(cursor == TCursor::crDefault ? TCursor::crArrow : cursor));
}

bool Win32Backend::ControlKeyDown() { return GetKeyState(VK_CONTROL) < 0; }

TRect Win32Backend::ScreenRect() { return TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

TFrameExtents Win32Backend::FrameExtents(TBorderStyle style) {
  const FormStyles styles = FormWindowStyles(style, TBorderIcons{});
  RECT rect{0, 0, 0, 0};
  AdjustWindowRectEx(&rect, styles.Style, FALSE, styles.ExStyle);
  return TFrameExtents{-rect.left, -rect.top, rect.right, rect.bottom};
}

void* Win32Backend::FontHandle(const TFont& font) {
  const std::string key = font.Name + "|" + std::to_string(font.Height) + (font.Bold ? "|bold" : "");
  const auto known = m_fonts.find(key);
  if (known != m_fonts.end()) return known->second;
  // The model's height is the characters' own, without the leading: a
  // negative height asks for exactly that.
  HFONT handle = CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Wide(font.Name).c_str());
  if (!handle) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  m_fonts[key] = handle;
  return handle;
}

int Win32Backend::TextWidth(const TFont& font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(FontHandle(font)));
  const std::wstring wide = Wide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

}  // namespace platform::ui::win32
