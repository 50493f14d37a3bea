// Runs in every web process of the views. A page of a book's folder may
// read the folder's other files (the engine allows that only by opening
// every local file to local pages), names them in any letter case, and must
// read nothing outside the folder. The view process gives every page and
// frame document a name as the page wrote it before the engine reads it;
// the resources a page loads (pictures, style sheets, scripts, workers,
// sound, fetch and XHR) never pass the view process, so each of their
// requests is judged here, on the path the engine's file loader would open,
// and moved to the name on disk.
//
// Only resources are moved: the engine checks the address of every page it
// puts in the history against the addresses the view process approved, and
// ends a web process that reports a moved one.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "ExtensionProtocol.h"
#include "platform/browser/FileUrlBarrier.h"

namespace {

using platform::browser::FileRequestDecision;
using platform::browser::FileUrlBarrier;
using platform::browser::webkit::kBarrierReadyMessage;
using platform::browser::webkit::kCaseInsensitiveRootsMessage;

FileUrlBarrier& Barrier() {
  static FileUrlBarrier barrier;
  return barrier;
}

void TakeRoots(GVariant* roots) {
  if (!roots || !g_variant_is_of_type(roots, G_VARIANT_TYPE_STRING_ARRAY)) return;
  std::vector<std::string> taken;
  gsize count = 0;
  const gchar** texts = g_variant_get_strv(roots, &count);
  for (gsize i = 0; i < count; ++i) taken.emplace_back(texts[i]);
  g_free(texts);
  Barrier().SetRoots(taken);
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  const char* pageUri = webkit_web_page_get_uri(page);
  if (!uri) return TRUE;
  if (!pageUri) return FALSE;
  const FileRequestDecision decision = Barrier().Decide(pageUri, uri);
  if (decision.verdict == FileRequestDecision::Verdict::kRefuse) return TRUE;
  if (decision.movedTo.empty()) return FALSE;
  gchar* moved = g_filename_to_uri(decision.movedTo.c_str(), nullptr, nullptr);
  // A name the URL form cannot hold is not opened under another one.
  if (!moved) return TRUE;
  webkit_uri_request_set_uri(request, (moved + decision.rest).c_str());
  g_free(moved);
  return FALSE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

gboolean OnUserMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kCaseInsensitiveRootsMessage) != 0) return FALSE;
  TakeRoots(webkit_user_message_get_parameters(message));
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  TakeRoots(const_cast<GVariant*>(data));
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
  webkit_web_extension_send_message_to_context(extension, webkit_user_message_new(kBarrierReadyMessage, nullptr),
                                               nullptr, nullptr, nullptr);
}
