#pragma once

#include <functional>
#include <memory>

#include "display/EmbeddedWB.h"
#include "platform/browser/WebView.h"
#include "platform/ui/Control.h"

namespace Unit1 {

// The place of the page area on the reader window. The browser control
// itself is not a window control: this control gives it its bounds, and a
// back end that has a widget for the web view finds it through Browser().
class TWebBrowserArea : public platform::ui::TControl {
 public:
  static constexpr const char* kKind = "WebBrowser";
  const char* Kind() const override { return kKind; }

  // Null once the browser has been destroyed.
  display::TEmbeddedWB* Browser() const { return m_browser; }
  void SetBrowser(display::TEmbeddedWB* browser) { m_browser = browser; }

 private:
  display::TEmbeddedWB* m_browser = nullptr;
};

// Makes the web view under the reader's browser control; the program's main
// picks the back end (WebKit, or the headless view in tests).
using WebViewFactory = std::function<std::unique_ptr<platform::browser::WebView>()>;

}  // namespace Unit1
