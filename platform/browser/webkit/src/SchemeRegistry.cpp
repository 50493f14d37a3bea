/*
 * Sets up one web context for the views to share and passes each private-scheme request to the
 * server of the view that made it. The handler is registered once for the whole context, so it
 * finds the server through a pointer kept on the view. A server must therefore be attached before
 * the view's first private-scheme load.
 */
#include "SchemeRegistry.h"

#include "PageProxy.h"

namespace platform::browser::webkit {

namespace {

constexpr const char* kServerKey = "quillbook-scheme-server";

void OnPrivateSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request);
  auto* server = webView ? static_cast<SchemeServer*>(g_object_get_data(G_OBJECT(webView), kServerKey)) : nullptr;
  // Finishing with an error ends the load, which would otherwise stay pending.
  if (!server) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page server for this view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  server->Serve(request);
}

}  // namespace

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* created = webkit_web_context_new_ephemeral();
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(nullptr, nullptr);
    // Building the context also starts the proxy, as its address is needed here.
    webkit_network_proxy_settings_add_proxy_for_scheme(proxy, "http", PageProxy::Instance().Uri().c_str());
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(created),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
    webkit_web_context_register_uri_scheme(created, kPrivateFileScheme, OnPrivateSchemeRequest, nullptr, nullptr);
    // Pages under the private scheme stand for local files: they may load
    // from each other and are not treated as mixed content.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(created);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPrivateFileScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPrivateFileScheme);
    return created;
  }();
  return context;
}

// The view keeps a bare pointer with no destroy notify, so the server must outlive the view or be
// detached first.
void AttachSchemeServer(WebKitWebView* webView, SchemeServer* server) {
  g_object_set_data(G_OBJECT(webView), kServerKey, server);
}

}  // namespace platform::browser::webkit
