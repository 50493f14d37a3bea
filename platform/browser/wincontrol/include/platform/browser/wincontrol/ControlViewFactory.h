#pragma once

#include "platform/browser/WebViewFactory.h"
#include "platform/ui/Backend.h"

namespace platform::browser::wincontrol {

// Makes the reader's views over the system's browser control, each in its
// host control's client area on the Win32 window back end: the view fills
// a client-docked pane of the host, so the window framework's own layout
// gives it the host's client area, and it follows the pane's bounds and
// visibility for as long as both live. Each view takes the keys meant for
// the control from backend's loop before they are dispatched. backend must
// be the Win32 back end (std::invalid_argument otherwise); it outlives the
// views.
WebViewFactory MakeControlViewFactory(platform::ui::Backend& backend);

}  // namespace platform::browser::wincontrol
