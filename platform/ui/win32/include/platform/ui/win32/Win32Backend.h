#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/Backend.h"
#include "platform/ui/Form.h"

// The system's message record, named without its header.
struct tagMSG;

namespace platform::ui::win32 {

// Sees each message the loop takes before it is dispatched; true when it
// took the message, which then goes no further (a window of another
// library's that needs the keys before its children: the browser control's
// accelerators).
using MessageFilter = std::function<bool(tagMSG& message)>;
using MessageFilterId = std::uint64_t;

// The window framework on Win32: one real window per control, the
// thread's message queue as the loop, SetTimer timers, MessageBoxW boxes.
// This header needs no Windows header, so main can pick the back end from
// above platform/. Every call but Post belongs to the thread that made it.
class Win32Backend : public Backend {
 public:
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  bool ProcessOne(bool mayBlock) override;
  bool ProcessOneWithin(unsigned timeoutMs) override;
  // Handles every pending message, blocking first until a message arrives,
  // a timer fires or the time-out passes (negative: no time-out). Answers
  // whether something was handled.
  bool WaitForMessages(int timeoutMs);
  // Safe from any thread: the work runs on the loop's thread.
  void Post(std::function<void()> work) override;
  TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;
  TMsgResult RunMessageBox(const TMessageBoxRequest& request) override;
  void SetCursor(TCursor cursor) override;
  bool ControlKeyDown() override;
  TRect ScreenRect() override;
  // The frame Windows puts around a client area of that border
  // (AdjustWindowRectEx), so that a form's bounds are its outer size.
  TFrameExtents FrameExtents(TBorderStyle style) override;
  int TextWidth(const TFont& font, const std::string& text) override;
  const SystemPalette& Palette() override { return m_palette; }

  // Filters run in the order they were added, in every loop of the
  // thread's that this back end runs (modal forms too, not the system's
  // own message boxes).
  MessageFilterId AddMessageFilter(MessageFilter filter);
  void RemoveMessageFilter(MessageFilterId id);

  // The application-wide cursor while it is not crDefault.
  TCursor AppCursor() const { return m_cursor; }
  // The font handle for a model font, made once and kept while the back
  // end lives.
  void* FontHandle(const TFont& font);

 private:
  friend struct Win32BackendAccess;
  void RunPosted();
  void Tick(std::uintptr_t id);
  bool Filtered(tagMSG& message);

  void* m_messageWindow = nullptr;
  SystemPalette m_palette;
  TCursor m_cursor = TCursor::crDefault;
  std::map<TimerId, std::function<void()>> m_timers;
  TimerId m_nextTimer = 1;
  std::mutex m_postedLock;
  std::deque<std::function<void()>> m_posted;
  std::map<std::string, void*> m_fonts;
  std::map<MessageFilterId, MessageFilter> m_filters;
  MessageFilterId m_nextFilter = 1;
};

}  // namespace platform::ui::win32
