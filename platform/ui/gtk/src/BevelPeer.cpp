/*
 * Shows a bevel control as etched lines on a GTK drawing area. Nothing is stored between paints:
 * each "draw" signal works the lines out again from the control's current shape and the widget's
 * allocated size.
 */
#include "Peers.h"

#include "platform/ui/Bevel.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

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
    // Coordinates sit on half pixels because a stroke one wide centred on y = 0.5 fills exactly
    // the row from 0 to 1; centred on 0 it would blur across two rows.
    line(0, 0.5, w, 0.5, 0.63);
    line(0, 1.5, w, 1.5, 1.0);
    if (static_cast<TBevel&>(Control()).Shape() == TBevelShape::bsBox) {
      line(0.5, 0, 0.5, h, 0.63);
      line(w - 0.5, 0, w - 0.5, h, 1.0);
      line(0, h - 0.5, w, h - 0.5, 1.0);
    }
  }
};

}  // namespace

void RegisterBevelPeer(Backend& backend) { backend.RegisterPeerFactory("Bevel", MakePeer<BevelPeer>); }

}  // namespace platform::ui::gtk
