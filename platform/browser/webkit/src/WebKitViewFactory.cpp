#include "platform/browser/webkit/WebKitViewFactory.h"

#include "WebContext.h"
#include "WebViewPane.h"
#include "platform/browser/webkit/WebKitView.h"

namespace platform::browser::webkit {

namespace {

// A view shown in a pane; it takes its widget out of the pane before the
// widget goes.
class HostedWebKitView : public WebKitView {
 public:
  HostedWebKitView(HttpRequestRouter* router, WebViewPane& pane) : WebKitView(router), m_pane(pane.Alive()) {
    pane.SetView(Widget());
  }
  ~HostedWebKitView() override {
    auto pane = m_pane.lock();
    if (pane && (*pane)->View() == Widget()) (*pane)->SetView(nullptr);
  }

 private:
  std::weak_ptr<WebViewPane*> m_pane;
};

}  // namespace

void StartWebKitEngine() { StartWebProcess(); }

WebViewFactory MakeWebKitViewFactory(HttpRequestRouter& router) {
  return [&router](platform::ui::TWinControl& host) -> std::unique_ptr<WebView> {
    return std::make_unique<HostedWebKitView>(&router, WebViewPane::In(host));
  };
}

}  // namespace platform::browser::webkit
