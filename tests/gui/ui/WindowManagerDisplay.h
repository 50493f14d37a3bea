#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace uitest {

// An X server of the test's own with a window manager (openbox) on it, so
// that frames, placement and allowed actions are the manager's real ones.
// The suite's shared display has no manager; this one is private to the
// test program and goes with it. DISPLAY names it from construction on.
class WindowManagerDisplay {
 public:
  WindowManagerDisplay();
  ~WindowManagerDisplay();
  WindowManagerDisplay(const WindowManagerDisplay&) = delete;
  WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

  const std::string& Name() const { return m_name; }

 private:
  void WaitForManager();

  std::string m_name;
  pid_t m_server = -1;
  pid_t m_manager = -1;
};

// What the manager says about a window of the default display, asked
// through the X server (the window by its X id).
using XWindowId = unsigned long;
// The X id of a widget's window; 0 before it has one.
XWindowId WidgetWindowId(GtkWidget* widget);
std::set<std::string> AllowedActions(XWindowId window);
// The frame the manager reports (_NET_FRAME_EXTENTS), or nothing.
bool HasFrameExtents(XWindowId window);
// The window's outer rectangle on the screen: its client area's place
// widened by the frame the manager reports.
platform::ui::TRect OuterRect(XWindowId window, platform::ui::TFrameExtents* frame = nullptr);
// The window functions a window asks of the manager in its Motif hints
// (1 << 3 minimise, 1 << 4 maximise), or -1 when it asks none.
long MotifFunctions(XWindowId window);
// The windows the manager manages (_NET_CLIENT_LIST).
std::vector<XWindowId> ManagedWindows();

}  // namespace uitest
