#pragma once

#include <webkit2/webkit2.h>

namespace platform::browser::webkit {

// The private scheme a page served by the http handler is loaded under.
inline constexpr const char* kPrivateHttpScheme = "qbhttp";

// Answers the private-scheme requests of one web view.
class SchemeServer {
 public:
  virtual ~SchemeServer() = default;
  virtual void Serve(WebKitURISchemeRequest* request) = 0;
};

// The web context every view of the process shares, with the private
// schemes and their security registration set up once.
WebKitWebContext* SharedWebContext();

// Routes the private-scheme requests of `webView` to `server` (null: none).
void AttachSchemeServer(WebKitWebView* webView, SchemeServer* server);

}  // namespace platform::browser::webkit
