#pragma once

#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebViewFactory.h"
#include "platform/browser/headless/HeadlessWebView.h"

namespace platform::browser::headless {

// Makes headless views for host controls. The router (may be null) must
// outlive every view made; post hands the views' tasks to the event loop.
// Each view made remembers its host (HeadlessWebView::Host), so a test can
// see which page area it fills.
WebViewFactory MakeHeadlessViewFactory(HttpRequestRouter* router, HeadlessWebView::PostTask post);

// The same over the application's back end: its Post runs the view's tasks,
// so the headless loop of the window framework drives the loads.
WebViewFactory MakeHeadlessViewFactory(HttpRequestRouter* router);

}  // namespace platform::browser::headless
