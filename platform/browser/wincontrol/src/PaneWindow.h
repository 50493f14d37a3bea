#pragma once

#include <deque>
#include <functional>
#include <memory>

#include <windows.h>

namespace platform::browser::wincontrol {

// The view's child window: it holds the control, tells it its size, and
// runs the view's queued tasks from the thread's message loop. Tasks are
// posted as one window message; a task queued while tasks run waits for
// the next turn of the loop. Tasks still queued when the window goes are
// dropped unrun.
class PaneWindow {
 public:
  PaneWindow(HWND parent, const RECT& bounds, bool visible);
  ~PaneWindow();
  PaneWindow(const PaneWindow&) = delete;
  PaneWindow& operator=(const PaneWindow&) = delete;

  HWND Handle() const { return m_window; }
  // Runs task from the message loop, after the current message's handler.
  void Post(std::function<void()> task);
  // Called with the new client size whenever the window is resized.
  void SetOnResize(std::function<void(const RECT& client)> onResize) { m_onResize = std::move(onResize); }
  RECT ClientRect() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunTasks();

  HWND m_window = nullptr;
  std::deque<std::function<void()>> m_tasks;
  bool m_messagePosted = false;
  // False once the window is going: a task may end the view that runs it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::function<void(const RECT&)> m_onResize;
};

}  // namespace platform::browser::wincontrol
