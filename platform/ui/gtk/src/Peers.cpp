/*
 * Gives the toolkit-neutral controls their GTK 3 widgets: a peer class wraps the widget for one
 * kind of control, and the function at the end registers the classes with the backend by name.
 * Data runs both ways. A change in the model arrives as a TChange value in Update, which copies
 * the matching property into GTK, while Css supplies the font and colours for the widget that
 * StyledWidget names. User input comes back through GTK signals, whose handlers call the control's
 * own methods, such as Click, TextEdited or BackendMoved. Because GTK emits the same signals for
 * changes made by code, peers that write a value GTK also reports keep a flag or compare with the
 * model first, so that an update is not mistaken for the user's action.
 */
#include "Peers.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/Application.h"
#include "platform/ui/Bevel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Splitter.h"
#include "WindowManager.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

// Compact widgets: the model's sizes are the sizes, so the theme's padding
// and minimum sizes must not push them out.
constexpr const char* kCompact = " padding: 0; min-height: 0; min-width: 0; margin: 0;";

// Returns a new pixbuf that the caller must unref, or null for an empty bitmap. g_bytes_new copies
// the pixels, so the pixbuf stays valid when the bitmap changes later. Pixels are four bytes,
// RGBA, and rows have no padding: a bitmap 16 wide has a row stride of 64.
GdkPixbuf* PixbufFromBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  GBytes* bytes = g_bytes_new(bitmap.Pixels().data(), bitmap.Pixels().size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, bitmap.Width(), bitmap.Height(),
                                                bitmap.Width() * 4);
  // The pixbuf holds its own reference to the bytes, so only ours is dropped here.
  g_bytes_unref(bytes);
  return pixbuf;
}

// Fills a windowed control with its model colour before its children draw.
gboolean DrawBackground(GtkWidget* widget, cairo_t* cr, gpointer) {
  gtk_render_background(gtk_widget_get_style_context(widget), cr, 0, 0, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
  // FALSE lets the emission go on to the widget's own draw handler, which draws the children on
  // top of this background.
  return FALSE;
}

// A panel is a single GtkLayout, which places children at fixed coordinates and does no arranging
// of its own. It serves both as the control's widget and as the container for child controls.
class PanelPeer : public GtkWidgetPeer {
 public:
  explicit PanelPeer(TControl& control) : GtkWidgetPeer(control, gtk_layout_new(nullptr, nullptr)) {
    g_signal_connect(Widget(), "draw", G_CALLBACK(DrawBackground), nullptr);
  }
  GtkWidget* Container() const override { return Widget(); }

 protected:
  std::string Css() const override { return FontCss() + BackgroundCss(); }
};

// A form is two widgets: the top-level window carries title, state, position and manager hints,
// and the layout inside it carries the style and the child controls. Geometry flows both ways.
// Resize sends the model's bounds to the window, and Configured takes the server's answer back
// into the model. The window's size in GTK is the client area, while the model counts the
// manager's frame as well, so code that crosses between them must convert.
class FormPeer : public GtkWidgetPeer {
 public:
  explicit FormPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_window_new(GTK_WINDOW_TOPLEVEL)), m_layout(gtk_layout_new(nullptr, nullptr)) {
    gtk_container_add(GTK_CONTAINER(Widget()), m_layout);
    gtk_widget_show(m_layout);
    Track(m_layout);
    g_signal_connect(m_layout, "draw", G_CALLBACK(DrawBackground), nullptr);
    // Returning TRUE keeps GTK from destroying the window on a close request. The form's Close
    // decides what happens, and the peer's widget stays valid meanwhile.
    g_signal_connect_swapped(Widget(), "delete-event", G_CALLBACK(+[](FormPeer* self) -> gboolean {
                               self->Form().Close();
                               return TRUE;
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "configure-event",
                             G_CALLBACK(+[](FormPeer* self, GdkEventConfigure* event) -> gboolean {
                               self->Configured(event->x, event->y, event->width, event->height);
                               // FALSE leaves the event to GTK's own handling, which lays out the
                               // content for the new size.
                               return FALSE;
                             }),
                             this);
    // The manager reads the window's functions when it frames the window,
    // so they are set as soon as the window exists, before it is mapped.
    g_signal_connect_swapped(Widget(), "realize", G_CALLBACK(+[](FormPeer* self) { self->ApplyFunctions(); }),
                             this);
    // Property changes are delivered only to windows that ask for them; without this mask the
    // handler below would not hear of the frame extents.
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
                            // Zero stands for a key that is neither Enter nor Esc, and the handler
                            // then returns FALSE so the key travels on. The handler is connected
                            // after the default one, and a default handler that returns TRUE ends
                            // the emission, which is why keys used by the focused control do not
                            // get here.
                            char key = 0;
                            if (event->keyval == GDK_KEY_Escape) key = 27;
                            if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) key = 13;
                            return key != 0 && self->Form().DialogKey(key);
                          }),
                          this, nullptr, G_CONNECT_AFTER);
  }
  GtkWidget* Container() const override { return m_layout; }
  // The cast is unchecked. It holds because this class is registered only under the "Form" name.
  TForm& Form() const { return static_cast<TForm&>(Control()); }

  // Brings a new window in line with the model: size and style sheet first, then title, border and
  // state, and visibility last, so the window is set up before the form's visibility is handled.
  void Attach() override {
    Resize();
    ApplyCss();
    for (TChange what : {TChange::Caption, TChange::Style, TChange::WindowState}) Update(what);
    Changed(TChange::Visible);
  }

 protected:
  // The style goes to the layout, not to the window, because the layout fills the client area and
  // draws the background.
  GtkWidget* StyledWidget() const override { return m_layout; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    GtkWindow* window = GTK_WINDOW(Widget());
    switch (what) {
      case TChange::Bounds:
        // A change that came from the backend is already true of the window, and sending it back
        // could start an endless exchange of resizes. A maximized window has its size from the
        // manager, so the model's bounds are not forced on it.
        if (!Form().UpdatingFromBackend() && Form().WindowState() != TWindowState::wsMaximized) Resize();
        // Visibility depends on the size too: a visible form that grows from 0 by 0 to 200 by 100
        // is mapped here, and one that shrinks to no size is unmapped.
        gtk_widget_set_visible(Widget(), WidgetVisible());
        break;
      case TChange::Caption: gtk_window_set_title(window, Form().Caption().c_str()); break;
      case TChange::Style: {
        const TBorderStyle border = Form().BorderStyle();
        gtk_window_set_decorated(window, border != TBorderStyle::bsNone);
        // This must come before Resize below, which reads the resizable flag to choose how it asks
        // for the size.
        gtk_window_set_resizable(window, border == TBorderStyle::bsSizeable);
        if (!Form().UpdatingFromBackend()) Resize();
        gtk_window_set_keep_above(window, Form().FormStyle() == TFormStyle::fsStayOnTop);
        gtk_window_set_type_hint(window, border == TBorderStyle::bsDialog ? GDK_WINDOW_TYPE_HINT_DIALOG
                                                                         : GDK_WINDOW_TYPE_HINT_NORMAL);
        gtk_window_set_deletable(window, Form().BorderIcons().SystemMenu);
        gtk_window_set_modal(window, Form().Modal());
        // Only a modal form is tied to the main form's window, which keeps it above that window.
        // The main form itself, or a program with no main form yet, gets no parent, and passing
        // null also clears a parent set while the form was modal.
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
        // A form being shown may land on top of the stay-on-top ones, so they are lifted again;
        // hiding a form needs nothing.
        if (Form().Visible()) RaiseStayOnTopForms();
        break;
      default: break;
    }
  }

 private:
  // Sends the model's bounds to GTK. The size is the client area's, because GTK counts no manager
  // frame in it, while the position is the form's outer corner, because gtk_window_move places the
  // frame's corner under the default gravity.
  void Resize() {
    const TRect client = Form().ClientRect();
    // GTK refuses a window size of zero, so an empty client area is asked for as one pixel.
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
    // Turns the client area into the outer bounds. With a frame of 4 left, 24 top, 4 right and 4
    // bottom, a client area of 292 by 172 at (104, 124) becomes a form of 300 by 200 at (100,
    // 100).
    const TFrameExtents frame = Form().Frame();
    const int outerWidth = width + frame.Left + frame.Right;
    const int outerHeight = height + frame.Top + frame.Bottom;
    const int left = x - frame.Left;
    const int top = y - frame.Top;
    // A window of 0 by 0 is shown as 1 by 1; that is no change of size.
    const bool sameSize = (outerWidth == Form().Width() || (Form().Width() == 0 && width == 1)) &&
                          (outerHeight == Form().Height() || (Form().Height() == 0 && height == 1));
    // Stops the echo: after Resize the server reports the bounds the model already has, and
    // passing them on would be a needless change.
    if (sameSize && left == Form().Left() && top == Form().Top()) return;
    // When only the position changed, the model's own size is handed back, so that a width of 0
    // does not turn into the 1 pixel the window really has.
    Form().BackendMoved(left, top, sameSize ? Form().Width() : outerWidth, sameSize ? Form().Height() : outerHeight);
  }

  void ApplyFunctions() {
    // There is no GDK window before the widget is realized. A call from Update that comes too
    // early does nothing, and the realize handler makes it good.
    GdkWindow* gdkWindow = gtk_widget_get_window(Widget());
    if (gdkWindow) ApplyWindowFunctions(gdkWindow, Form().BorderStyle(), Form().BorderIcons());
  }

  // The manager has framed the window: when its frame is not the one the
  // client area was worked out with, the client area is worked out again
  // so that the outer size stays the form's.
  void FrameChanged() {
    GdkWindow* gdkWindow = gtk_widget_get_window(Widget());
    auto* backend = dynamic_cast<GtkBackend*>(&Application().GetBackend());
    // In a maximized or minimized state the outer size is not the form's normal one, so frame
    // changes count only in the normal state.
    if (!gdkWindow || !backend || Form().WindowState() != TWindowState::wsNormal) return;
    const auto frame = ReadFrameExtents(gdkWindow);
    // Goes on only when the extents could be read and LearnFrameExtents returns true; otherwise
    // the client area is left alone.
    if (!frame || !backend->LearnFrameExtents(Form().BorderStyle(), *frame)) return;
    // Realign has to come first, since Resize sends the client rectangle it works out. If the top
    // of the frame turns out to be 30 instead of 20 and the bottom is 4, a form 200 high goes from
    // a client height of 176 to 166.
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
      // Hidden forms are passed over, and below also those with no GDK window yet, as there is
      // nothing on the screen to raise.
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
    // A window that is not mapped has nothing on the screen to draw into, so the call is dropped
    // and not put off until later.
    if (!gdkWindow || !gtk_widget_get_mapped(Widget())) return;
    // The loop has not run since the window was shown, so its size has not
    // been handed to its children yet; a widget draws only once it has.
    GtkRequisition natural{};
    // GTK expects a widget to be measured before it is given an allocation, so this call is needed
    // even where the window's own size wins below.
    gtk_widget_get_preferred_size(Widget(), nullptr, &natural);
    // Takes the larger of natural and actual size on each axis: content that wants 80 by 400 in a
    // window of 300 by 200 is given 300 by 400.
    GtkAllocation allocation{0, 0, std::max(natural.width, gdk_window_get_width(gdkWindow)),
                             std::max(natural.height, gdk_window_get_height(gdkWindow))};
    gtk_widget_size_allocate(Widget(), &allocation);
    cairo_region_t* region = gdk_window_get_visible_region(gdkWindow);
    // Drawing goes to a buffer that reaches the window when the frame ends, so begin and end must
    // stay paired around the draw call.
    GdkDrawingContext* context = gdk_window_begin_draw_frame(gdkWindow, region);
    gtk_widget_draw(Widget(), gdk_drawing_context_get_cairo_context(context));
    gdk_window_end_draw_frame(gdkWindow, context);
    cairo_region_destroy(region);
    // Requests to the display are queued and normally sent by the loop. As the loop is not
    // running, they are pushed out here.
    gdk_display_flush(gdk_window_get_display(gdkWindow));
  }

  // Held by the window as its child; the peer keeps a plain pointer and does not free it.
  GtkWidget* m_layout;
};

// A button holding a box with a glyph and a caption, centred as a group. Two style sheets are at
// work: the peer's font style goes to the label through StyledWidget, and m_buttonCss styles the
// button's own frame.
class SpeedButtonPeer : public GtkWidgetPeer {
 public:
  explicit SpeedButtonPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_button_new()),
        m_box(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
        m_image(gtk_image_new()),
        m_label(gtk_label_new("")) {
    gtk_box_set_homogeneous(GTK_BOX(m_box), FALSE);
    gtk_widget_set_valign(m_box, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(m_box, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(m_box), m_image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_box), m_label, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(Widget()), m_box);
    gtk_widget_show(m_box);
    g_signal_connect_swapped(Widget(), "clicked", G_CALLBACK(+[](SpeedButtonPeer* self) { self->Control().Click(); }),
                             this);
    m_buttonCss.Reset(gtk_css_provider_new());
    // A provider added to one style context applies to that widget alone and not to its children,
    // so the "*" rule in the sheet does not reach the box, the glyph or the label. It is added
    // once, and Update then only reloads its text.
    gtk_style_context_add_provider(gtk_widget_get_style_context(Widget()), GTK_STYLE_PROVIDER(m_buttonCss.Get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_label; }

  void Update(TChange what) override {
    auto& button = static_cast<TSpeedButton&>(Control());
    switch (what) {
      case TChange::Caption:
        gtk_label_set_text(GTK_LABEL(m_label), button.Caption().c_str());
        // An empty label would still take part in the box's layout, so it is hidden and the glyph
        // is centred by itself. The glyph is treated the same way below when there is no picture.
        gtk_widget_set_visible(m_label, !button.Caption().empty());
        break;
      case TChange::Picture: {
        GdkPixbuf* pixbuf = PixbufFromBitmap(button.DrawnGlyph());
        gtk_image_set_from_pixbuf(GTK_IMAGE(m_image), pixbuf);
        gtk_widget_set_visible(m_image, pixbuf != nullptr);
        // The image widget has taken its own reference by now, so the one from PixbufFromBitmap is
        // given up.
        if (pixbuf) g_object_unref(pixbuf);
        break;
      }
      case TChange::Style: {
        gtk_button_set_relief(GTK_BUTTON(Widget()), button.Flat() ? GTK_RELIEF_NONE : GTK_RELIEF_NORMAL);
        // The glyph was packed first, so it stands above the caption for blGlyphTop and before it
        // on the same line for other layouts.
        gtk_orientable_set_orientation(GTK_ORIENTABLE(m_box), button.Layout() == TButtonLayout::blGlyphTop
                                                                  ? GTK_ORIENTATION_VERTICAL
                                                                  : GTK_ORIENTATION_HORIZONTAL);
        // The sheet is built afresh every time, and loading replaces the old text. This is how the
        // hover and pressed rules vanish when a button stops being flat.
        std::string css = std::string("* {") + kCompact + " border-width: 0; }";
        // A flat button lights up under the pointer without covering the
        // toolbar's own colour, so a book's caption colour stays readable.
        if (button.Flat())
          css +=
              " button:hover { background-image: none; background-color: rgba(255, 255, 255, 0.18);"
              " box-shadow: inset 0 0 0 1px rgba(255, 255, 255, 0.35); }"
              " button:active { background-image: none; background-color: rgba(0, 0, 0, 0.15); }";
        gtk_css_provider_load_from_data(m_buttonCss.Get(), css.c_str(), -1, nullptr);
        break;
      }
      default: break;
    }
  }

 private:
  GtkWidget* m_box;
  GtkWidget* m_image;
  GtkWidget* m_label;
  GObjectPtr<GtkCssProvider> m_buttonCss;
};

// Paints a picture in a bare drawing area and turns a release of the left button into a click. The
// converted picture is kept between draws, so a redraw costs no conversion.
class ImagePeer : public GtkWidgetPeer {
 public:
  explicit ImagePeer(TControl& control) : GtkWidgetPeer(control, gtk_drawing_area_new()) {
    // A drawing area receives no mouse button events unless they are asked for.
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect_swapped(Widget(), "draw", G_CALLBACK(+[](ImagePeer* self, cairo_t* cr) -> gboolean {
                               self->Draw(cr);
                               return FALSE;
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "button-release-event",
                             G_CALLBACK(+[](ImagePeer* self, GdkEventButton* event) -> gboolean {
                               if (event->button == 1) self->Control().Click();
                               // TRUE ends the event here, so a click on the image is not also
                               // handled by the container around it.
                               return TRUE;
                             }),
                             this);
  }

 protected:
  void Update(TChange what) override {
    if (what == TChange::Picture) {
      m_pixbuf.Reset(PixbufFromBitmap(static_cast<TImage&>(Control()).Picture()));
      gtk_widget_queue_draw(Widget());
    }
  }

 private:
  void Draw(cairo_t* cr) {
    // An empty picture yields no pixbuf, so nothing is drawn and the divisions by the picture's
    // size below are not reached.
    if (!m_pixbuf.Get()) return;
    const auto& image = static_cast<TImage&>(Control());
    cairo_save(cr);
    // Each axis is scaled by itself, without keeping proportions: a picture of 50 by 20 in an area
    // of 100 by 60 is scaled by 2 and by 3. The scale must be set before the source, because cairo
    // fixes a source to the transformation in force when it is set.
    if (image.Stretch()) {
      cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(Widget())) / image.Picture().Width(),
                  static_cast<double>(gtk_widget_get_allocated_height(Widget())) / image.Picture().Height());
    }
    gdk_cairo_set_source_pixbuf(cr, m_pixbuf.Get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  GObjectPtr<GdkPixbuf> m_pixbuf;
};

// Shows static text. A transparent label simply leaves the background rule out of its style, which
// lets the parent's colour show through.
class LabelPeer : public GtkWidgetPeer {
 public:
  explicit LabelPeer(TControl& control) : GtkWidgetPeer(control, gtk_label_new("")) {
    // GTK centres label text by default; zero on both axes puts it at the top left.
    gtk_label_set_xalign(GTK_LABEL(Widget()), 0);
    gtk_label_set_yalign(GTK_LABEL(Widget()), 0);
  }

 protected:
  std::string Css() const override {
    const auto& label = static_cast<const TLabel&>(Control());
    return FontCss() + kCompact + (label.Transparent() ? "" : BackgroundCss());
  }
  void Update(TChange what) override {
    if (what == TChange::Caption) gtk_label_set_text(GTK_LABEL(Widget()), Control().Caption().c_str());
  }
};

class ButtonPeer : public GtkWidgetPeer {
 public:
  explicit ButtonPeer(TControl& control) : GtkWidgetPeer(control, gtk_button_new_with_label("")) {
    g_signal_connect_swapped(Widget(), "clicked", G_CALLBACK(+[](ButtonPeer* self) { self->Control().Click(); }),
                             this);
  }

 protected:
  std::string Css() const override { return FontCss() + kCompact; }
  void Update(TChange what) override {
    auto& button = static_cast<TButton&>(Control());
    if (what == TChange::Caption) gtk_button_set_label(GTK_BUTTON(Widget()), button.Caption().c_str());
    // The window's own Enter goes to its default widget, so the default
    // button is that widget.
    if (what == TChange::Style) {
      // A widget must be able to be the default before it can grab that role, so the order of
      // these two calls matters.
      gtk_widget_set_can_default(Widget(), button.Default());
      if (button.Default()) gtk_widget_grab_default(Widget());
    }
  }
};

// The 8-bit character a key stands for, or -1 for keys that type nothing.
int KeyCharacter(const GdkEventKey* event) {
  // These keys are matched before the modifier test below, so Ctrl+Enter still counts as 13.
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return 13;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Escape: return 27;
    default: break;
  }
  // Combinations with Ctrl or Alt are commands and not typing, so they bypass the control's key
  // handler.
  if (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return -1;
  const guint32 code = gdk_keyval_to_unicode(event->keyval);
  // The model's keys are single bytes. The letter é, U+00E9, gives 233, while the euro sign,
  // U+20AC, is too large and gives -1, so the entry takes it without asking the control. A code of
  // 0 means the key has no character, as with the arrows.
  if (code == 0 || code > 0xFF) return -1;
  return static_cast<int>(code);
}

// Keeps an entry and the model's text in step. A typed key is first offered to the control's
// KeyPress, which may pass, replace or swallow it; what then changes in the entry is reported
// through TextEdited.
class EditPeer : public GtkWidgetPeer {
 public:
  explicit EditPeer(TControl& control) : GtkWidgetPeer(control, gtk_entry_new()) {
    g_signal_connect_swapped(Widget(), "key-press-event",
                             G_CALLBACK(+[](EditPeer* self, GdkEventKey* event) -> gboolean {
                               return self->KeyPressed(event);
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "changed", G_CALLBACK(+[](EditPeer* self) {
                               if (!self->m_updating) {
                                 static_cast<TEdit&>(self->Control()).TextEdited(gtk_entry_get_text(
                                     GTK_ENTRY(self->Widget())));
                               }
                             }),
                             this);
  }

 protected:
  std::string Css() const override { return FontCss() + BackgroundCss() + kCompact + " padding: 0 2px;"; }
  void Update(TChange what) override {
    if (what != TChange::Text) return;
    // Setting the text emits "changed" before the call returns, so the flag need only be up around
    // it. Without it the model's own text would come back as if the user had typed it.
    m_updating = true;
    gtk_entry_set_text(GTK_ENTRY(Widget()), static_cast<TEdit&>(Control()).Text().c_str());
    m_updating = false;
  }

 private:
  gboolean KeyPressed(GdkEventKey* event) {
    const int typed = KeyCharacter(event);
    // FALSE hands the key to the entry's own handler, which runs after this one and does the
    // typing.
    if (typed < 0) return FALSE;
    const char left = static_cast<TEdit&>(Control()).KeyPress(static_cast<char>(typed));
    // Both sides are compared as char: where char is signed, 233 becomes -23, and comparing with
    // the int would never match for such letters.
    if (left == static_cast<char>(typed)) return FALSE;
    // If the handler turns 'a' (97) into 'A' (65), the new letter is inserted here and the
    // original key is stopped by the TRUE below. An answer of 0, or of another control code below
    // 32, inserts nothing, so the key is swallowed.
    if (left != 0 && static_cast<unsigned char>(left) >= 32) {
      // The handler changed the key: type that one instead.
      gunichar c = static_cast<unsigned char>(left);
      // g_unichar_to_utf8 writes no terminating zero. The buffer is zero-filled and longer than
      // any sequence it can write, so the text is always terminated.
      char utf8[8] = {};
      g_unichar_to_utf8(c, utf8);
      int position = gtk_editable_get_position(GTK_EDITABLE(Widget()));
      // The insertion moves position past the new text, and the cursor is then put there.
      // m_updating is down, so the "changed" signal reports this edit to the model like ordinary
      // typing.
      gtk_editable_insert_text(GTK_EDITABLE(Widget()), utf8, -1, &position);
      gtk_editable_set_position(GTK_EDITABLE(Widget()), position);
    }
    return TRUE;
  }

  bool m_updating = false;
};

// Shows the model's lines as rows of a GtkListBox inside a scrolled window. Rows are made only
// from the model, and the selection travels both ways, with m_updating telling the model's changes
// from the user's.
class ListBoxPeer : public GtkWidgetPeer {
 public:
  explicit ListBoxPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_scrolled_window_new(nullptr, nullptr)), m_list(gtk_list_box_new()) {
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(m_list), GTK_SELECTION_SINGLE);
    gtk_container_add(GTK_CONTAINER(Widget()), m_list);
    gtk_widget_show(m_list);
    Track(m_list);
    // The sheet exists before any row does, since AppendRows attaches it to the rows it makes.
    m_rowCss.Reset(gtk_css_provider_new());
    // Every press or key starts a new user action; the selection it makes,
    // if any, is reported as the selection, and an activation that follows
    // it in the same action is the same click.
    for (const char* signal : {"button-press-event", "key-press-event"}) {
      g_signal_connect_swapped(m_list, signal, G_CALLBACK(+[](ListBoxPeer* self) -> gboolean {
                                 self->m_selectedInAction = false;
                                 return FALSE;
                               }),
                               this);
    }
    g_signal_connect_swapped(m_list, "row-selected", G_CALLBACK(+[](ListBoxPeer* self, GtkListBoxRow* row) {
                               // Select and Rebuild change the selection as well, and those
                               // changes come from the model, so they are not reported to it.
                               if (self->m_updating) return;
                               self->m_selectedInAction = true;
                               static_cast<TListBox&>(self->Control())
                                   .UserSelect(row ? gtk_list_box_row_get_index(row) : -1);
                             }),
                             this);
    // A click on the line that is already selected changes no selection;
    // the list reports it as an activation.
    g_signal_connect_swapped(m_list, "row-activated", G_CALLBACK(+[](ListBoxPeer* self, GtkListBoxRow* row) {
                               if (self->m_updating || self->m_selectedInAction) return;
                               auto& list = static_cast<TListBox&>(self->Control());
                               if (gtk_list_box_row_get_index(row) == list.ItemIndex()) list.UserReselect();
                             }),
                             this);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_list; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    auto& list = static_cast<TListBox&>(Control());
    switch (what) {
      case TChange::Items: Rebuild(list); break;
      case TChange::ItemsAppended: AppendRows(list); break;
      case TChange::Font:
      // The row sheet holds both the font and the line height, so a change of either reloads the
      // whole of it.
      case TChange::Style: LoadRowCss(list); break;
      case TChange::ItemIndex: Select(list.ItemIndex()); break;
      // Asks for a width only; -1 leaves the height to the rows. When the request is wider than
      // the view, the scrolled window offers a horizontal bar.
      case TChange::ScrollWidth: gtk_widget_set_size_request(m_list, list.ScrollWidth(), -1); break;
      default: break;
    }
  }

 private:
  void Rebuild(const TListBox& list) {
    // The old value is put back at the end instead of false, because AppendRows and Select are
    // called from here and use the same flag; clearing it in them would end the protection
    // halfway.
    const bool wasUpdating = m_updating;
    m_updating = true;
    // This list is a copy, so rows can be destroyed while it is walked. Freeing it afterwards
    // releases the list cells only.
    GList* rows = gtk_container_get_children(GTK_CONTAINER(m_list));
    for (GList* row = rows; row; row = row->next) gtk_widget_destroy(GTK_WIDGET(row->data));
    g_list_free(rows);
    m_rowCount = 0;
    AppendRows(list);
    // The selection went away with the old rows, so it is set again from the model.
    Select(list.ItemIndex());
    m_updating = wasUpdating;
  }

  // Makes rows for the lines past the ones the list shows already.
  void AppendRows(const TListBox& list) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    // With 3 rows shown and 5 lines in the model, rows are made for indexes 3 and 4. Lines already
    // shown are not compared, so a change to one of them needs a Rebuild.
    for (; m_rowCount < list.Count(); ++m_rowCount) {
      GtkWidget* label = gtk_label_new(list.Items()[m_rowCount].c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      GtkWidget* row = gtk_list_box_row_new();
      gtk_container_add(GTK_CONTAINER(row), label);
      // One style sheet for every row, so that a change of font or line
      // height restyles the rows without making them again.
      for (GtkWidget* styled : {row, label}) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(styled), GTK_STYLE_PROVIDER(m_rowCss.Get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      }
      gtk_widget_show_all(row);
      gtk_container_add(GTK_CONTAINER(m_list), row);
    }
    m_updating = wasUpdating;
  }

  void LoadRowCss(const TListBox& list) {
    const std::string css = "* { min-height: " + std::to_string(list.ItemHeight()) + "px; " + FontCss() +
                            " padding: 0 2px; margin: 0; }";
    gtk_css_provider_load_from_data(m_rowCss.Get(), css.c_str(), -1, nullptr);
  }

  void Select(int index) {
    const bool wasUpdating = m_updating;
    m_updating = true;
    // A negative index means no selection, and GTK returns null for an index past the last row, so
    // both cases end in clearing the selection.
    GtkListBoxRow* row = index >= 0 ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(m_list), index) : nullptr;
    if (row) {
      gtk_list_box_select_row(GTK_LIST_BOX(m_list), row);
    } else {
      gtk_list_box_unselect_all(GTK_LIST_BOX(m_list));
    }
    m_updating = wasUpdating;
  }

  GtkWidget* m_list;
  GObjectPtr<GtkCssProvider> m_rowCss;
  // The number of rows in m_list, and so the index of the next line to add. It must go back to
  // zero whenever the rows are destroyed.
  int m_rowCount = 0;
  bool m_updating = false;
  // True once the current press or key has reported a selection; it keeps the activation that
  // follows from being reported as well.
  bool m_selectedInAction = false;
};

// Turns a drag with the left button into one MoveTo call on release. The drag runs along x for a
// splitter aligned left or right, and along y for other alignments.
class SplitterPeer : public GtkWidgetPeer {
 public:
  explicit SplitterPeer(TControl& control) : GtkWidgetPeer(control, gtk_drawing_area_new()) {
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect_swapped(Widget(), "button-press-event",
                             G_CALLBACK(+[](SplitterPeer* self, GdkEventButton* event) -> gboolean {
                               auto& splitter = static_cast<TSplitter&>(self->Control());
                               const bool horizontal =
                                   splitter.Align() == TAlign::alLeft || splitter.Align() == TAlign::alRight;
                               // Screen coordinates are used at both ends of the drag, so the
                               // distance does not depend on where the widget itself lies.
                               self->m_dragFrom = horizontal ? event->x_root : event->y_root;
                               // Pressing another button during a drag sets this to false, which
                               // calls the drag off.
                               self->m_dragging = event->button == 1;
                               return TRUE;
                             }),
                             this);
    // The control moves when the drag ends, as a splitter that draws no live
    // preview does.
    g_signal_connect_swapped(Widget(), "button-release-event",
                             G_CALLBACK(+[](SplitterPeer* self, GdkEventButton* event) -> gboolean {
                               if (!self->m_dragging) return TRUE;
                               self->m_dragging = false;
                               auto& splitter = static_cast<TSplitter&>(self->Control());
                               const bool horizontal =
                                   splitter.Align() == TAlign::alLeft || splitter.Align() == TAlign::alRight;
                               // The distance is cut to whole pixels towards zero. A press at 400
                               // and a release at 430.7 give 30, so a splitter whose Left is 150
                               // is moved to 180.
                               const int delta =
                                   static_cast<int>((horizontal ? event->x_root : event->y_root) - self->m_dragFrom);
                               splitter.MoveTo((horizontal ? splitter.Left() : splitter.Top()) + delta);
                               return TRUE;
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "draw", G_CALLBACK(+[](SplitterPeer* self, cairo_t* cr) -> gboolean {
                               self->Draw(cr);
                               return FALSE;
                             }),
                             this);
  }

 protected:
  std::string Css() const override { return FontCss() + BackgroundCss(); }

 private:
  void Draw(cairo_t* cr) {
    const int w = gtk_widget_get_allocated_width(Widget());
    const int h = gtk_widget_get_allocated_height(Widget());
    // A drawing area does not paint its style's background by itself, so it is done here, bevelled
    // or not.
    gtk_render_background(gtk_widget_get_style_context(Widget()), cr, 0, 0, w, h);
    if (!static_cast<TSplitter&>(Control()).Beveled()) return;
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // A line one unit wide is centred on its coordinate, so 0.5 fills exactly the first pixel
    // column and w - 0.5 the last. Whole numbers would smear it over two columns.
    cairo_move_to(cr, 0.5, 0);
    cairo_line_to(cr, 0.5, h);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
    cairo_move_to(cr, w - 0.5, 0);
    cairo_line_to(cr, w - 0.5, h);
    cairo_stroke(cr);
  }

  double m_dragFrom = 0;
  bool m_dragging = false;
};

// A text view inside a scrolled window: the outer widget carries the border and scroll bars, and
// the inner one the text, font and colours.
class MemoPeer : public GtkWidgetPeer {
 public:
  explicit MemoPeer(TControl& control)
      : GtkWidgetPeer(control, gtk_scrolled_window_new(nullptr, nullptr)), m_text(gtk_text_view_new()) {
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_text), GTK_WRAP_WORD);
    gtk_container_add(GTK_CONTAINER(Widget()), m_text);
    gtk_widget_show(m_text);
    Track(m_text);
  }

 protected:
  GtkWidget* StyledWidget() const override { return m_text; }
  std::string Css() const override { return FontCss() + BackgroundCss(); }

  void Update(TChange what) override {
    auto& memo = static_cast<TMemo&>(Control());
    if (what == TChange::Text) {
      const std::string text = memo.Text();
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_text)), text.c_str(), -1);
    } else if (what == TChange::Style) {
      gtk_text_view_set_editable(GTK_TEXT_VIEW(m_text), !memo.ReadOnly());
      gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(m_text), !memo.ReadOnly());
      // Tab moves the focus to the next control instead of entering a tab character.
      gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(m_text), FALSE);
      gtk_widget_set_can_focus(m_text, memo.TabStop());
      GtkJustification justification = GTK_JUSTIFY_LEFT;
      if (memo.Alignment() == TAlignment::taCenter) justification = GTK_JUSTIFY_CENTER;
      if (memo.Alignment() == TAlignment::taRightJustify) justification = GTK_JUSTIFY_RIGHT;
      gtk_text_view_set_justification(GTK_TEXT_VIEW(m_text), justification);
      // Lines wrap at the view's width, so no horizontal bar is wanted. Without VerticalScrollBar
      // the vertical bar is not forbidden; it appears only when the text is too long.
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Widget()), GTK_POLICY_NEVER,
                                     memo.VerticalScrollBar() ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Widget()),
                                          memo.Bordered() ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    }
  }

 private:
  GtkWidget* m_text;
};

// Draws a sunken line or box straight into a drawing area. The shape is read at draw time, so the
// peer keeps no state of its own.
class BevelPeer : public GtkWidgetPeer {
 public:
  explicit BevelPeer(TControl& control) : GtkWidgetPeer(control, gtk_drawing_area_new()) {
    g_signal_connect_swapped(Widget(), "draw", G_CALLBACK(+[](BevelPeer* self, cairo_t* cr) -> gboolean {
                               self->Draw(cr);
                               return FALSE;
                             }),
                             this);
  }

 private:
  // A lowered line: shadow above, highlight below.
  void Draw(cairo_t* cr) {
    const double w = gtk_widget_get_allocated_width(Widget());
    const double h = gtk_widget_get_allocated_height(Widget());
    cairo_set_line_width(cr, 1);
    auto line = [&](double x0, double y0, double x1, double y1, double grey) {
      cairo_set_source_rgb(cr, grey, grey, grey);
      cairo_move_to(cr, x0, y0);
      cairo_line_to(cr, x1, y1);
      cairo_stroke(cr);
    };
    // The halves put the two lines on pixel rows 0 and 1, with no blurring between them.
    line(0, 0.5, w, 0.5, 0.63);
    line(0, 1.5, w, 1.5, 1.0);
    // A box keeps the two top lines and adds a dark left edge and light right and bottom edges.
    // Later lines paint over earlier ones where they meet, so the order decides the corner pixels.
    // Other shapes have the top pair only.
    if (static_cast<TBevel&>(Control()).Shape() == TBevelShape::bsBox) {
      line(0.5, 0, 0.5, h, 0.63);
      line(w - 0.5, 0, w - 0.5, h, 1.0);
      line(0, h - 0.5, w, h - 0.5, 1.0);
    }
  }
};

}  // namespace

// Ties a control kind's name to the function that makes its peer. Registering creates no widget. A
// peer class relies on its name here, because it casts the control to the matching type without a
// check; a new kind of control needs its class above and a line in this list.
void RegisterStandardPeers(Backend& backend) {
  backend.RegisterPeerFactory("Form", MakePeer<FormPeer>);
  backend.RegisterPeerFactory("Panel", MakePeer<PanelPeer>);
  backend.RegisterPeerFactory("SpeedButton", MakePeer<SpeedButtonPeer>);
  backend.RegisterPeerFactory("Image", MakePeer<ImagePeer>);
  backend.RegisterPeerFactory("Label", MakePeer<LabelPeer>);
  backend.RegisterPeerFactory("Button", MakePeer<ButtonPeer>);
  backend.RegisterPeerFactory("Edit", MakePeer<EditPeer>);
  backend.RegisterPeerFactory("ListBox", MakePeer<ListBoxPeer>);
  backend.RegisterPeerFactory("Splitter", MakePeer<SplitterPeer>);
  backend.RegisterPeerFactory("Memo", MakePeer<MemoPeer>);
  backend.RegisterPeerFactory("Bevel", MakePeer<BevelPeer>);
}

}  // namespace platform::ui::gtk
