#pragma once

#include "platform/ui/Backend.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// Fires OnTimer every Interval milliseconds while enabled. Enabling a timer
// that is already enabled does not restart its period; an interval of 0
// never fires. A new timer is disabled, with an interval of 1000.
class TTimer : public TComponent {
 public:
  TTimer() = default;
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  unsigned Interval() const { return m_interval; }
  // A new interval restarts a running timer's period.
  void SetInterval(unsigned intervalMs);
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;

 private:
  void Start();
  void Stop();
  void Tick();

  unsigned m_interval = 1000;
  bool m_enabled = false;
  bool m_running = false;
  TimerId m_id = 0;
};

}  // namespace platform::ui
