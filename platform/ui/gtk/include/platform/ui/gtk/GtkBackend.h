#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Backend.h"
#include "platform/ui/Form.h"

namespace platform::ui::gtk {

// The window framework on GTK 3: one real widget per control, GLib's main
// context as the loop, GLib timers, GtkMessageDialog boxes. This header
// needs no GTK header, so main can pick the back end from above platform/.
class GtkBackend : public Backend {
 public:
  // Opens the display; raises std::runtime_error when there is none.
  GtkBackend();
  ~GtkBackend() override;

  bool ProcessOne(bool mayBlock) override;
  bool ProcessOneWithin(unsigned timeoutMs) override;
  void Post(std::function<void()> work) override;
  TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;
  TMsgResult RunMessageBox(const TMessageBoxRequest& request) override;
  void SetCursor(TCursor cursor) override;
  bool ControlKeyDown() override;
  TRect ScreenRect() override;
  // The frame the window manager puts around a window of that border:
  // asked of the manager once per border before any such window is
  // mapped, then taken from the windows it framed. Without a window
  // manager there is no frame, and the outer size is the client size.
  TFrameExtents FrameExtents(TBorderStyle style) override;
  // What the manager reported for a window it framed; answers whether that
  // differs from what FrameExtents answered so far.
  bool LearnFrameExtents(TBorderStyle style, TFrameExtents frame);
  int TextWidth(const TFont& font, const std::string& text) override;
  const SystemPalette& Palette() override { return m_palette; }

 private:
  struct TextMeasure;
  void ReadThemePalette();

  std::unique_ptr<TextMeasure> m_measure;
  SystemPalette m_palette;
  std::map<TBorderStyle, TFrameExtents> m_frames;
  std::map<TimerId, unsigned> m_timers;
  TimerId m_nextTimer = 1;
};

// One turn of the thread's default GLib loop that sleeps until an event or
// the time-out, and handles it. Answers whether something other than the
// time-out was handled.
bool ProcessEventWithin(unsigned timeoutMs);

// Saves a PNG of what the form's window shows now; raises on failure.
void SaveScreenshot(TForm& form, const std::string& path);

}  // namespace platform::ui::gtk
