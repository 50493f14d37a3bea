#pragma once

#include <functional>
#include <memory>

#include "platform/browser/WebView.h"

namespace platform::ui {
class TWinControl;
}

namespace platform::browser {

// Makes the web view that fills a host control of a form (for the reader,
// the client-docked page area). The view follows the host's bounds and
// visibility for as long as both live; the caller keeps the view and drops
// it before the host goes. main picks the back end: WebKit for the real
// program, headless for tests.
using WebViewFactory = std::function<std::unique_ptr<WebView>(platform::ui::TWinControl& host)>;

}  // namespace platform::browser
