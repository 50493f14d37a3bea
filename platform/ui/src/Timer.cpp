/*
 * Ties a backend timer to the enabled flag and interval, with m_running telling whether m_id is
 * live.
 */
#include "platform/ui/Timer.h"

#include "platform/ui/Application.h"

namespace platform::ui {

// The backend's callback holds this, so it must be stopped before the object goes.
TTimer::~TTimer() { Stop(); }

void TTimer::SetInterval(unsigned intervalMs) {
  if (intervalMs == m_interval) return;
  m_interval = intervalMs;
  if (m_enabled) {
    // Start does nothing while running, so a new interval needs a stop first.
    Stop();
    Start();
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (enabled) {
    Start();
  } else {
    Stop();
  }
}

void TTimer::Start() {
  // An interval of 0 keeps the timer enabled but silent.
  if (m_interval == 0 || m_running) return;
  m_id = Application().GetBackend().StartTimer(m_interval, [this] { Tick(); });
  m_running = true;
}

void TTimer::Stop() {
  if (!m_running) return;
  m_running = false;
  // A timer may outlive the application, and then there is no backend to call.
  if (HasApplication()) Application().GetBackend().StopTimer(m_id);
}

void TTimer::Tick() {
  if (m_enabled && OnTimer) Application().Dispatch([&] { OnTimer(this); });
}

}  // namespace platform::ui
