/*
 * Makes the callable that creates a headless view for a host control. The one-argument form only
 * supplies a poster that uses the application back end.
 */
#include "platform/browser/headless/HeadlessViewFactory.h"

#include "platform/ui/Application.h"

namespace platform::browser::headless {

WebViewFactory MakeHeadlessViewFactory(HttpRequestRouter* router, HeadlessWebView::PostTask post) {
  return [router, post = std::move(post)](platform::ui::TWinControl& host) -> std::unique_ptr<WebView> {
    // The factory can be called repeatedly, so post is copied into each view.
    auto view = std::make_unique<HeadlessWebView>(router, post);
    view->SetHost(&host);
    return view;
  };
}

WebViewFactory MakeHeadlessViewFactory(HttpRequestRouter* router) {
  return MakeHeadlessViewFactory(router, [](std::function<void()> task) {
    platform::ui::Application().GetBackend().Post(std::move(task));
  });
}

}  // namespace platform::browser::headless
