#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/ui/Form.h"
#include "platform/ui/Geometry.h"

// What the reader's windows ask of the X window manager: which functions
// and buttons a frame offers, and how thick the frame is.
namespace platform::ui::gtk {

// Tells the manager which functions and caption buttons a window of this
// border and these icons has: only a sizeable border resizes and
// maximises, a dialog border does not minimise, the system menu brings the
// close button.
void ApplyWindowFunctions(GdkWindow* window, TBorderStyle border, TBorderIcons icons);

// The frame the manager has put around a window (_NET_FRAME_EXTENTS), or
// nothing when it has not said.
std::optional<TFrameExtents> ReadFrameExtents(GdkWindow* window);

// Asks the manager, through an unmapped window with the border's hints,
// how thick the frame of such a window will be (_NET_REQUEST_FRAME_EXTENTS).
// No frame when there is no manager or it does not answer in time.
TFrameExtents RequestFrameExtents(TBorderStyle border);

}  // namespace platform::ui::gtk
