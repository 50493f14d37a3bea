/*
 * Passes a window's border style and icons to the X window manager as hints, and finds out how
 * thick a frame it draws. The thickness is a property the manager writes on a window, so
 * ReadFrameExtents only looks it up. RequestFrameExtents makes a probe window that is never shown,
 * hints it through ApplyWindowFunctions, asks for the property and polls ReadFrameExtents until it
 * appears.
 */
#include "WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform::ui::gtk {

namespace {

// The manager answers a frame request at once; a manager that has not
// answered after this long is taken not to.
constexpr gint64 kFrameAnswerMicroseconds = 1000 * 1000;

bool IsX11(GdkWindow* window) { return GDK_IS_X11_DISPLAY(gdk_window_get_display(window)); }

}  // namespace

void ApplyWindowFunctions(GdkWindow* window, TBorderStyle border, TBorderIcons icons) {
  // A window without a border has only its decorations cleared; its function hints stay as they
  // were.
  if (border == TBorderStyle::bsNone) {
    gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(0));
    return;
  }
  const bool sizeable = border == TBorderStyle::bsSizeable;
  // Without the GDK_FUNC_ALL and GDK_DECOR_ALL bits, the flags list what the window has, not what
  // it lacks. A bsDialog with all three icons ends with move and close, and with border, title and
  // menu.
  int functions = GDK_FUNC_MOVE;
  int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
  if (sizeable) {
    functions |= GDK_FUNC_RESIZE;
    decorations |= GDK_DECOR_RESIZEH;
  }
  if (icons.SystemMenu) {
    functions |= GDK_FUNC_CLOSE;
    decorations |= GDK_DECOR_MENU;
  }
  if (icons.Minimize && border != TBorderStyle::bsDialog) {
    functions |= GDK_FUNC_MINIMIZE;
    decorations |= GDK_DECOR_MINIMIZE;
  }
  if (icons.Maximize && sizeable) {
    functions |= GDK_FUNC_MAXIMIZE;
    decorations |= GDK_DECOR_MAXIMIZE;
  }
  gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
  gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(decorations));
}

std::optional<TFrameExtents> ReadFrameExtents(GdkWindow* window) {
  if (!IsX11(window)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The X window may already be gone; without the trap, the resulting X error would end the
  // program.
  gdk_x11_display_error_trap_push(display);
  const int status = XGetWindowProperty(xdisplay, GDK_WINDOW_XID(window),
                                        gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"),
                                        0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data);
  // The pop stands first so that short-circuiting can't skip it: each push needs its pop. A
  // property that is not set still gives Success, but with type None, which the next test turns
  // away.
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0 || status != Success;
  std::optional<TFrameExtents> frame;
  if (!failed && type == XA_CARDINAL && format == 32 && count == 4 && data) {
    // 32-bit properties come as longs: left, right, top, bottom.
    const auto* values = reinterpret_cast<const long*>(data);
    // The frame takes top before right, so the middle two values swap: a property of 1, 2, 30, 4
    // becomes {1, 30, 2, 4}.
    frame = TFrameExtents{static_cast<int>(values[0]), static_cast<int>(values[2]),
                          static_cast<int>(values[1]), static_cast<int>(values[3])};
  }
  if (data) XFree(data);
  return frame;
}

TFrameExtents RequestFrameExtents(TBorderStyle border) {
  if (border == TBorderStyle::bsNone) return {};
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return {};
  GdkScreen* screen = gdk_display_get_default_screen(display);
  // A manager that does not list this request would leave the loop below waiting its full second.
  if (!gdk_x11_screen_supports_net_wm_hint(screen,
                                           gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return {};

  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.width = 100;
  attributes.height = 100;
  attributes.event_mask = GDK_PROPERTY_CHANGE_MASK;
  GdkWindow* probe = gdk_window_new(nullptr, &attributes, 0);
  gdk_window_set_type_hint(
      probe, border == TBorderStyle::bsDialog ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
  ApplyWindowFunctions(probe, border, TBorderIcons{});

  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(probe);
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  // The request goes to the root window, where the manager listens with these masks; the window
  // field names the probe.
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(xdisplay);

  // Each read is a round trip to the server, so the manager's answer shows
  // as soon as it has been made; the loop's own events are left alone.
  TFrameExtents frame;
  const gint64 until = g_get_monotonic_time() + kFrameAnswerMicroseconds;
  for (;;) {
    if (const auto answer = ReadFrameExtents(probe)) {
      frame = *answer;
      break;
    }
    // Tested after the read, so at least one read is made; on timeout the frame keeps its default
    // value.
    if (g_get_monotonic_time() >= until) break;
    g_usleep(2000);
  }
  gdk_window_destroy(probe);
  return frame;
}

}  // namespace platform::ui::gtk
