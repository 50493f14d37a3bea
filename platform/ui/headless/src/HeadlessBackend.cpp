/*
 * Runs queued work and timers on a simulated clock, at most one item per ProcessOne call. Queued
 * work goes before due timers, and a blocking wait asks the idle handler before it moves the
 * clock. ProcessOneWithin and Advance also move the clock, but leave running the handlers to
 * ProcessOne.
 */
#include "platform/ui/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace platform::ui::headless {

std::map<TimerId, HeadlessBackend::Timer>::iterator HeadlessBackend::EarliestTimer() {
  auto best = m_timers.end();
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    // Strict comparison keeps the lowest id on a tie, and ids rise in starting order.
    if (best == m_timers.end() || it->second.Due < best->second.Due) best = it;
  }
  return best;
}

std::optional<std::uint64_t> HeadlessBackend::NextTimerDue() {
  const auto timer = EarliestTimer();
  if (timer == m_timers.end()) return std::nullopt;
  return timer->second.Due;
}

bool HeadlessBackend::ProcessOne(bool mayBlock) {
  if (!m_queue.empty()) {
    // Taken off the queue before it runs, so work that pumps messages cannot run itself again.
    auto work = std::move(m_queue.front());
    m_queue.pop_front();
    work();
    return true;
  }
  auto timer = EarliestTimer();
  if (timer != m_timers.end() && timer->second.Due <= m_now) {
    // The next period counts from now, so a handler that pumps messages
    // does not see its own timer again at once.
    timer->second.Due = m_now + timer->second.Interval;
    // A copy, because the handler may stop its own timer and so erase the map entry.
    auto onTick = timer->second.OnTick;
    onTick();
    return true;
  }
  if (!mayBlock) return false;
  if (m_idle && m_idle()) return true;
  // Looked up again, since the idle handler may have started or stopped timers.
  timer = EarliestTimer();
  if (timer == m_timers.end()) throw std::logic_error("the loop would wait forever: nothing is pending");
  m_now = timer->second.Due;
  return ProcessOne(false);
}

bool HeadlessBackend::ProcessOneWithin(unsigned timeoutMs) {
  if (ProcessOne(false)) return true;
  if (m_idle && m_idle()) return true;
  const std::uint64_t deadline = m_now + timeoutMs;
  const auto timer = EarliestTimer();
  if (timer == m_timers.end() || timer->second.Due > deadline) {
    m_now = deadline;
    return false;
  }
  // An overdue timer must not set the clock back.
  m_now = std::max(m_now, timer->second.Due);
  return ProcessOne(false);
}

void HeadlessBackend::Advance(std::uint64_t ms) {
  const std::uint64_t target = m_now + ms;
  for (;;) {
    while (ProcessOne(false)) {
    }
    // With a 30 ms timer just started, Advance(100) fires it at 30, 60 and 90, then stops at 100
    // with the next due at 120.
    auto timer = EarliestTimer();
    if (timer == m_timers.end() || timer->second.Due > target) break;
    m_now = timer->second.Due;
  }
  m_now = target;
}

void HeadlessBackend::Post(std::function<void()> work) { m_queue.push_back(std::move(work)); }

TimerId HeadlessBackend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  const TimerId id = m_nextTimer++;
  m_timers[id] = Timer{intervalMs, m_now + intervalMs, std::move(onTick)};
  return id;
}

void HeadlessBackend::StopTimer(TimerId id) { m_timers.erase(id); }

TMsgResult HeadlessBackend::RunMessageBox(const TMessageBoxRequest& request) {
  m_boxes.push_back(request);
  return m_answer ? m_answer(request) : request.Default;
}

TFrameExtents HeadlessBackend::FrameExtents(TBorderStyle style) {
  if (style == TBorderStyle::bsNone) return {};
  return {3, 22, 3, 3};
}

// Heights 11 and -11 both give 6.
int HeadlessBackend::CharWidth(const TFont& font) { return (std::abs(font.Height) + 1) / 2; }

int HeadlessBackend::TextWidth(const TFont& font, const std::string& text) {
  // Counts bytes, so a multi-byte character is wider.
  return static_cast<int>(text.size()) * CharWidth(font);
}

}  // namespace platform::ui::headless
