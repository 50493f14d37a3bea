// Runs in every web process of the views. A page of a book's folder names
// its files in any letter case, while the folder holds them in one case
// only. The view process gives every page and frame document a name as the
// page wrote it before the engine reads it; the resources a page loads
// (pictures, style sheets, scripts, sound, fetch and XHR) never pass the
// view process, so their requests are moved here to the name on disk.
//
// Only resources are moved: the engine checks the address of every page it
// puts in the history against the addresses the view process approved, and
// ends a web process that reports a moved one.
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>

#include "ExtensionProtocol.h"
#include "platform/browser/CaseInsensitivePath.h"

namespace {

using platform::browser::CaseInsensitiveTree;
using platform::browser::IsUnderRoot;
using platform::browser::webkit::kCaseInsensitiveRootsMessage;

// Root folder -> its name table.
std::map<std::string, CaseInsensitiveTree>& Roots() {
  static std::map<std::string, CaseInsensitiveTree> roots;
  return roots;
}

void TakeRoots(GVariant* roots) {
  if (!roots || !g_variant_is_of_type(roots, G_VARIANT_TYPE_STRING_ARRAY)) return;
  std::map<std::string, CaseInsensitiveTree> taken;
  gsize count = 0;
  const gchar** texts = g_variant_get_strv(roots, &count);
  for (gsize i = 0; i < count; ++i) {
    auto known = Roots().find(texts[i]);
    taken.emplace(texts[i],
                  known != Roots().end() ? std::move(known->second) : CaseInsensitiveTree(texts[i]));
  }
  g_free(texts);
  Roots() = std::move(taken);
}

// The local path of a file: URL, and the query and fragment after it.
bool SplitFileUrl(const std::string& url, std::string* path, std::string* rest) {
  const size_t end = url.find_first_of("?#");
  gchar* local = g_filename_from_uri(url.substr(0, end).c_str(), nullptr, nullptr);
  if (!local) return false;
  *path = local;
  g_free(local);
  *rest = end == std::string::npos ? std::string() : url.substr(end);
  return true;
}

CaseInsensitiveTree* TreeHolding(const std::string& path) {
  for (auto& [root, tree] : Roots())
    if (IsUnderRoot(root, path)) return &tree;
  return nullptr;
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  const char* pageUri = webkit_web_page_get_uri(page);
  // The page's own document is named by the view process already.
  if (!uri || !pageUri || g_strcmp0(uri, pageUri) == 0) return FALSE;
  std::string pagePath;
  std::string path;
  std::string rest;
  if (!SplitFileUrl(pageUri, &pagePath, &rest) || !SplitFileUrl(uri, &path, &rest)) return FALSE;
  CaseInsensitiveTree* book = TreeHolding(pagePath);
  if (!book) return FALSE;
  // A book's page reads nothing outside its folder: its pages may read
  // each other, which the engine allows only by opening every local file
  // to them.
  if (!IsUnderRoot(book->Root(), path)) return TRUE;
  if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return FALSE;
  const auto found = book->Resolve(path);
  if (!found) return FALSE;
  gchar* moved = g_filename_to_uri(found->c_str(), nullptr, nullptr);
  if (moved) webkit_uri_request_set_uri(request, (moved + rest).c_str());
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
}
