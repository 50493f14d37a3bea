#include "SchemeRegistry.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace platform::browser::webkit {

namespace {

constexpr const char* kServerKey = "quillbook-scheme-server";

std::set<std::string>& ServedOrigins() {
  static std::set<std::string> origins;
  return origins;
}

GVariant* ServedOriginsVariant() {
  std::vector<const gchar*> texts;
  for (const auto& origin : ServedOrigins()) texts.push_back(origin.c_str());
  return g_variant_new_strv(texts.data(), static_cast<gssize>(texts.size()));
}

void OnPrivateSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* webView = webkit_uri_scheme_request_get_web_view(request);
  auto* server = webView ? static_cast<SchemeServer*>(g_object_get_data(G_OBJECT(webView), kServerKey)) : nullptr;
  if (!server) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No page server for this view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  server->Serve(request);
}

// A web process starting now learns every origin served so far; the ones
// running already get each new one as a message.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  webkit_web_context_set_web_extensions_initialization_user_data(context, ServedOriginsVariant());
}

}  // namespace

std::string WebExtensionFolder() {
  const char* override = std::getenv("QUILLBOOK_WEBEXT_DIR");
  if (override && *override) return override;
  return QUILLBOOK_WEBEXT_BUILD_DIR;
}

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = [] {
    // Ephemeral: nothing of a session is written to the user's folders.
    WebKitWebContext* created = webkit_web_context_new_ephemeral();
    webkit_web_context_set_web_extensions_directory(created, WebExtensionFolder().c_str());
    g_signal_connect(created, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(created);
    for (const char* scheme : {kPrivateHttpScheme, kPrivateFileScheme}) {
      webkit_web_context_register_uri_scheme(created, scheme, OnPrivateSchemeRequest, nullptr, nullptr);
      // Pages under a private scheme stand for http and file pages: they
      // may fetch from each other and are not treated as mixed content.
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    return created;
  }();
  return context;
}

void AttachSchemeServer(WebKitWebView* webView, SchemeServer* server) {
  g_object_set_data(G_OBJECT(webView), kServerKey, server);
}

void AnnounceServedOrigin(const std::string& origin) {
  if (origin.empty() || !ServedOrigins().insert(origin).second) return;
  webkit_web_context_send_message_to_all_extensions(
      SharedWebContext(), webkit_user_message_new(kServedOriginsMessage, ServedOriginsVariant()));
}

}  // namespace platform::browser::webkit
