/*
 * Paints a control's picture into a GTK drawing area and turns a release of mouse button 1 into
 * the control's click. A picture change converts the bitmap to a pixbuf, keeps it and queues a
 * redraw; the draw signal then paints from that kept pixbuf, so repaints convert nothing.
 */
#include "Peers.h"

#include "platform/ui/Image.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class ImagePeer : public GtkWidgetPeer {
 public:
  explicit ImagePeer(TControl& control) : GtkWidgetPeer(control, gtk_drawing_area_new()) {
    // A drawing area gets no button events unless its event mask asks for them.
    gtk_widget_add_events(Widget(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect_swapped(Widget(), "draw", G_CALLBACK(+[](ImagePeer* self, cairo_t* cr) -> gboolean {
                               self->Draw(cr);
                               return FALSE;
                             }),
                             this);
    g_signal_connect_swapped(Widget(), "button-release-event",
                             G_CALLBACK(+[](ImagePeer* self, GdkEventButton* event) -> gboolean {
                               if (event->button == 1) self->Control().Click();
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
    // An empty bitmap converts to a null pixbuf, and then nothing is painted.
    if (!m_pixbuf.Get()) return;
    const auto& image = static_cast<TImage&>(Control());
    cairo_save(cr);
    if (image.Stretch()) {
      // Each axis scales on its own, so proportions are not kept: a picture 100 wide and 50 high
      // in a 200 by 200 widget gets factors 2 and 4.
      cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(Widget())) / image.Picture().Width(),
                  static_cast<double>(gtk_widget_get_allocated_height(Widget())) / image.Picture().Height());
    }
    gdk_cairo_set_source_pixbuf(cr, m_pixbuf.Get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }

  GObjectPtr<GdkPixbuf> m_pixbuf;
};

}  // namespace

void RegisterImagePeer(Backend& backend) { backend.RegisterPeerFactory("Image", MakePeer<ImagePeer>); }

}  // namespace platform::ui::gtk
