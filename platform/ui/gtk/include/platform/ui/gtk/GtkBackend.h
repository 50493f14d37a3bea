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
  void Post(std::function<void()> work) override;
  TimerId StartTimer(unsigned intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;
  TMsgResult RunMessageBox(const TMessageBoxRequest& request) override;
  void SetCursor(TCursor cursor) override;
  bool ControlKeyDown() override;
  TRect ScreenRect() override;
  // Decorations belong to the window manager and are not known before a
  // window is mapped, so the model's outer size is the client size.
  TFrameExtents FrameExtents(TBorderStyle style) override;
  int TextWidth(const TFont& font, const std::string& text) override;
  const SystemPalette& Palette() override { return m_palette; }

 private:
  void ReadThemePalette();

  SystemPalette m_palette;
  std::map<TimerId, unsigned> m_timers;
  TimerId m_nextTimer = 1;
};

// Saves a PNG of what the form's window shows now; raises on failure.
void SaveScreenshot(TForm& form, const std::string& path);

}  // namespace platform::ui::gtk
