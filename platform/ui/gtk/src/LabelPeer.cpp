/*
 * Shows a control's caption in a GTK label, with the text starting at the top left and the font
 * and colour supplied as CSS.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Label.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class LabelPeer : public GtkWidgetPeer {
 public:
  explicit LabelPeer(TControl& control) : GtkWidgetPeer(control, gtk_label_new("")) {
    // GTK centres label text by default; 0 on both axes moves it to the left and top.
    gtk_label_set_xalign(GTK_LABEL(Widget()), 0);
    gtk_label_set_yalign(GTK_LABEL(Widget()), 0);
  }

 protected:
  std::string Css() const override {
    const auto& label = static_cast<const TLabel&>(Control());
    // A transparent label leaves the background rule out.
    return FontCss() + kCompact + (label.Transparent() ? "" : BackgroundCss());
  }
  void Update(TChange what) override {
    if (what == TChange::Caption) gtk_label_set_text(GTK_LABEL(Widget()), Control().Caption().c_str());
  }
};

}  // namespace

void RegisterLabelPeer(Backend& backend) { backend.RegisterPeerFactory("Label", MakePeer<LabelPeer>); }

}  // namespace platform::ui::gtk
