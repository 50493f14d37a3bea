#include "WebContext.h"

#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include "ExtensionProtocol.h"
#include "PageProxy.h"
#include "platform/browser/webkit/WebExtensionInstall.h"
#include "platform/ui/gtk/GtkBackend.h"

namespace platform::browser::webkit {

namespace {

// Folder -> how many views have it.
std::map<std::string, int>& Roots() {
  static std::map<std::string, int> roots;
  return roots;
}

GVariant* RootsVariant() {
  std::vector<const gchar*> texts;
  for (const auto& [root, views] : Roots()) texts.push_back(root.c_str());
  return g_variant_new_strv(texts.data(), static_cast<gssize>(texts.size()));
}

// A web process starting now learns every folder known so far; the ones
// running already get each change as a message.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  webkit_web_context_set_web_extensions_initialization_user_data(context, RootsVariant());
}

// Far beyond a web process's start on a loaded machine.
constexpr std::chrono::seconds kBarrierWait{20};

bool& BarrierConfirmed() {
  static bool confirmed = false;
  return confirmed;
}

gboolean OnExtensionMessage(WebKitWebContext*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kBarrierReadyMessage) != 0) return FALSE;
  BarrierConfirmed() = true;
  return TRUE;
}

void AnnounceRoots() {
  webkit_web_context_send_message_to_all_extensions(
      SharedWebContext(), webkit_user_message_new(kCaseInsensitiveRootsMessage, RootsVariant()));
}

}  // namespace

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* created = webkit_web_context_new_ephemeral();
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(nullptr, nullptr);
    webkit_network_proxy_settings_add_proxy_for_scheme(proxy, "http", PageProxy::Instance().Uri().c_str());
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(created), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
    // Without its extension a web process keeps no book page inside its
    // folder; the views then open no folder (see LocalFileBarrierReady).
    const std::string& extensions = InstalledWebExtensionFolder();
    if (!extensions.empty()) webkit_web_context_set_web_extensions_directory(created, extensions.c_str());
    g_signal_connect(created, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), nullptr);
    g_signal_connect(created, "user-message-received", G_CALLBACK(OnExtensionMessage), nullptr);
    return created;
  }();
  return context;
}

namespace {

// The process starter waiting for its view; it is never dropped before a
// view takes it, as the program's end takes the process with it.
WebKitWebView*& WaitingStarter() {
  static WebKitWebView* starter = nullptr;
  return starter;
}

}  // namespace

void StartWebProcess() {
  if (WaitingStarter()) return;
  auto* starter = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(SharedWebContext())));
  webkit_web_view_load_uri(starter, "about:blank");
  WaitingStarter() = starter;
}

GObjectRef<WebKitWebView> TakeProcessStarter() {
  StartWebProcess();
  return GObjectRef<WebKitWebView>(std::exchange(WaitingStarter(), nullptr));
}

bool LocalFileBarrierReady() {
  SharedWebContext();
  if (InstalledWebExtensionFolder().empty()) return false;
  // A module that loads here may still not run in the web processes: the
  // first of them to start says when it does. The views' processes start
  // with the views, so the wait is for one start at most.
  const auto deadline = std::chrono::steady_clock::now() + kBarrierWait;
  while (!BarrierConfirmed()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    platform::ui::gtk::ProcessEventWithin(static_cast<unsigned>(left.count()));
  }
  return BarrierConfirmed();
}

void AddCaseInsensitiveRoot(const std::string& root) {
  if (root.empty() || Roots()[root]++ > 0) return;
  AnnounceRoots();
}

void RemoveCaseInsensitiveRoot(const std::string& root) {
  const auto found = Roots().find(root);
  if (found == Roots().end() || --found->second > 0) return;
  Roots().erase(found);
  AnnounceRoots();
}

}  // namespace platform::browser::webkit
