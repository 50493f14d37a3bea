/*
 * Builds a button from a GTK button holding a box with an image and a label, and passes its clicks
 * to the control. The glyph and the caption are updated separately, and each is hidden while it
 * has nothing to show. A style change sets the relief, the direction of the box and a private
 * style sheet that removes padding and border and gives flat buttons their hover and pressed
 * looks.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/SpeedButton.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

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
    // Only the box is shown here; the image and label become visible in Update once they have
    // content.
    gtk_widget_show(m_box);
    g_signal_connect_swapped(Widget(), "clicked", G_CALLBACK(+[](SpeedButtonPeer* self) { self->Control().Click(); }),
                             this);
    m_buttonCss.Reset(gtk_css_provider_new());
    // A provider added to one style context applies to that widget alone, so these rules reach the
    // button but not its image or label.
    gtk_style_context_add_provider(gtk_widget_get_style_context(Widget()), GTK_STYLE_PROVIDER(m_buttonCss.Get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }

 protected:
  // The label is named as the styled widget, apart from the button, whose look comes from
  // m_buttonCss.
  GtkWidget* StyledWidget() const override { return m_label; }

  void Update(TChange what) override {
    auto& button = static_cast<TSpeedButton&>(Control());
    switch (what) {
      case TChange::Caption:
        gtk_label_set_text(GTK_LABEL(m_label), button.Caption().c_str());
        // A hidden child takes no room in the box, so a button without a caption centres its glyph
        // alone.
        gtk_widget_set_visible(m_label, !button.Caption().empty());
        break;
      case TChange::Picture: {
        GdkPixbuf* pixbuf = PixbufFromBitmap(button.DrawnGlyph());
        // The image takes its own reference, so the one made by the conversion is released below;
        // a null pixbuf clears the image.
        gtk_image_set_from_pixbuf(GTK_IMAGE(m_image), pixbuf);
        gtk_widget_set_visible(m_image, pixbuf != nullptr);
        if (pixbuf) g_object_unref(pixbuf);
        break;
      }
      case TChange::Style: {
        gtk_button_set_relief(GTK_BUTTON(Widget()), button.Flat() ? GTK_RELIEF_NONE : GTK_RELIEF_NORMAL);
        // The image was packed first, so it sits above the label in a vertical box and before it
        // in a horizontal one; every layout but blGlyphTop is treated as horizontal.
        gtk_orientable_set_orientation(GTK_ORIENTABLE(m_box), button.Layout() == TButtonLayout::blGlyphTop
                                                                  ? GTK_ORIENTATION_VERTICAL
                                                                  : GTK_ORIENTATION_HORIZONTAL);
        std::string css = std::string("* {") + kCompact + " border-width: 0; }";
        // A flat button lights up under the pointer without covering the
        // toolbar's own colour, so a book's caption colour stays readable.
        if (button.Flat())
          css +=
              " button:hover { background-image: none; background-color: rgba(255, 255, 255, 0.18);"
              " box-shadow: inset 0 0 0 1px rgba(255, 255, 255, 0.35); }"
              " button:active { background-image: none; background-color: rgba(0, 0, 0, 0.15); }";
        // Loading discards the provider's earlier rules, so the sheet is built whole each time and
        // the hover rules vanish when a button stops being flat.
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

}  // namespace

void RegisterSpeedButtonPeer(Backend& backend) { backend.RegisterPeerFactory("SpeedButton", MakePeer<SpeedButtonPeer>); }

}  // namespace platform::ui::gtk
