// Xlib stays in this file: its macros (None, Bool, Button1) collide with
// the names of the tests and of the reader's controls.
#include "WindowManagerDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace uitest {

namespace {

// Returns the child's pid to the parent. A program that cannot be run is not reported here: the
// child exits with 127, and the constructor notices by an empty display number or a check window
// that never appears. A keepFd of -1 keeps only descriptors 0 to 2.
pid_t Start(const std::vector<std::string>& argv, int keepFd) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp reads the arguments up to a null pointer.
    args.push_back(nullptr);
    // The server and the manager end with the test, even one that ends
    // without its destructors (a sanitizer's halt, a crash).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The children keep only the descriptor they are told of.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keepFd) close(fd);
    }
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output the child
    // copied from the test.
    _exit(127);
  }
  return pid;
}

// Waits for the end so that no zombie stays. The check on pid matters: kill with -1 or 0 would
// signal a whole set of processes, and -1 is what the members hold before a start.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// GDK's own connection, so GTK must have opened its default display first.
Display* XDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// A property of 32-bit items (cardinals, atoms, windows) of a window.
std::vector<unsigned long> Property(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // At most 1024 items are read. A missing property, another type or another format gives an empty
  // list.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands over 32-bit items as C longs, eight bytes each on 64-bit Linux.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

}  // namespace

WindowManagerDisplay::WindowManagerDisplay() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // With -displayfd the server picks a free number itself and writes it to the pipe.
  m_server = Start(
      {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
      pipeFds[1]);
  // With this end still open, the read below would never see the end of the pipe if the server
  // died silently.
  close(pipeFds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  // "7" and a newline on the pipe make ":7".
  m_name = ":" + number;
  // Set before the manager starts, since openbox learns its display from the inherited
  // environment.
  setenv("DISPLAY", m_name.c_str(), 1);
  m_manager = Start({"openbox", "--sm-disable"}, -1);
  WaitForManager();
}

WindowManagerDisplay::~WindowManagerDisplay() {
  // The manager goes first, while its server still runs.
  Stop(m_manager);
  Stop(m_server);
}

// The manager is running once it has named its check window on the root.
void WindowManagerDisplay::WaitForManager() {
  Display* display = XOpenDisplay(m_name.c_str());
  if (!display) throw std::runtime_error("cannot open " + m_name);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool ready = false;
  while (!ready && std::chrono::steady_clock::now() < until) {
    ready = !Property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Closed ahead of the throw, so a timeout leaves no connection open.
  XCloseDisplay(display);
  if (!ready) throw std::runtime_error("openbox did not start on " + m_name);
}

XWindowId WidgetWindowId(GtkWidget* widget) {
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  return window ? gdk_x11_window_get_xid(window) : 0;
}

std::set<std::string> AllowedActions(XWindowId window) {
  std::set<std::string> names;
  for (unsigned long atom : Property(XDisplay(), window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
    char* name = XGetAtomName(XDisplay(), atom);
    names.insert(name);
    XFree(name);
  }
  return names;
}

bool HasFrameExtents(XWindowId window) {
  return Property(XDisplay(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
}

platform::ui::TRect OuterRect(XWindowId window, platform::ui::TFrameExtents* frameOut) {
  Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  XGetGeometry(XDisplay(), window, &root, &x, &y, &width, &height, &border, &depth);
  Window child = None;
  // XGetGeometry's place is relative to the parent, which is the manager's frame once the window
  // is framed. Translating the client's origin to the root replaces it with the place on the
  // screen.
  XTranslateCoordinates(XDisplay(), window, root, 0, 0, &x, &y, &child);
  const auto extents = Property(XDisplay(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  platform::ui::TFrameExtents frame;
  if (extents.size() == 4) {
    // The property's order is left, right, top, bottom, hence the indices 0, 2, 1, 3.
    frame = platform::ui::TFrameExtents{static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                                        static_cast<int>(extents[1]), static_cast<int>(extents[3])};
  }
  if (frameOut) *frameOut = frame;
  // A 498 x 275 client at 391,382 with a frame of 1 left, 20 top, 1 right and 5 bottom gives
  // 390,362 to 890,662.
  return platform::ui::TRect{x - frame.Left, y - frame.Top, x + static_cast<int>(width) + frame.Right,
                             y + static_cast<int>(height) + frame.Bottom};
}

long MotifFunctions(XWindowId window) {
  // The property's type is an atom of the same name as the property.
  const Atom hints = XInternAtom(XDisplay(), "_MOTIF_WM_HINTS", False);
  const auto items = Property(XDisplay(), window, "_MOTIF_WM_HINTS", hints);
  // flags, functions, decorations, ...; bit 0 of flags: functions given.
  if (items.size() < 2 || !(items[0] & 1)) return -1;
  return static_cast<long>(items[1]);
}

std::vector<XWindowId> ManagedWindows() {
  return Property(XDisplay(), DefaultRootWindow(XDisplay()), "_NET_CLIENT_LIST", XA_WINDOW);
}

}  // namespace uitest
