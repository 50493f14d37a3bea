#include "PageProxy.h"

#include <libsoup/soup.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>


namespace platform::browser::webkit {

namespace {

constexpr const char* kRealm = "Quillbook";

// Headers that belong to one connection and are not passed on.
bool IsHopByHop(const char* name) {
  for (const char* hop : {"Connection", "Keep-Alive", "Proxy-Authenticate", "Proxy-Authorization", "Proxy-Connection",
                          "TE", "Trailer", "Transfer-Encoding", "Upgrade"})
    if (g_ascii_strcasecmp(name, hop) == 0) return true;
  return false;
}

// A secret of 32 hexadecimal digits from the kernel's random source.
std::string RandomSecret() {
  unsigned char bytes[16] = {};
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
    else if (errno != EINTR) break;
  }
  // Without the kernel's source, GLib's generator (seeded from it) stands in.
  for (size_t i = filled; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(g_random_int());
  static const char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += kHex[b >> 4];
    secret += kHex[b & 0x0F];
  }
  return secret;
}

bool SameSecret(const std::string& expected, const char* given) {
  if (!given || std::strlen(given) != expected.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return difference == 0;
}

// Runs task once on the thread that iterates context.
void RunOn(GMainContext* context, std::function<void()> task) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  auto* held = new std::function<void()>(std::move(task));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

// Hands the body to the message without copying it: the bytes keep the string alive.
GBytes* AdoptBytes(std::string body) {
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
                                    owned);
}

// An empty body is no body at all: libsoup refuses to append empty bytes,
// and the answer is then an empty page of length 0 (an absent entry).
void AppendBody(SoupServerMessage* message, GBytes* body) {
  if (g_bytes_get_size(body) > 0) soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
}

void AnswerPage(SoupServerMessage* message, guint status, const char* text) {
  soup_server_message_set_status(message, status, nullptr);
  const std::string page = std::string("<html><head><title>") + text + "</title></head><body><p>" + text +
                           "</p></body></html>";
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(), page.size());
}

// The state of the server thread.
struct ProxyServer {
  PageProxy* proxy = nullptr;
  GMainContext* context = nullptr;
  SoupServer* server = nullptr;
  SoupSession* session = nullptr;
  int port = 0;
};

// One request on its way: paused on the server thread while the window's
// thread or the network answers it.
struct PendingRequest {
  ProxyServer* owner;
  SoupServerMessage* message;  // a reference of ours
  std::string url;
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  bool finished = false;
  gulong finishedHandler = 0;

  PendingRequest(ProxyServer* server, SoupServerMessage* msg, std::string requestUrl)
      : owner(server), message(SOUP_SERVER_MESSAGE(g_object_ref(msg))), url(std::move(requestUrl)) {
    finishedHandler = g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer self) {
                                         static_cast<PendingRequest*>(self)->finished = true;
                                       }),
                                       this);
  }
  ~PendingRequest() {
    g_signal_handler_disconnect(message, finishedHandler);
    g_object_unref(message);
  }
  // Notes the time of a served answer once its last byte is written.
  void TimeServed(std::size_t bytes) {
    struct Timing {
      PageProxy* proxy;
      std::string url;
      std::size_t bytes;
      std::chrono::steady_clock::time_point arrived;
    };
    auto* timing = new Timing{owner->proxy, url, bytes, arrived};
    g_signal_connect_data(
        message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
          auto* t = static_cast<Timing*>(data);
          t->proxy->NoteServed(
              {t->url, t->bytes, std::chrono::duration<double>(std::chrono::steady_clock::now() - t->arrived).count()});
        }),
        timing, [](gpointer data, GClosure*) { delete static_cast<Timing*>(data); }, G_CONNECT_DEFAULT);
  }
  // Sends what has been set on the message, unless the client has gone.
  void Resume() {
    if (!finished) soup_server_message_unpause(message);
  }
};

bool IsOwnAddress(GUri* uri, int port) {
  const char* host = g_uri_get_host(uri);
  if (!host) return true;
  int asked = g_uri_get_port(uri);
  if (asked < 0) asked = 80;
  if (asked != port) return false;
  return g_ascii_strcasecmp(host, "127.0.0.1") == 0 || g_ascii_strcasecmp(host, "localhost") == 0 ||
         g_ascii_strcasecmp(host, "::1") == 0 || g_ascii_strcasecmp(host, "[::1]") == 0 ||
         g_ascii_strcasecmp(host, "0.0.0.0") == 0;
}

// The server hands the path and the query over decoded. Escaped again,
// characters beyond ASCII stay as they are: the URL reads as the page wrote
// it ("café.htm", "a%20b.htm"). An escaped "/" comes back as a plain one.
std::string RequestUrl(GUri* uri) {
  std::string url = "http://";
  url += g_uri_get_host(uri);
  if (const int port = g_uri_get_port(uri); port > 0 && port != 80) {
    url += ':';
    url += std::to_string(port);
  }
  const char* path = g_uri_get_path(uri);
  gchar* escaped = g_uri_escape_string(path && *path ? path : "/", "!$&'()*+,;=:@/~", TRUE);
  url += escaped;
  g_free(escaped);
  if (const char* query = g_uri_get_query(uri)) {
    escaped = g_uri_escape_string(query, "!$&'()*+,;=:@/?~", TRUE);
    url += "?";
    url += escaped;
    g_free(escaped);
  }
  return url;
}

void Forward(std::unique_ptr<PendingRequest> pending, const std::string& url) {
  SoupServerMessage* message = pending->message;
  SoupMessage* outgoing = soup_message_new(soup_server_message_get_method(message), url.c_str());
  if (!outgoing) {
    AnswerPage(message, SOUP_STATUS_BAD_GATEWAY, "Bad Gateway");
    pending->Resume();
    return;
  }
  // The network's answer comes back as it is: no redirect is followed here.
  soup_message_add_flags(outgoing, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* to = soup_message_get_request_headers(outgoing);
  SoupMessageHeadersIter iter;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    // The session negotiates its own encoding and decodes the answer.
    if (IsHopByHop(name) || g_ascii_strcasecmp(name, "Host") == 0 || g_ascii_strcasecmp(name, "Accept-Encoding") == 0)
      continue;
    soup_message_headers_append(to, name, value);
  }
  SoupMessageBody* requestBody = soup_server_message_get_request_body(message);
  if (requestBody && requestBody->length > 0) {
    GBytes* bytes = soup_message_body_flatten(requestBody);
    soup_message_set_request_body_from_bytes(
        outgoing, soup_message_headers_get_content_type(soup_server_message_get_request_headers(message), nullptr),
        bytes);
    g_bytes_unref(bytes);
  }
  struct Call {
    std::unique_ptr<PendingRequest> pending;
    SoupMessage* outgoing;
  };
  auto* call = new Call{std::move(pending), outgoing};
  soup_session_send_and_read_async(
      call->pending->owner->session, outgoing, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
        SoupServerMessage* message = call->pending->message;
        if (!body) {
          g_clear_error(&error);
          AnswerPage(message, SOUP_STATUS_BAD_GATEWAY, "Bad Gateway");
        } else {
          soup_server_message_set_status(message, soup_message_get_status(call->outgoing),
                                         soup_message_get_reason_phrase(call->outgoing));
          SoupMessageHeaders* to = soup_server_message_get_response_headers(message);
          SoupMessageHeadersIter iter;
          const char* name = nullptr;
          const char* value = nullptr;
          soup_message_headers_iter_init(&iter, soup_message_get_response_headers(call->outgoing));
          while (soup_message_headers_iter_next(&iter, &name, &value)) {
            if (IsHopByHop(name) || g_ascii_strcasecmp(name, "Content-Length") == 0 ||
                g_ascii_strcasecmp(name, "Content-Encoding") == 0)
              continue;
            soup_message_headers_append(to, name, value);
          }
          AppendBody(message, body);
          g_bytes_unref(body);
        }
        g_object_unref(call->outgoing);
        call->pending->Resume();
      },
      call);
}

void Answer(std::unique_ptr<PendingRequest> pending, RoutedResponse response, const std::string& url) {
  SoupServerMessage* message = pending->message;
  if (!response.served) {
    Forward(std::move(pending), url);
    return;
  }
  if (response.failed) {
    AnswerPage(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, "The page handler failed");
    pending->Resume();
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // The handler decides every request anew.
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (!response.contentType.empty()) soup_message_headers_replace(headers, "Content-Type", response.contentType.c_str());
  // The whole body is set, so the server answers byte ranges (206) itself.
  pending->TimeServed(response.body.size());
  GBytes* body = AdoptBytes(std::move(response.body));
  AppendBody(message, body);
  g_bytes_unref(body);
  pending->Resume();
}

void OnRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto* server = static_cast<ProxyServer*>(data);
  const char* method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  if (g_strcmp0(method, "CONNECT") == 0) {
    AnswerPage(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "Not allowed");
    return;
  }
  // A request for the proxy itself would come back to it for ever.
  if (!uri || g_strcmp0(g_uri_get_scheme(uri), "http") != 0 || IsOwnAddress(uri, server->port)) {
    AnswerPage(message, SOUP_STATUS_FORBIDDEN, "Forbidden");
    return;
  }
  const std::string url = RequestUrl(uri);
  soup_server_message_pause(message);
  auto* pending = new PendingRequest(server, message, url);
  // The handler runs on the window's thread, one request at a time, as the
  // page handlers expect; the answer comes back here.
  RunOn(g_main_context_default(), [server, pending, url] {
    HttpRequestRouter* router = server->proxy->CurrentRouter();
    RoutedResponse response;
    if (router) response = router->Route(url);
    auto shared = std::make_shared<RoutedResponse>(std::move(response));
    RunOn(server->context, [pending, shared, url] {
      Answer(std::unique_ptr<PendingRequest>(pending), std::move(*shared), url);
    });
  });
}

}  // namespace

PageProxy& PageProxy::Instance() {
  // Never destroyed: web processes may still talk to it while the program ends.
  static PageProxy* proxy = new PageProxy;
  return *proxy;
}

PageProxy::PageProxy() : m_user(RandomSecret()), m_password(RandomSecret()) {
  std::promise<int> started;
  std::future<int> port = started.get_future();
  std::thread([this, &started] {
    auto* state = new ProxyServer;
    state->proxy = this;
    state->context = g_main_context_new();
    g_main_context_push_thread_default(state->context);
    state->server = soup_server_new(nullptr, nullptr);
    SoupAuthDomain* domain = soup_auth_domain_basic_new("realm", kRealm, "proxy", TRUE, nullptr);
    soup_auth_domain_basic_set_auth_callback(
        domain,
        [](SoupAuthDomain*, SoupServerMessage*, const char* user, const char* password, gpointer self) -> gboolean {
          auto* proxy = static_cast<PageProxy*>(self);
          // Both are compared, each in time that does not depend on where they differ.
          const bool userMatches = SameSecret(proxy->User(), user);
          const bool passwordMatches = SameSecret(proxy->Password(), password);
          return userMatches && passwordMatches;
        },
        this, nullptr);
    soup_auth_domain_add_path(domain, "");
    soup_server_add_auth_domain(state->server, domain);
    g_object_unref(domain);
    soup_server_add_handler(state->server, nullptr, OnRequest, state, nullptr);
    state->session = soup_session_new();
    GError* error = nullptr;
    int port = 0;
    if (soup_server_listen_local(state->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(state->server);
      if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
      g_clear_error(&error);
    }
    state->port = port;
    started.set_value(port);
    GMainLoop* loop = g_main_loop_new(state->context, FALSE);
    g_main_loop_run(loop);
  }).detach();
  m_port = port.get();
}

std::string PageProxy::Uri() const { return "http://127.0.0.1:" + std::to_string(m_port); }

PageProxy::ServedRequest PageProxy::LastServed() const {
  std::lock_guard<std::mutex> lock(m_servedLock);
  return m_lastServed;
}

void PageProxy::NoteServed(ServedRequest served) {
  std::lock_guard<std::mutex> lock(m_servedLock);
  m_lastServed = std::move(served);
}

void PageProxy::AddRouter(HttpRequestRouter* router) {
  if (router) m_routers.push_back(router);
}

void PageProxy::RemoveRouter(HttpRequestRouter* router) {
  for (auto it = m_routers.rbegin(); it != m_routers.rend(); ++it) {
    if (*it == router) {
      m_routers.erase(std::next(it).base());
      return;
    }
  }
}

}  // namespace platform::browser::webkit
