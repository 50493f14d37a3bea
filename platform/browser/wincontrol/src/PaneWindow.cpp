/*
 * Makes the pane's child window and turns queued tasks into private window messages. Post adds at
 * the back of the queue and RunTasks takes from the front, with m_messagePosted holding back
 * further messages while one is under way. Neither is locked, so all calls belong on the window's
 * thread.
 */
#include "PaneWindow.h"

#include "platform/system/Exception.h"

namespace platform::browser::wincontrol {
namespace {

constexpr wchar_t kClassName[] = L"QuillbookBrowserPane";
constexpr UINT kRunTasksMessage = WM_APP + 0x2B1;

void RegisterPaneClass() {
  // Tried once per process: a class already registered counts as success, while a failure is
  // remembered and makes each later call throw.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) throw platform::system::Exception("The browser pane's window class cannot be registered");
}

}  // namespace

PaneWindow::PaneWindow(HWND parent, const RECT& bounds, bool visible) {
  RegisterPaneClass();
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
  m_window = ::CreateWindowExW(0, kClassName, L"", style, bounds.left, bounds.top, bounds.right - bounds.left,
                               bounds.bottom - bounds.top, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!m_window) throw platform::system::Exception("The browser pane's window cannot be made");
  // The window procedure is ours only once the object can take its messages.
  ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaneWindow::WindowProc));
}

PaneWindow::~PaneWindow() {
  *m_alive = false;
  // A task that is running now was moved out of the queue first, so this does not destroy it.
  m_tasks.clear();
  ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
  ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  ::DestroyWindow(m_window);
}

void PaneWindow::Post(std::function<void()> task) {
  m_tasks.push_back(std::move(task));
  if (m_messagePosted) return;
  // If posting fails the flag stays false, and the next Post tries again with the task still
  // queued.
  m_messagePosted = ::PostMessageW(m_window, kRunTasksMessage, 0, 0) != 0;
}

RECT PaneWindow::ClientRect() const {
  RECT client{};
  ::GetClientRect(m_window, &client);
  return client;
}

void PaneWindow::RunTasks() {
  m_messagePosted = false;
  // Only the tasks queued so far: those they queue wait for the next message.
  const std::shared_ptr<bool> alive = m_alive;
  // With two tasks queued, a third added by the first is left for later. The empty test covers a
  // task that runs its own message loop, where a nested call may drain the queue.
  std::size_t count = m_tasks.size();
  while (count-- > 0 && !m_tasks.empty()) {
    // Taken out before it runs, since the task may destroy the pane and its queue.
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    task();
    // The pane is gone here, so no member may be touched.
    if (!*alive) return;
  }
  if (!m_tasks.empty() && !m_messagePosted) m_messagePosted = ::PostMessageW(m_window, kRunTasksMessage, 0, 0) != 0;
}

LRESULT CALLBACK PaneWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pane = reinterpret_cast<PaneWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (pane) {
    switch (message) {
      case kRunTasksMessage:
        pane->RunTasks();
        return 0;
      case WM_SIZE:
        if (pane->m_onResize) pane->m_onResize(pane->ClientRect());
        return 0;
      default:
        break;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace platform::browser::wincontrol
