#pragma once

#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebViewFactory.h"

namespace platform::browser::webkit {

// Makes WebKit views for host controls of forms on the GTK back end of the
// window framework (the application object must exist). Each view fills its
// host's client area through a client-docked child control of the host,
// so it follows the host's bounds and visibility as any control does; the
// child stays in the host and takes the next view made for it. Every view
// asks router, which must outlive the views, for its http requests.
WebViewFactory MakeWebKitViewFactory(HttpRequestRouter& router);

// Starts the engine's web process for the first view ahead of it (the
// application object must exist), so that the program's own start-up and
// the engine's go on side by side.
void StartWebKitEngine();

}  // namespace platform::browser::webkit
