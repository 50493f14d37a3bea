/*
 * Shows a button control as a GTK button. A click on the widget goes to the control's Click, while
 * caption and default state go the other way, from the control to the widget, through Update.
 */
#include "Peers.h"

#include <string>

#include "platform/ui/Button.h"
#include "PeerSupport.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::ui::gtk {

namespace {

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
      // The flag has to be set first: GTK refuses to make a widget the window's default unless it
      // can be one.
      gtk_widget_set_can_default(Widget(), button.Default());
      if (button.Default()) gtk_widget_grab_default(Widget());
    }
  }
};

}  // namespace

void RegisterButtonPeer(Backend& backend) { backend.RegisterPeerFactory("Button", MakePeer<ButtonPeer>); }

}  // namespace platform::ui::gtk
