#include "PageProxy.h"

#include <libsoup/soup.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <string_view>
#include <thread>

#include "ProxyGate.h"
#include "ProxyPages.h"
#include "ProxyRelay.h"

namespace platform::browser::webkit {

namespace {

constexpr const char* kRealm = "Quillbook";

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
  const std::string page = StatusPage(text);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page.data(), page.size());
}

// The state of the server thread.
struct ProxyServer {
  PageProxy* proxy = nullptr;
  GMainContext* context = nullptr;
  SoupServer* server = nullptr;
  SoupSession* session = nullptr;
  std::unique_ptr<ProxyGate> gate;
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

// The URL offered to the page handler: the server's path decoded and
// escaped again with characters beyond ASCII as they are, so that it reads
// as the page wrote it ("café.htm", "a%20b.htm"); an escaped "/" comes
// back as a plain one. The query as it came. Empty when the path does not
// decode (an escaped NUL) or climbs once decoded ("..%2F"): the handler
// has no such page.
std::string RouterUrl(GUri* uri) {
  const char* path = g_uri_get_path(uri);
  gchar* decoded = g_uri_unescape_string(path && *path ? path : "/", nullptr);
  if (!decoded) return {};
  if (std::strstr(decoded, "/../") || g_str_has_suffix(decoded, "/..")) {
    g_free(decoded);
    return {};
  }
  std::string url = "http://";
  url += g_uri_get_host(uri);
  if (const int port = g_uri_get_port(uri); port > 0 && port != 80) {
    url += ':';
    url += std::to_string(port);
  }
  gchar* escaped = g_uri_escape_string(decoded, "!$&'()*+,;=:@/~", TRUE);
  url += escaped;
  g_free(escaped);
  g_free(decoded);
  if (const char* query = g_uri_get_query(uri)) {
    url += '?';
    url += query;
  }
  return url;
}

// Where a declined request goes: the host and port the server read, with
// the path and query exactly as the request head spelled them (the
// server's own copy of the address has its escapes normalised).
GUri* ForwardAddress(GUri* uri, const std::string* target) {
  std::string pathAndQuery;
  if (target) {
    std::string_view rest = *target;
    if (rest.empty() || rest.front() != '/') {
      // The absolute form: what follows the scheme and the authority.
      const std::size_t authority = rest.find("://");
      const std::size_t start =
          authority == std::string_view::npos ? std::string_view::npos : rest.find_first_of("/?#", authority + 3);
      rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
    }
    pathAndQuery = std::string(rest.substr(0, rest.find('#')));
  } else {
    pathAndQuery = g_uri_get_path(uri);
    if (const char* query = g_uri_get_query(uri)) pathAndQuery += std::string("?") + query;
  }
  if (pathAndQuery.empty() || pathAndQuery.front() != '/') pathAndQuery.insert(0, 1, '/');
  const std::size_t mark = pathAndQuery.find('?');
  const std::string path = pathAndQuery.substr(0, mark);
  const std::string query = mark == std::string::npos ? std::string() : pathAndQuery.substr(mark + 1);
  return g_uri_build(G_URI_FLAGS_ENCODED, "http", nullptr, g_uri_get_host(uri), g_uri_get_port(uri), path.c_str(),
                     mark == std::string::npos ? nullptr : query.c_str(), nullptr);
}

using AddressRef = std::shared_ptr<GSocketAddress>;

AddressRef HoldAddress(GSocketAddress* address) {
  return AddressRef(address ? G_SOCKET_ADDRESS(g_object_ref(address)) : nullptr,
                    [](GSocketAddress* held) { if (held) g_object_unref(held); });
}

void Answer(std::unique_ptr<PendingRequest> pending, RoutedResponse response, GUri* forwardTo, AddressRef remote) {
  SoupServerMessage* message = pending->message;
  if (!response.served) {
    // A client gone while the handler was asked: its message has finished,
    // and a relay would wait for that signal for ever, holding the network
    // connection open.
    if (pending->finished) {
      g_uri_unref(forwardTo);
      return;
    }
    ProxyServer* server = pending->owner;
    RelayToNetwork(server->session, message, forwardTo,
                   [gate = server->gate.get(), remote] { gate->Abort(remote.get()); });
    g_uri_unref(forwardTo);
    return;
  }
  g_uri_unref(forwardTo);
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
  GSocketAddress* remote = soup_server_message_get_remote_address(message);
  const std::string url = RouterUrl(uri);
  GUri* forwardTo = ForwardAddress(uri, server->gate->RequestTarget(remote));
  AddressRef heldRemote = HoldAddress(remote);
  soup_server_message_pause(message);
  auto* pending = new PendingRequest(server, message, url);
  // The handler runs on the window's thread, one request at a time, as the
  // page handlers expect; the answer comes back here.
  RunOn(g_main_context_default(), [server, pending, url, forwardTo, heldRemote] {
    HttpRequestRouter* router = server->proxy->CurrentRouter();
    RoutedResponse response;
    if (router && !url.empty()) response = router->Route(url);
    auto shared = std::make_shared<RoutedResponse>(std::move(response));
    RunOn(server->context, [pending, shared, forwardTo, heldRemote] {
      Answer(std::unique_ptr<PendingRequest>(pending), std::move(*shared), forwardTo, heldRemote);
    });
  });
}

// Every connection carries one request (the door reads each head), and
// anything moving on it keeps it from being closed as idle.
void OnRequestStarted(SoupServer*, SoupServerMessage* message, gpointer data) {
  auto* server = static_cast<ProxyServer*>(data);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
  auto noteActivity = G_CALLBACK(+[](SoupServerMessage* busy, gpointer gate) {
    static_cast<ProxyGate*>(gate)->NoteActivity(soup_server_message_get_remote_address(busy));
  });
  for (const char* signal : {"got-headers", "wrote-headers", "wrote-chunk"})
    g_signal_connect(message, signal, noteActivity, server->gate.get());
  g_signal_connect(message, "got-chunk", G_CALLBACK(+[](SoupServerMessage* busy, GBytes*, gpointer gate) {
                     static_cast<ProxyGate*>(gate)->NoteActivity(soup_server_message_get_remote_address(busy));
                   }),
                   server->gate.get());
}

}  // namespace

PageProxy& PageProxy::Instance() {
  // Never destroyed: web processes may still talk to it while the program ends.
  static PageProxy* proxy = new PageProxy(ProxyLimits{});
  return *proxy;
}

PageProxy::PageProxy(ProxyLimits limits) : m_user(RandomSecret()), m_password(RandomSecret()) {
  std::promise<int> started;
  std::future<int> port = started.get_future();
  std::thread([this, &started, limits] {
    auto* state = new ProxyServer;
    state->proxy = this;
    state->context = g_main_context_new();
    g_main_context_push_thread_default(state->context);
    // The paths stay as the server read them; the handler's URL is decoded here.
    state->server = soup_server_new("raw-paths", TRUE, nullptr);
    SoupAuthDomain* domain = soup_auth_domain_basic_new("realm", kRealm, "proxy", TRUE, nullptr);
    soup_auth_domain_basic_set_auth_callback(
        domain,
        [](SoupAuthDomain*, SoupServerMessage*, const char* user, const char* password, gpointer self) -> gboolean {
          return static_cast<PageProxy*>(self)->Accepts(user, password);
        },
        this, nullptr);
    // The door has checked the credentials already; the server checks them again.
    soup_auth_domain_add_path(domain, "");
    soup_server_add_auth_domain(state->server, domain);
    g_object_unref(domain);
    soup_server_add_handler(state->server, nullptr, OnRequest, state, nullptr);
    // A network that stops answering for a minute has failed the request.
    state->session = soup_session_new_with_options("timeout", 60u, nullptr);
    state->gate = std::make_unique<ProxyGate>(
        state->server, state->context, limits,
        [this](const std::string& user, const std::string& password) { return Accepts(user.c_str(), password.c_str()); });
    g_signal_connect(state->server, "request-started", G_CALLBACK(OnRequestStarted), state);
    state->port = state->gate->Listen();
    started.set_value(state->port);
    GMainLoop* loop = g_main_loop_new(state->context, FALSE);
    g_main_loop_run(loop);
  }).detach();
  m_port = port.get();
}

bool PageProxy::Accepts(const char* user, const char* password) const {
  // Both are compared, each in time that does not depend on where they differ.
  const bool userMatches = SameSecret(m_user, user);
  const bool passwordMatches = SameSecret(m_password, password);
  return userMatches && passwordMatches;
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
