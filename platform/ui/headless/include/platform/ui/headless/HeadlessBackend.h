#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Form.h"

namespace platform::ui::headless {

// The window framework with no display, for tests: posted work runs from a
// queue, timers run on a clock that only moves when the test says so, and
// message boxes are recorded and answered by the test.
class HeadlessBackend : public Backend {
 public:
  using MessageBoxAnswer = std::function<TMsgResult(const TMessageBoxRequest&)>;

  // Milliseconds since the back end was made.
  std::uint64_t Now() const { return m_now; }
  // Moves the clock forward, firing every timer that falls due on the way
  // in time order and running posted work as it comes.
  void Advance(std::uint64_t ms);
  std::size_t PendingCount() const { return m_queue.size(); }
  std::size_t ActiveTimerCount() const { return m_timers.size(); }
  // When the next timer falls due on the back end's clock; nothing without
  // a timer. A program on this back end waits that long in real time, so
  // that its clock keeps pace with the wall clock.
  std::optional<std::uint64_t> NextTimerDue();

  // Every box shown so far, oldest first.
  const std::vector<TMessageBoxRequest>& MessageBoxes() const { return m_boxes; }
  void ClearMessageBoxes() { m_boxes.clear(); }
  // Answers each box; it may itself advance the clock or pump messages, as
  // a user would while the box is up. Without one a box takes its default.
  void SetMessageBoxAnswer(MessageBoxAnswer answer) { m_answer = std::move(answer); }
  // Called when a blocking wait (Run, ShowModal) finds nothing pending: the
  // test acts there, as a user would. Answers whether it did something;
  // when it did not, the clock jumps to the next timer.
  void SetIdleHandler(std::function<bool()> handler) { m_idle = std::move(handler); }

  TCursor CurrentCursor() const { return m_cursor; }
  void SetControlKeyDown(bool down) { m_controlDown = down; }
  void SetScreenRect(TRect screen) { m_screen = screen; }
  SystemPalette& MutablePalette() { return m_palette; }
  // The fixed width of every character: half the font height, rounded up.
  static int CharWidth(const TFont& font);

  bool ProcessOne(bool mayBlock) override;
  // As a blocking wait, but the clock moves at most timeoutMs: to the timer
  // that falls due first within it, else to the deadline.
  bool ProcessOneWithin(unsigned timeoutMs) override;
  void Post(std::function<void()> work) override;
  TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;
  TMsgResult RunMessageBox(const TMessageBoxRequest& request) override;
  void SetCursor(TCursor cursor) override { m_cursor = cursor; }
  bool ControlKeyDown() override { return m_controlDown; }
  TRect ScreenRect() override { return m_screen; }
  TFrameExtents FrameExtents(TBorderStyle style) override;
  int TextWidth(const TFont& font, const std::string& text) override;
  const SystemPalette& Palette() override { return m_palette; }

 private:
  struct Timer {
    unsigned Interval = 0;
    std::uint64_t Due = 0;
    std::function<void()> OnTick;
  };
  // The timer that falls due first, ties in the order they were started.
  std::map<TimerId, Timer>::iterator EarliestTimer();

  std::uint64_t m_now = 0;
  std::deque<std::function<void()>> m_queue;
  std::map<TimerId, Timer> m_timers;
  TimerId m_nextTimer = 1;
  std::vector<TMessageBoxRequest> m_boxes;
  MessageBoxAnswer m_answer;
  std::function<bool()> m_idle;
  TCursor m_cursor = TCursor::crDefault;
  bool m_controlDown = false;
  TRect m_screen{0, 0, 1024, 768};
  SystemPalette m_palette;
};

}  // namespace platform::ui::headless
