/*
 * Lets the user drag a divider and moves the control once, when the button is released. The press
 * records the pointer position along the drag axis, and the release turns the distance travelled
 * into a new left or top position for the control. Drawing is separate: it fills the background
 * and, for a bevelled splitter, adds a light and a dark edge line.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Splitter.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class SplitterPeer : public GtkWidgetPeer {
 public:
  explicit SplitterPeer(TControl& control) : GtkWidgetPeer(control, gtk_drawing_area_new()) {
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect_swapped(Widget(), "button-press-event",
                             G_CALLBACK(+[](SplitterPeer* self, GdkEventButton* event) -> gboolean {
                               auto& splitter = static_cast<TSplitter&>(self->Control());
                               // A splitter aligned left or right moves along x; any other
                               // alignment moves along y.
                               const bool horizontal =
                                   splitter.Align() == TAlign::alLeft || splitter.Align() == TAlign::alRight;
                               // Root coordinates are relative to the screen and not to the
                               // widget, so press and release can be compared directly.
                               self->m_dragFrom = horizontal ? event->x_root : event->y_root;
                               // Only button 1 starts a drag; after a press of another button, the
                               // release finds the flag false and moves nothing.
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
                               // The difference is cut to whole pixels toward zero, so 10.7
                               // becomes 10 and -10.7 becomes -10.
                               const int delta =
                                   static_cast<int>((horizontal ? event->x_root : event->y_root) - self->m_dragFrom);
                               // With the left edge at 200, a press at x 500 and a release at x
                               // 530, delta is 30 and the splitter is asked to move to 230.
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
    gtk_render_background(gtk_widget_get_style_context(Widget()), cr, 0, 0, w, h);
    if (!static_cast<TSplitter&>(Control()).Beveled()) return;
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Cairo centres a stroke on its path, so a line of width 1 at x 0.5 fills exactly the first
    // pixel column; at x 0 it would blur over two.
    cairo_move_to(cr, 0.5, 0);
    cairo_line_to(cr, 0.5, h);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
    // By the same rule, a width of 6 puts this line at 5.5, which fills the last column.
    cairo_move_to(cr, w - 0.5, 0);
    cairo_line_to(cr, w - 0.5, h);
    cairo_stroke(cr);
  }

  double m_dragFrom = 0;
  bool m_dragging = false;
};

}  // namespace

void RegisterSplitterPeer(Backend& backend) { backend.RegisterPeerFactory("Splitter", MakePeer<SplitterPeer>); }

}  // namespace platform::ui::gtk
