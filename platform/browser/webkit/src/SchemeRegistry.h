#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "ExtensionProtocol.h"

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

// The web context every view of the process shares, with the private
// schemes and their security registration set up once, and the web
// extension that moves page resources of served origins to the private
// scheme.
WebKitWebContext* SharedWebContext();

// Routes the private-scheme requests of `webView` to `server` (null: none).
void AttachSchemeServer(WebKitWebView* webView, SchemeServer* server);

// Records that the http handler served a page of origin
// ("http://host[:port]"); from now on the web extension sends the page
// resources of that origin to the private scheme too.
void AnnounceServedOrigin(const std::string& origin);

// The folder the web extension is loaded from: QUILLBOOK_WEBEXT_DIR when
// set, else the folder the build put it in.
std::string WebExtensionFolder();

}  // namespace platform::browser::webkit
