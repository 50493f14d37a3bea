#include "WebViewPane.h"

#include "platform/ui/Application.h"

namespace platform::browser::webkit {

WebViewPane& WebViewPane::In(platform::ui::TWinControl& host) {
  for (const auto& child : host.Controls())
    if (auto* pane = dynamic_cast<WebViewPane*>(child.get())) return *pane;
  // The kind must have its peer factory before the pane is placed, since a
  // host with a widget makes the pane's widget at once.
  platform::ui::Application().GetBackend().RegisterPeerFactory(kKind, platform::ui::gtk::MakePeer<WebViewPanePeer>);
  auto* pane = host.Add<WebViewPane>();
  pane->SetAlign(platform::ui::TAlign::alClient);
  return *pane;
}

void WebViewPane::SetView(GtkWidget* view) {
  m_view = view;
  if (auto* peer = dynamic_cast<WebViewPanePeer*>(Peer())) peer->ShowView();
}

WebViewPanePeer::WebViewPanePeer(platform::ui::TControl& control)
    : GtkWidgetPeer(control, gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  ShowView();
}

WebViewPanePeer::~WebViewPanePeer() {
  // The view lives on in its owner: only the box goes with the peer.
  if (m_shown) gtk_container_remove(GTK_CONTAINER(Widget()), m_shown);
}

void WebViewPanePeer::ShowView() {
  GtkWidget* view = static_cast<WebViewPane&>(Control()).View();
  if (view == m_shown) return;
  if (m_shown && gtk_widget_get_parent(m_shown) == Widget()) gtk_container_remove(GTK_CONTAINER(Widget()), m_shown);
  m_shown = view;
  if (!view) return;
  gtk_box_pack_start(GTK_BOX(Widget()), view, TRUE, TRUE, 0);
  gtk_widget_show(view);
}

}  // namespace platform::browser::webkit
