#include "platform/ui/gtk/GtkBackend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>

#include "PeerSupport.h"
#include "Peers.h"
#include "platform/ui/Application.h"
#include "WindowManager.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

struct Work {
  std::function<void()> Run;
};

// The function is moved out first, so its captures are freed when this returns; the emptied Work
// is freed by DeleteWork as the source is removed.
gboolean RunWork(gpointer data) {
  auto* work = static_cast<Work*>(data);
  auto run = std::move(work->Run);
  run();
  return G_SOURCE_REMOVE;
}

gboolean RunTick(gpointer data) {
  // A copy, so that a handler that stops its own timer leaves it intact.
  auto tick = static_cast<Work*>(data)->Run;
  tick();
  // Also right after a tick that stopped its own timer: GLib has destroyed that source by then and
  // does not run it again.
  return G_SOURCE_CONTINUE;
}

void DeleteWork(gpointer data) { delete static_cast<Work*>(data); }

// Packs a colour with red in the lowest byte. Red 1.0, green 0.5 and blue 0.0 become 255, 128
// (127.5 rounded up) and 0, which is 0x0080FF.
std::uint32_t ToColorRef(const GdkRGBA& rgba) {
  auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return byte(rgba.red) | (byte(rgba.green) << 8) | (byte(rgba.blue) << 16);
}

}  // namespace

// One layout for every measurement: making a Pango context per text would
// cost more than laying the text out. The font is set again only when it
// changes, so a list measuring each line as it is added pays for the text
// alone.
struct GtkBackend::TextMeasure {
  GObjectPtr<PangoContext> context{pango_font_map_create_context(pango_cairo_font_map_get_default())};
  GObjectPtr<PangoLayout> layout{pango_layout_new(context.Get())};
  bool hasFont = false;
  TFont font;

  void UseFont(const TFont& wanted) {
    if (hasFont && wanted.Name == font.Name && wanted.Height == font.Height && wanted.Bold == font.Bold) return;
    PangoFontDescription* description = FontDescription(wanted);
    pango_layout_set_font_description(layout.Get(), description);
    pango_font_description_free(description);
    font = wanted;
    hasFont = true;
  }
};

GtkBackend::GtkBackend() {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  RegisterStandardPeers(*this);
  ReadThemePalette();
}

GtkBackend::~GtkBackend() {
  // Removing a source also frees its Work, so no tick can reach this object or its handlers
  // afterwards.
  for (const auto& [id, source] : m_timers) g_source_remove(source);
}

// The probe window is never shown; it only lends a style context in which the theme's named
// colours can be looked up.
void GtkBackend::ReadThemePalette() {
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkStyleContext* context = gtk_widget_get_style_context(probe);
  // The theme's named colours, and the system colours each stands for.
  const struct {
    const char* name;
    std::initializer_list<int> numbers;
  } kNamed[] = {
      {"theme_bg_color", {4, 15, 22, 30}},
      {"theme_fg_color", {7, 8, 9, 18, 19}},
      {"theme_base_color", {5}},
      {"theme_text_color", {8}},
      {"theme_selected_bg_color", {2, 13, 26, 27, 29}},
      {"theme_selected_fg_color", {14}},
      {"insensitive_fg_color", {17}},
      {"theme_unfocused_bg_color", {3, 28}},
      {"borders", {6, 10, 16}},
      {"unfocused_borders", {11}},
  };
  for (const auto& named : kNamed) {
    GdkRGBA rgba;
    // A name the theme does not define leaves the palette's present entries as they are.
    if (!gtk_style_context_lookup_color(context, named.name, &rgba)) continue;
    // The order of the table matters where a number appears twice: 8 first takes theme_fg_color,
    // then theme_text_color if the theme has it.
    for (int number : named.numbers) m_palette.Set(number, ToColorRef(rgba));
  }
  gtk_widget_destroy(probe);
}

bool ProcessEventWithin(unsigned timeoutMs) {
  // The deadline is a source of its own, so that the blocking iteration
  // wakes for it as for any message; it is gone again before returning.
  bool due = false;
  GSource* deadline = g_timeout_source_new(timeoutMs);
  g_source_set_callback(
      deadline,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &due, nullptr);
  g_source_attach(deadline, nullptr);
  const bool handled = g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(deadline);
  g_source_unref(deadline);
  return handled && !due;
}

// True when something was dispatched. Without mayBlock it returns at once if nothing is ready.
bool GtkBackend::ProcessOne(bool mayBlock) { return g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE); }

bool GtkBackend::ProcessOneWithin(unsigned timeoutMs) { return ProcessEventWithin(timeoutMs); }

void GtkBackend::Post(std::function<void()> work) {
  // Default priority, not idle priority: posted work takes its turn with timers and is not held
  // back behind redrawing.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunWork, new Work{std::move(work)}, DeleteWork);
}

// The id handed out is the back end's own count, not GLib's source number; m_timers leads from one
// to the other.
TimerId GtkBackend::StartTimer(unsigned intervalMs, std::function<void()> onTick) {
  const TimerId id = m_nextTimer++;
  m_timers[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, intervalMs, RunTick, new Work{std::move(onTick)}, DeleteWork);
  return id;
}

void GtkBackend::StopTimer(TimerId id) {
  const auto found = m_timers.find(id);
  // An id that is unknown or already stopped is ignored, which matters because g_source_remove
  // complains about a source that is gone.
  if (found == m_timers.end()) return;
  g_source_remove(found->second);
  m_timers.erase(found);
}

// Shows a modal box and returns once it is answered. The box belongs to the main form only while
// that form is visible; otherwise it stands alone.
TMsgResult GtkBackend::RunMessageBox(const TMessageBoxRequest& request) {
  GtkWindow* parent = nullptr;
  if (HasApplication()) {
    if (TForm* main = Application().MainForm(); main && main->Visible()) {
      if (GtkWidget* window = ControlWidget(*main)) parent = GTK_WINDOW(window);
    }
  }
  GtkMessageType type = GTK_MESSAGE_INFO;
  const char* icon = "dialog-information";
  switch (request.Kind) {
    case TMsgKind::Error:
      type = GTK_MESSAGE_ERROR;
      icon = "dialog-error";
      break;
    case TMsgKind::Warning:
      type = GTK_MESSAGE_WARNING;
      icon = "dialog-warning";
      break;
    case TMsgKind::Question:
      type = GTK_MESSAGE_QUESTION;
      icon = "dialog-question";
      break;
    case TMsgKind::Information: break;
  }
  const bool yesNo = request.Buttons == TMsgButtons::YesNo;
  // The text goes through "%s", so a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type,
                                             yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", request.Text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.Caption.c_str());
  // GTK 3 no longer draws the icon of a box's kind by itself; the box
  // shows it beside the text, and its window carries it too.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(image, GTK_ALIGN_START);
  gtk_widget_show(image);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_icon_name(GTK_WINDOW(dialog), icon);
  // Message boxes stand in the middle of the screen, wherever the window
  // that owns them is.
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  if (yesNo) {
    // Any default other than No makes Yes the button that Enter presses.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                    request.Default == TMsgResult::No ? GTK_RESPONSE_NO : GTK_RESPONSE_YES);
  }
  // A box that is up when the application is told to end goes with the
  // loop it stands in, answered as by its close box; one shown after the
  // end (an error while the windows are destroyed) stays for its reader.
  guint endWatch = 0;
  if (HasApplication() && !Application().Terminated()) {
    endWatch = g_timeout_add(
        50,
        [](gpointer box) -> gboolean {
          if (!Application().Terminated()) return G_SOURCE_CONTINUE;
          gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
          // The watch stays on even after it has answered the box, so that endWatch is still a
          // live source when it is removed below.
          return G_SOURCE_CONTINUE;
        },
        dialog);
  }
  // gtk_dialog_run is a nested loop: timers and other events go on.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // The watch holds a bare pointer to the dialog, so it must go before the dialog is destroyed.
  if (endWatch != 0) g_source_remove(endWatch);
  gtk_widget_destroy(dialog);
  // A box with only an OK button answers Ok however it was closed.
  if (!yesNo) return TMsgResult::Ok;
  // Closing a yes/no box without an answer is the cautious answer.
  return response == GTK_RESPONSE_YES ? TMsgResult::Yes : TMsgResult::No;
}

// Sets the cursor on the windows of all the application's forms. A cursor without a name here
// gives null, and the window then falls back to the cursor of its parent window.
void GtkBackend::SetCursor(TCursor cursor) {
  if (!HasApplication()) return;
  GdkDisplay* display = gdk_display_get_default();
  const char* name = nullptr;
  if (cursor == TCursor::crHourGlass) name = "wait";
  if (cursor == TCursor::crHandPoint) name = "pointer";
  if (cursor == TCursor::crArrow) name = "default";
  if (cursor == TCursor::crHSplit) name = "col-resize";
  GdkCursor* gdkCursor = name ? gdk_cursor_new_from_name(display, name) : nullptr;
  for (const auto& form : Application().Forms()) {
    GtkWidget* window = ControlWidget(*form);
    // A form whose widget is not realized yet has no GdkWindow and is passed over.
    if (window && gtk_widget_get_window(window)) gdk_window_set_cursor(gtk_widget_get_window(window), gdkCursor);
  }
  // Each window keeps its own reference, so the one made here can be dropped.
  if (gdkCursor) g_object_unref(gdkCursor);
  // Sent to the display now, so that a wait cursor shows even if the caller starts long work
  // without going back to the loop.
  gdk_display_flush(display);
}

bool GtkBackend::ControlKeyDown() {
  GdkModifierType state;
  // While an event is being handled, the key state stored in that event counts; only outside of
  // one is the keyboard's present state asked.
  if (gtk_get_current_event_state(&state)) return (state & GDK_CONTROL_MASK) != 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  return (gdk_keymap_get_modifier_state(keymap) & GDK_CONTROL_MASK) != 0;
}

TRect GtkBackend::ScreenRect() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor; the first one stands in, and a fixed size if there is
  // none at all.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return TRect{0, 0, 1024, 768};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // Right and bottom lie just past the last pixel: a 1280 by 1024 monitor at 1920, 0 gives 1920,
  // 0, 3200, 1024.
  return TRect{area.x, area.y, area.x + area.width, area.y + area.height};
}

TFrameExtents GtkBackend::FrameExtents(TBorderStyle style) {
  if (style == TBorderStyle::bsNone) return {};
  const auto known = m_frames.find(style);
  if (known != m_frames.end()) return known->second;
  // Asked only on the first call for a style; the answer is kept, even an empty one, until
  // LearnFrameExtents replaces it.
  const TFrameExtents frame = RequestFrameExtents(style);
  m_frames[style] = frame;
  return frame;
}

// The first report for a style counts as a difference too, since nothing was stored to compare it
// with. A repeated report answers false, so a caller can tell when sizes need working out again.
bool GtkBackend::LearnFrameExtents(TBorderStyle style, TFrameExtents frame) {
  if (style == TBorderStyle::bsNone) return false;
  const auto known = m_frames.find(style);
  if (known != m_frames.end() && known->second == frame) return false;
  m_frames[style] = frame;
  return true;
}

int GtkBackend::TextWidth(const TFont& font, const std::string& text) {
  if (!m_measure) m_measure = std::make_unique<TextMeasure>();
  m_measure->UseFont(font);
  const std::string utf8 = DisplayText(text);
  pango_layout_set_text(m_measure->layout.Get(), utf8.data(), static_cast<int>(utf8.size()));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(m_measure->layout.Get(), &width, &height);
  return width;
}

void SaveScreenshot(TForm& form, const std::string& path) {
  GtkWidget* window = ControlWidget(form);
  GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
  // The window exists only once the form's widget has been realized.
  if (!gdkWindow) throw std::runtime_error("the form has no window to take a picture of");
  GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                           gdk_window_get_height(gdkWindow)));
  if (!picture.Get()) throw std::runtime_error("cannot read the window's pixels");
  GError* error = nullptr;
  if (!gdk_pixbuf_save(picture.Get(), path.c_str(), "png", &error, nullptr)) {
    // Copied before the error is freed, because the message belongs to it.
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot save " + path + ": " + message);
  }
}

}  // namespace platform::ui::gtk
