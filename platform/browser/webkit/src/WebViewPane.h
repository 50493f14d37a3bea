#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/gtk/GtkPeer.h"

namespace platform::browser::webkit {

// The page area inside a host control: a client-docked child, so the
// window framework's own layout gives it the host's client area and its GTK
// back end places it and hides it with the host. The view's widget sits in
// the pane's widget; the pane outlives views and takes the next one.
class WebViewPane : public platform::ui::TControl {
 public:
  static constexpr const char* kKind = "QuillbookWebView";
  const char* Kind() const override { return kKind; }

  // The pane of host, made on first use.
  static WebViewPane& In(platform::ui::TWinControl& host);

  GtkWidget* View() const { return m_view; }
  // Shows widget in the pane (null: shows nothing). The pane keeps no
  // reference: the view drops its widget from here before it goes.
  void SetView(GtkWidget* view);
  // Expires when the pane goes, so a view kept past its host can tell.
  std::weak_ptr<WebViewPane*> Alive() const { return m_alive; }

 private:
  GtkWidget* m_view = nullptr;
  std::shared_ptr<WebViewPane*> m_alive = std::make_shared<WebViewPane*>(this);
};

// The pane's GTK side: a box that its view's widget fills.
class WebViewPanePeer : public platform::ui::gtk::GtkWidgetPeer {
 public:
  explicit WebViewPanePeer(platform::ui::TControl& control);
  ~WebViewPanePeer() override;
  // Puts the pane's current view in the box, taking out any other.
  void ShowView();

 private:
  GtkWidget* m_shown = nullptr;
};

}  // namespace platform::browser::webkit
