/*
 * Hosts child controls in a GTK layout container, which places them at explicit coordinates, and
 * paints the background behind them.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Panel.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

class PanelPeer : public GtkWidgetPeer {
 public:
  explicit PanelPeer(TControl& control) : GtkWidgetPeer(control, gtk_layout_new(nullptr, nullptr)) {
    // This handler runs ahead of the layout's own draw handler, so the fill lies under the
    // children.
    g_signal_connect(Widget(), "draw", G_CALLBACK(DrawBackground), nullptr);
  }
  GtkWidget* Container() const override { return Widget(); }

 protected:
  std::string Css() const override { return FontCss() + BackgroundCss(); }
};

}  // namespace

void RegisterPanelPeer(Backend& backend) { backend.RegisterPeerFactory("Panel", MakePeer<PanelPeer>); }

}  // namespace platform::ui::gtk
