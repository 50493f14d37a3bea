#pragma once

#include <windows.h>

namespace platform::browser::wincontrol {

// Where a view lives: a window of the host's and the page area's place in
// its client area. The view makes a child window of its own there and puts
// the control in it; the host tells the view when the place or the
// visibility change (ControlWebView::SetBounds, SetVisible), since the view
// never watches the host's windows itself.
struct BrowserHost {
  // The window whose client area holds the page area; it outlives the view.
  HWND parent = nullptr;
  // In the parent's client coordinates.
  RECT bounds{};
  bool visible = true;
};

}  // namespace platform::browser::wincontrol
