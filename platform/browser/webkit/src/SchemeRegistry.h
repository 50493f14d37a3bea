#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace platform::browser::webkit {

// The private scheme a file under a view's case-insensitive root is loaded
// under, so that its name and the names it refers to are looked up by us.
inline constexpr const char* kPrivateFileScheme = "qbfile";

// Answers the private-scheme requests of one web view.
class SchemeServer {
 public:
  virtual ~SchemeServer() = default;
  virtual void Serve(WebKitURISchemeRequest* request) = 0;
};

// The web context every view of the process shares: ephemeral (nothing of
// a session is kept, so one book's pages are never shown for another's, all
// being the origin http://quillbook), http sent to the page proxy, https
// and everything else direct, and the private file scheme set up once.
WebKitWebContext* SharedWebContext();

// Routes the private-scheme requests of `webView` to `server` (null: none).
void AttachSchemeServer(WebKitWebView* webView, SchemeServer* server);

}  // namespace platform::browser::webkit
