// Runs in every web process of the view. Page resources with an absolute
// http URL never pass the view's navigation policy, so the requests of the
// origins the page handler serves are moved here to the private scheme,
// whose handler in the view process asks the handler again.
#include <webkit2/webkit-web-extension.h>

#include <set>
#include <string>

#include "ExtensionProtocol.h"

namespace {

using platform::browser::webkit::HttpOrigin;
using platform::browser::webkit::kPrivateHttpScheme;
using platform::browser::webkit::kServedOriginsMessage;

std::set<std::string>& ServedOrigins() {
  static std::set<std::string> origins;
  return origins;
}

void TakeOrigins(GVariant* origins) {
  if (!origins || !g_variant_is_of_type(origins, G_VARIANT_TYPE_STRING_ARRAY)) return;
  ServedOrigins().clear();
  gsize count = 0;
  const gchar** texts = g_variant_get_strv(origins, &count);
  for (gsize i = 0; i < count; ++i) ServedOrigins().insert(texts[i]);
  g_free(texts);
}

gboolean OnSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  const std::string url = uri;
  const std::string origin = HttpOrigin(url);
  if (!origin.empty() && ServedOrigins().count(origin) > 0) {
    const std::string moved = std::string(kPrivateHttpScheme) + url.substr(4);
    webkit_uri_request_set_uri(request, moved.c_str());
  }
  return FALSE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

gboolean OnUserMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kServedOriginsMessage) != 0) return FALSE;
  TakeOrigins(webkit_user_message_get_parameters(message));
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  TakeOrigins(const_cast<GVariant*>(data));
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
}
