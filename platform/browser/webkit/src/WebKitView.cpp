#include "platform/browser/webkit/WebKitView.h"

#include <webkit2/webkit2.h>

#include <functional>

#include "CaseAliases.h"
#include "FindDialog.h"
#include "GObjectRef.h"
#include "PageProxy.h"
#include "WebContext.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/CaseInsensitivePath.h"
#include "platform/browser/FileUrlBarrier.h"

namespace platform::browser::webkit {

struct WebKitView::Impl {
  Impl(WebKitView& owner, HttpRequestRouter* router);
  ~Impl();

  // The local path of a file: URL when it lies under the case-insensitive root.
  std::string PathUnderRoot(const std::string& fileUrl) const;
  // Lets the engine decide every navigation as its own, after noting the
  // spelling of a book page it opens.
  void NoteNavigation(WebKitNavigationPolicyDecision* decision);
  // Runs `task` from the event loop once the current handler has returned.
  void Defer(std::function<void()> task);
  void ReportCommandState();

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void OnBackForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);

  WebKitView& m_owner;
  HttpRequestRouter* m_router;
  // A hidden blank page that starts the view's web process (see the
  // constructor); dropped once the view has a page of its own.
  GObjectRef<WebKitWebView> m_processStarter;
  GObjectRef<WebKitWebView> m_webView;
  // The folder whose names are found without regard to case.
  CaseInsensitiveTree m_files;
  bool m_canGoBack = false;
  bool m_canGoForward = false;
  std::string m_baseUserAgent;
  std::string m_dialogTitle;
  std::string m_printerName;
  std::string m_printOutputUri;
  std::unique_ptr<FindDialog> m_find;
  std::shared_ptr<Impl*> m_alive;
};

WebKitView::Impl::Impl(WebKitView& owner, HttpRequestRouter* router)
    : m_owner(owner), m_router(router), m_alive(std::make_shared<Impl*>(this)) {
  PageProxy::Instance().AddRouter(m_router);
  // The view's web process is started before its first page is asked for,
  // while the program goes on with its own start-up.
  m_processStarter = TakeProcessStarter();
  GtkWidget* widget = webkit_web_view_new_with_related_view(m_processStarter.Get());
  m_webView = GObjectRef<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(widget)));
  m_baseUserAgent = webkit_settings_get_user_agent(webkit_web_view_get_settings(m_webView.Get()));

  g_signal_connect(m_webView.Get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(m_webView.Get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(m_webView.Get(), "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(m_webView.Get(), "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(m_webView.Get(), "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(m_webView.Get(), "authenticate", G_CALLBACK(OnAuthenticate), this);
  g_signal_connect(webkit_web_view_get_back_forward_list(m_webView.Get()), "changed",
                   G_CALLBACK(OnBackForwardChanged), this);
  // A new view can go neither way; the first report says so.
  Defer([this] {
    m_owner.RaiseCommandStateChange(kCommandForward, false);
    m_owner.RaiseCommandStateChange(kCommandBack, false);
    ReportCommandState();
  });
}

WebKitView::Impl::~Impl() {
  PageProxy::Instance().RemoveRouter(m_router);
  m_find.reset();
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(m_webView.Get()), this);
  g_signal_handlers_disconnect_by_data(m_webView.Get(), this);
  RemoveCaseInsensitiveRoot(m_files.Root());
  webkit_web_view_stop_loading(m_webView.Get());
  gtk_widget_destroy(GTK_WIDGET(m_webView.Get()));
  if (m_processStarter) gtk_widget_destroy(GTK_WIDGET(m_processStarter.Get()));
}

std::string WebKitView::Impl::PathUnderRoot(const std::string& fileUrl) const {
  if (m_files.Root().empty()) return {};
  // The path the engine will open, which the web extension judges too.
  const auto path = EngineFilePath(fileUrl);
  return path && IsUnderRoot(m_files.Root(), *path) ? *path : std::string();
}

void WebKitView::Impl::NoteNavigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A page or frame of the book is opened under the name as written, so
  // that its address, its history entry and the names it refers to keep the
  // page's own spelling; the engine decides the rest as for any local file
  // (pages from the web still cannot open it).
  const std::string path = PathUnderRoot(url);
  if (!path.empty()) AliasWrittenSpelling(m_files, path);
}

void WebKitView::Impl::Defer(std::function<void()> task) {
  struct Pending {
    std::weak_ptr<Impl*> alive;
    std::function<void()> task;
  };
  auto* pending = new Pending{m_alive, std::move(task)};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        if (p->alive.lock()) p->task();
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void WebKitView::Impl::ReportCommandState() {
  const bool canGoForward = webkit_web_view_can_go_forward(m_webView.Get());
  const bool canGoBack = webkit_web_view_can_go_back(m_webView.Get());
  if (canGoForward != m_canGoForward) {
    m_canGoForward = canGoForward;
    m_owner.RaiseCommandStateChange(kCommandForward, canGoForward);
  }
  if (canGoBack != m_canGoBack) {
    m_canGoBack = canGoBack;
    m_owner.RaiseCommandStateChange(kCommandBack, canGoBack);
  }
}

gboolean WebKitView::Impl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  static_cast<Impl*>(self)->NoteNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return FALSE;
}

void WebKitView::Impl::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  if (event == WEBKIT_LOAD_COMMITTED && impl->m_processStarter) {
    // The view's own page now holds the process.
    webkit_web_view_stop_loading(impl->m_processStarter.Get());
    gtk_widget_destroy(GTK_WIDGET(impl->m_processStarter.Get()));
    impl->m_processStarter.Reset();
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  // The event names the document that finished, even when another load has
  // begun by the time it is raised.
  impl->Defer([impl, location = impl->m_owner.LocationURL()] { impl->m_owner.RaiseDocumentComplete(location); });
}

void WebKitView::Impl::OnBackForwardChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                            gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  impl->Defer([impl] { impl->ReportCommandState(); });
}

gboolean WebKitView::Impl::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*,
                                         gpointer self) {
  ContextMenuRequest request;
  gdouble x = 0;
  gdouble y = 0;
  if (event && gdk_event_get_coords(event, &x, &y)) {
    request.x = static_cast<int>(x);
    request.y = static_cast<int>(y);
  }
  return static_cast<Impl*>(self)->m_owner.RaiseContextMenu(request) == kOk;
}

gboolean WebKitView::Impl::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  KeyMessage key;
  key.key = event->keyval;
  // The Control key itself is down while its own press is reported.
  key.controlDown = (event->state & GDK_CONTROL_MASK) != 0 || event->keyval == GDK_KEY_Control_L ||
                    event->keyval == GDK_KEY_Control_R;
  return static_cast<Impl*>(self)->m_owner.RaiseKey(key) == kOk;
}

gboolean WebKitView::Impl::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  // Sites that ask for a login get the engine's own dialog.
  if (!webkit_authentication_request_is_for_proxy(request)) return FALSE;
  const PageProxy& proxy = PageProxy::Instance();
  // Our credentials go to our proxy alone, and only once: a refusal of them
  // is not answered again.
  if (g_strcmp0(webkit_authentication_request_get_host(request), "127.0.0.1") != 0 ||
      static_cast<int>(webkit_authentication_request_get_port(request)) != proxy.Port() ||
      webkit_authentication_request_is_retry(request)) {
    webkit_authentication_request_cancel(request);
    return TRUE;
  }
  WebKitCredential* credential = webkit_credential_new(proxy.User().c_str(), proxy.Password().c_str(),
                                                       WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
  webkit_authentication_request_authenticate(request, credential);
  webkit_credential_free(credential);
  return TRUE;
}

gboolean WebKitView::Impl::OnScriptDialog(WebKitWebView* webView, WebKitScriptDialog* scriptDialog, gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->m_dialogTitle.empty()) return FALSE;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(scriptDialog);
  const bool asks = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(webView));
  GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                             GTK_DIALOG_MODAL, asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_WARNING,
                                             asks ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                             webkit_script_dialog_get_message(scriptDialog));
  gtk_window_set_title(GTK_WINDOW(dialog), impl->m_dialogTitle.c_str());
  GtkWidget* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(scriptDialog));
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
    gtk_widget_show(entry);
  }
  const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(scriptDialog, accepted);
  if (entry && accepted) webkit_script_dialog_prompt_set_text(scriptDialog, gtk_entry_get_text(GTK_ENTRY(entry)));
  gtk_widget_destroy(dialog);
  return TRUE;
}

WebKitView::WebKitView(HttpRequestRouter* router) : m_impl(std::make_unique<Impl>(*this, router)) {}

WebKitView::~WebKitView() = default;

GtkWidget* WebKitView::Widget() const { return GTK_WIDGET(m_impl->m_webView.Get()); }

HResult WebKitView::Navigate(const platform::system::WideString& url) { return Navigate(Utf16ToUtf8(url)); }

HResult WebKitView::Navigate(const platform::system::AnsiString& url) {
  if (url.empty()) return kInvalidArg;
  webkit_web_view_load_uri(m_impl->m_webView.Get(), UrlFromText(url).c_str());
  return kOk;
}

HResult WebKitView::GoBack() {
  if (!webkit_web_view_can_go_back(m_impl->m_webView.Get())) return kFail;
  webkit_web_view_go_back(m_impl->m_webView.Get());
  return kOk;
}

HResult WebKitView::GoForward() {
  if (!webkit_web_view_can_go_forward(m_impl->m_webView.Get())) return kFail;
  webkit_web_view_go_forward(m_impl->m_webView.Get());
  return kOk;
}

HResult WebKitView::Refresh() {
  webkit_web_view_reload(m_impl->m_webView.Get());
  return kOk;
}

HResult WebKitView::Stop() {
  webkit_web_view_stop_loading(m_impl->m_webView.Get());
  return kOk;
}

bool WebKitView::Busy() const { return webkit_web_view_is_loading(m_impl->m_webView.Get()); }

platform::system::WideString WebKitView::LocationURL() const {
  const char* uri = webkit_web_view_get_uri(m_impl->m_webView.Get());
  if (!uri) return {};
  return Utf8ToUtf16(uri);
}

void WebKitView::FocusDocument() {
  if (webkit_web_view_get_uri(m_impl->m_webView.Get())) gtk_widget_grab_focus(Widget());
}

void WebKitView::ShowFind() { ShowFind(std::string()); }

void WebKitView::ShowFind(const std::string& initialText) {
  if (!m_impl->m_find) m_impl->m_find = std::make_unique<FindDialog>(m_impl->m_webView.Get());
  m_impl->m_find->Show(initialText);
}

void WebKitView::Print(const PrintOptions&) {
  // The engine prints no header or footer text, which is what blank options ask for.
  WebKitPrintOperation* operation = webkit_print_operation_new(m_impl->m_webView.Get());
  if (!m_impl->m_printerName.empty()) {
    GObjectRef<GtkPrintSettings> settings(gtk_print_settings_new());
    gtk_print_settings_set_printer(settings.Get(), m_impl->m_printerName.c_str());
    if (!m_impl->m_printOutputUri.empty())
      gtk_print_settings_set(settings.Get(), GTK_PRINT_SETTINGS_OUTPUT_URI, m_impl->m_printOutputUri.c_str());
    webkit_print_operation_set_print_settings(operation, settings.Get());
  }
  // The operation owns itself until it has finished, whether or not a printer took the job.
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                   nullptr);
  webkit_print_operation_print(operation);
}

void WebKitView::SetUserAgentAddition(const std::string& addition) {
  const std::string agent = addition.empty() ? m_impl->m_baseUserAgent : m_impl->m_baseUserAgent + " " + addition;
  webkit_settings_set_user_agent(webkit_web_view_get_settings(m_impl->m_webView.Get()), agent.c_str());
}

void WebKitView::SetDialogTitle(const std::string& title) { m_impl->m_dialogTitle = title; }

HResult WebKitView::SetCaseInsensitiveRoot(const std::string& folder) {
  WebKitSettings* settings = webkit_web_view_get_settings(m_impl->m_webView.Get());
  RemoveCaseInsensitiveRoot(m_impl->m_files.Root());
  m_impl->m_files = CaseInsensitiveTree();
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  if (folder.empty()) return kOk;
  // Without the web extension nothing would keep the folder's pages from
  // every other local file.
  if (!LocalFileBarrierReady()) return kFail;
  m_impl->m_files = CaseInsensitiveTree(folder);
  AddCaseInsensitiveRoot(m_impl->m_files.Root());
  // The pages of a folder may read each other and script their frames, as
  // local pages may on the desktop. The engine grants that only to every
  // local file at once; the web extension keeps the folder's pages inside it.
  webkit_settings_set_allow_file_access_from_file_urls(settings, !m_impl->m_files.Root().empty());
  return kOk;
}

void WebKitView::SetPrintTarget(const std::string& printerName, const std::string& outputUri) {
  m_impl->m_printerName = printerName;
  m_impl->m_printOutputUri = outputUri;
}

std::optional<unsigned> WebKitView::LastFindMatchCount() const {
  return m_impl->m_find ? m_impl->m_find->LastMatchCount() : std::nullopt;
}

std::string WebKitView::UserAgent() const {
  return webkit_settings_get_user_agent(webkit_web_view_get_settings(m_impl->m_webView.Get()));
}

int WebKitView::PageProxyPort() { return PageProxy::Instance().Port(); }

double WebKitView::LastServedSeconds(std::size_t* bytes) {
  const PageProxy::ServedRequest served = PageProxy::Instance().LastServed();
  if (bytes) *bytes = served.bytes;
  return served.seconds;
}

}  // namespace platform::browser::webkit
