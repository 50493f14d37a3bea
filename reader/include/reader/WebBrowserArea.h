#pragma once

#include "display/EmbeddedWB.h"
#include "platform/browser/WebViewFactory.h"
#include "platform/ui/Panel.h"

namespace Unit1 {

// The page area of the reader window: a plain container that the web view
// of the browser control fills, so it follows the area's bounds.
class TWebBrowserArea : public platform::ui::TPanel {
 public:
  TWebBrowserArea() { SetBevelOuter(platform::ui::TBevelCut::bvNone); }

  // Null once the browser has been destroyed.
  display::TEmbeddedWB* Browser() const { return m_browser; }
  void SetBrowser(display::TEmbeddedWB* browser) { m_browser = browser; }

 private:
  display::TEmbeddedWB* m_browser = nullptr;
};

// Makes the web view under the reader's browser control for its host; the
// program's main picks the back end (WebKit, or the headless view in tests).
using WebViewFactory = platform::browser::WebViewFactory;

}  // namespace Unit1
