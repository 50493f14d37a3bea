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

}  // namespace platform::browser::webkit
