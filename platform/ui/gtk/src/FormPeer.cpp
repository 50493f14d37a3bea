#include "Peers.h"

#include <algorithm>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "WindowManager.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class FormPeer : public GtkWidgetPeer {
 public:
  explicit FormPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_window_new(GTK_WINDOW_TOPLEVEL)), m_layout(gtk_layout_new(nullptr, nullptr)) {
    gtk_container_add(GTK_CONTAINER(Widget()), m_layout);
    gtk_widget_show(m_layout);
    Track(m_layout);
    g_signal_connect(m_layout, "draw", G_CALLBACK(DrawBackground), nullptr);
    g_signal_connect_swapped(Widget(), "delete-event", G_CALLBACK(+[](FormPeer* self) -> gboolean {
                               self->Form().Close();
                               return TRUE;
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "configure-event",
                             G_CALLBACK(+[](FormPeer* self, GdkEventConfigure* event) -> gboolean {
                               self->Configured(event->x, event->y, event->width, event->height);
                               return FALSE;
                             }),
                             this);
    // The manager reads the window's functions when it frames the window,
    // so they are set as soon as the window exists, before it is mapped.
    g_signal_connect_swapped(Widget(), "realize", G_CALLBACK(+[](FormPeer* self) { self->ApplyFunctions(); }),
                             this);
    gtk_widget_add_events(Widget(), GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect_swapped(Widget(), "property-notify-event",
                             G_CALLBACK(+[](FormPeer* self, GdkEventProperty* event) -> gboolean {
                               if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
                                 self->FrameChanged();
                               return FALSE;
                             }),
                             this);
    // Keys that no control took: Enter and Esc go to the form's default
    // and cancel buttons.
    g_signal_connect_data(Widget(), "key-press-event",
                          G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, FormPeer* self) -> gboolean {
                            char key = 0;
                            if (event->keyval == GDK_KEY_Escape) key = 27;
                            if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) key = 13;
                            return key != 0 && self->Form().DialogKey(key);
                          }),
                          this, nullptr, G_CONNECT_AFTER);
  }
  GtkWidget* Container() const override { return m_layout; }
  TForm& Form() const { return static_cast<TForm&>(Control()); }

  void Attach() override {
    Resize();
    ApplyCss();
    for (TChange what : {TChange::Caption, TChange::Style, TChange::WindowState}) Update(what);
    Changed(TChange::Visible);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_layout; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    GtkWindow* window = GTK_WINDOW(Widget());
    switch (what) {
      case TChange::Bounds:
        if (!Form().UpdatingFromBackend() && Form().WindowState() != TWindowState::wsMaximized) Resize();
        gtk_widget_set_visible(Widget(), WidgetVisible());
        break;
      case TChange::Caption: gtk_window_set_title(window, Form().Caption().c_str()); break;
      case TChange::Style: {
        const TBorderStyle border = Form().BorderStyle();
        gtk_window_set_decorated(window, border != TBorderStyle::bsNone);
        gtk_window_set_resizable(window, border == TBorderStyle::bsSizeable);
        if (!Form().UpdatingFromBackend()) Resize();
        gtk_window_set_keep_above(window, Form().FormStyle() == TFormStyle::fsStayOnTop);
        gtk_window_set_type_hint(window, border == TBorderStyle::bsDialog ? GDK_WINDOW_TYPE_HINT_DIALOG
                                                                         : GDK_WINDOW_TYPE_HINT_NORMAL);
        gtk_window_set_deletable(window, Form().BorderIcons().SystemMenu);
        gtk_window_set_modal(window, Form().Modal());
        TForm* main = Application().MainForm();
        GtkWidget* mainWindow = main && main != &Form() ? ControlWidget(*main) : nullptr;
        gtk_window_set_transient_for(window, Form().Modal() && mainWindow ? GTK_WINDOW(mainWindow) : nullptr);
        ApplyFunctions();
        break;
      }
      case TChange::WindowState:
        if (Form().WindowState() == TWindowState::wsMaximized) {
          gtk_window_maximize(window);
        } else if (Form().WindowState() == TWindowState::wsMinimized) {
          gtk_window_iconify(window);
        } else {
          gtk_window_unmaximize(window);
        }
        break;
      // Presenting a window shows it; one of no size stays unmapped.
      case TChange::ZOrder:
        if (WidgetVisible()) gtk_window_present(window);
        break;
      case TChange::Repaint: PaintNow(); break;
      case TChange::Visible:
        if (Form().Visible()) RaiseStayOnTopForms();
        break;
      default: break;
    }
  }

 private:
  void Resize() {
    const TRect client = Form().ClientRect();
    const int width = std::max(1, client.Width());
    const int height = std::max(1, client.Height());
    // A window that may not be resized takes the size its content asks
    // for and ignores size requests, so the content asks for the form's.
    if (gtk_window_get_resizable(GTK_WINDOW(Widget())))
      gtk_widget_set_size_request(m_layout, -1, -1);
    else
      gtk_widget_set_size_request(m_layout, width, height);
    gtk_window_set_default_size(GTK_WINDOW(Widget()), width, height);
    gtk_window_resize(GTK_WINDOW(Widget()), width, height);
    gtk_window_move(GTK_WINDOW(Widget()), Form().Left(), Form().Top());
  }

  // The window's place and size as the server reports them are the
  // client area's; the model's are the frame's.
  void Configured(int x, int y, int width, int height) {
    // What the server reports for a window that has been hidden since is
    // older than the model's own bounds.
    if (!gtk_widget_get_visible(Widget())) return;
    const TFrameExtents frame = Form().Frame();
    const int outerWidth = width + frame.Left + frame.Right;
    const int outerHeight = height + frame.Top + frame.Bottom;
    const int left = x - frame.Left;
    const int top = y - frame.Top;
    // A window of 0 by 0 is shown as 1 by 1; that is no change of size.
    const bool sameSize = (outerWidth == Form().Width() || (Form().Width() == 0 && width == 1)) &&
                          (outerHeight == Form().Height() || (Form().Height() == 0 && height == 1));
    if (sameSize && left == Form().Left() && top == Form().Top()) return;
    Form().BackendMoved(left, top, sameSize ? Form().Width() : outerWidth, sameSize ? Form().Height() : outerHeight);
  }

  void ApplyFunctions() {
    GdkWindow* gdkWindow = gtk_widget_get_window(Widget());
    if (gdkWindow) ApplyWindowFunctions(gdkWindow, Form().BorderStyle(), Form().BorderIcons());
  }

  // The manager has framed the window: when its frame is not the one the
  // client area was worked out with, the client area is worked out again
  // so that the outer size stays the form's.
  void FrameChanged() {
    GdkWindow* gdkWindow = gtk_widget_get_window(Widget());
    auto* backend = dynamic_cast<GtkBackend*>(&Application().GetBackend());
    if (!gdkWindow || !backend || Form().WindowState() != TWindowState::wsNormal) return;
    const auto frame = ReadFrameExtents(gdkWindow);
    if (!frame || !backend->LearnFrameExtents(Form().BorderStyle(), *frame)) return;
    Form().Realign();
    Resize();
  }

  // A window of no size shows nothing, so it is not mapped at all: no
  // manager frame or stray pixel stands for it on the screen.
  bool WidgetVisible() const override {
    return Form().Visible() && Form().Width() > 0 && Form().Height() > 0;
  }

  // A window manager keeps stay-on-top windows above the others; without
  // one (a bare X server) a window shown later would cover them, so they
  // are raised again whenever a form is shown.
  static void RaiseStayOnTopForms() {
    for (const auto& form : Application().Forms()) {
      if (form->FormStyle() != TFormStyle::fsStayOnTop || !form->Visible()) continue;
      GtkWidget* widget = ControlWidget(*form);
      GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
      if (gdkWindow) gdk_window_raise(gdkWindow);
    }
  }

  // Draws the window into its own surface now, without the loop, for a
  // window that must be on screen while no messages are handled.
  void PaintNow() {
    GdkWindow* gdkWindow = gtk_widget_get_window(Widget());
    if (!gdkWindow || !gtk_widget_get_mapped(Widget())) return;
    // The loop has not run since the window was shown, so its size has not
    // been handed to its children yet; a widget draws only once it has.
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(Widget(), nullptr, &natural);
    GtkAllocation allocation{0, 0, std::max(natural.width, gdk_window_get_width(gdkWindow)),
                             std::max(natural.height, gdk_window_get_height(gdkWindow))};
    gtk_widget_size_allocate(Widget(), &allocation);
    cairo_region_t* region = gdk_window_get_visible_region(gdkWindow);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(gdkWindow, region);
    gtk_widget_draw(Widget(), gdk_drawing_context_get_cairo_context(context));
    gdk_window_end_draw_frame(gdkWindow, context);
    cairo_region_destroy(region);
    gdk_display_flush(gdk_window_get_display(gdkWindow));
  }

  GtkWidget* m_layout;
};

}  // namespace

void RegisterFormPeer(Backend& backend) { backend.RegisterPeerFactory("Form", MakePeer<FormPeer>); }

}  // namespace platform::ui::gtk
