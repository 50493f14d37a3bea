#include "ProxyGate.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "ProxyPages.h"
#include "platform/system/Text.h"

namespace platform::browser::webkit {

namespace {

// A request head longer than this is refused; the kernel's receive buffer
// of a loopback connection holds it whole.
constexpr std::size_t kMaxHead = 64 * 1024;
// A refused client is read for at most this much before the connection closes anyway.
constexpr std::size_t kMaxDrained = 16 * 1024 * 1024;
// The kernel caps the queue of waiting connections at its own limit.
constexpr int kBacklog = 4096;

std::string Answer(int status, const char* reason, bool challenge) {
  const std::string page = StatusPage(reason);
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  if (challenge) answer += "Proxy-Authenticate: Basic realm=\"Quillbook\"\r\n";
  answer += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
            "\r\nConnection: close\r\n\r\n" + page;
  return answer;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The parts of a request head the door decides on.
struct RequestHead {
  std::string target;
  std::vector<std::string_view> proxyAuthorization;
};

// `text` is the head up to its last line's end, without the blank line.
// False when it is not a request head.
bool ParseHead(std::string_view text, RequestHead& head) {
  std::size_t lineEnd = text.find("\r\n");
  const std::string_view requestLine = text.substr(0, lineEnd);
  const std::size_t firstSpace = requestLine.find(' ');
  const std::size_t lastSpace = requestLine.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == 0 || lastSpace == firstSpace ||
      requestLine.find(' ', firstSpace + 1) != lastSpace)
    return false;
  head.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
  if (head.target.empty() || requestLine.substr(lastSpace + 1).rfind("HTTP/", 0) != 0) return false;
  while (lineEnd != std::string_view::npos && lineEnd + 2 < text.size()) {
    const std::size_t start = lineEnd + 2;
    lineEnd = text.find("\r\n", start);
    const std::string_view line =
        text.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
    const std::size_t colon = line.find(':');
    // A folded or nameless line is not a header the server would read the same way.
    if (colon == std::string_view::npos || colon == 0 || line.front() == ' ' || line.front() == '\t')
      return false;
    if (platform::system::SameTextAscii(line.substr(0, colon), "Proxy-Authorization"))
      head.proxyAuthorization.push_back(Trimmed(line.substr(colon + 1)));
  }
  return true;
}

// One Basic credential that the check accepts; anything else is not.
bool Authorized(const RequestHead& head, const ProxyGate::CredentialsCheck& check) {
  if (head.proxyAuthorization.size() != 1) return false;
  const std::string_view value = head.proxyAuthorization.front();
  const std::size_t space = value.find(' ');
  if (space == std::string_view::npos || !platform::system::SameTextAscii(value.substr(0, space), "Basic")) return false;
  const std::string encoded(Trimmed(value.substr(space + 1)));
  gsize length = 0;
  guchar* decoded = g_base64_decode(encoded.c_str(), &length);
  const std::string pair(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  const std::size_t colon = pair.find(':');
  if (colon == std::string::npos) return false;
  return check(pair.substr(0, colon), pair.substr(colon + 1));
}

void SetReadThreshold(GSocket* socket, int bytes) {
  setsockopt(g_socket_get_fd(socket), SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// The server hands back the address it was given; should it ever hand back
// a copy, the copy names the same connection.
bool SameAddress(GSocketAddress* a, GSocketAddress* b) {
  if (a == b) return true;
  if (!G_IS_INET_SOCKET_ADDRESS(a) || !G_IS_INET_SOCKET_ADDRESS(b)) return false;
  GInetSocketAddress* first = G_INET_SOCKET_ADDRESS(a);
  GInetSocketAddress* second = G_INET_SOCKET_ADDRESS(b);
  return g_inet_socket_address_get_port(first) == g_inet_socket_address_get_port(second) &&
         g_inet_address_equal(g_inet_socket_address_get_address(first),
                              g_inet_socket_address_get_address(second));
}

}  // namespace

struct ProxyGate::Connection {
  enum class State { ReadingHead, HandedOver, Lingering };

  ProxyGate* gate = nullptr;
  GSocket* socket = nullptr;         // ours
  GSocketAddress* remote = nullptr;  // ours: it names the connection to the server's messages
  GSource* source = nullptr;         // ours, while the door reads the socket
  GObject* stream = nullptr;         // the server's, once handed over (watched, not held)
  State state = State::ReadingHead;
  Clock::time_point arrived;
  Clock::time_point deadline;
  Clock::time_point lastActivity;
  std::size_t peeked = 0;
  std::size_t drained = 0;
  bool aborted = false;
  std::string target;
};

ProxyGate::ProxyGate(SoupServer* server, GMainContext* context, ProxyLimits limits, CredentialsCheck check)
    : m_server(server), m_context(context), m_limits(limits), m_check(std::move(check)) {}

ProxyGate::~ProxyGate() {
  for (GSource* source : {m_acceptSource, m_sweepSource}) {
    if (!source) continue;
    g_source_destroy(source);
    g_source_unref(source);
  }
  while (!m_connections.empty()) {
    Connection& connection = *m_connections.begin()->second;
    if (connection.stream) g_object_weak_unref(connection.stream, OnHandedOverGone, &connection);
    Drop(connection);
  }
  if (m_listener) {
    g_socket_close(m_listener, nullptr);
    g_object_unref(m_listener);
  }
}

int ProxyGate::Listen() {
  m_listener = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
  if (!m_listener) return 0;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_object_unref(loopback);
  // The engine opens many connections at once when a page starts; they
  // wait in the queue until the door takes them.
  g_socket_set_listen_backlog(m_listener, kBacklog);
  const bool listening =
      g_socket_bind(m_listener, address, TRUE, nullptr) && g_socket_listen(m_listener, nullptr);
  g_object_unref(address);
  if (!listening) return 0;
  g_socket_set_blocking(m_listener, FALSE);
  int port = 0;
  if (GSocketAddress* bound = g_socket_get_local_address(m_listener, nullptr)) {
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
  }
  m_acceptSource = g_socket_create_source(m_listener, G_IO_IN, nullptr);
  g_source_set_callback(m_acceptSource, G_SOURCE_FUNC(+OnAcceptable), this, nullptr);
  g_source_attach(m_acceptSource, m_context);
  // The sweep looks at every deadline a few times within the shortest limit.
  const double shortest = std::min({m_limits.headerSeconds, m_limits.idleSeconds, m_limits.lingerSeconds});
  m_sweepSource = g_timeout_source_new(static_cast<guint>(std::clamp(shortest * 250, 20.0, 1000.0)));
  g_source_set_callback(m_sweepSource, OnSweep, this, nullptr);
  g_source_attach(m_sweepSource, m_context);
  return port;
}

gboolean ProxyGate::OnAcceptable(GSocket* listener, GIOCondition, gpointer self) {
  auto* gate = static_cast<ProxyGate*>(self);
  // A burst is taken a slice at a time, so that the other connections move meanwhile.
  for (int i = 0; i < 64; ++i) {
    GError* error = nullptr;
    GSocket* socket = g_socket_accept(listener, nullptr, &error);
    if (socket) {
      gate->Accept(socket);
      continue;
    }
    const bool outOfDescriptors = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES);
    g_clear_error(&error);
    if (outOfDescriptors) {
      // The queue keeps the connections meanwhile; the sweep starts accepting again.
      gate->m_acceptPausedUntil = Clock::now() + std::chrono::milliseconds(200);
      g_source_destroy(gate->m_acceptSource);
      g_source_unref(gate->m_acceptSource);
      gate->m_acceptSource = nullptr;
      return G_SOURCE_REMOVE;
    }
    break;
  }
  return G_SOURCE_CONTINUE;
}

void ProxyGate::Accept(GSocket* socket) {
  g_socket_set_blocking(socket, FALSE);
  if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections) {
    // A refusal at once, never a wait: the socket's buffer is empty and takes the whole answer.
    const std::string answer = Answer(503, "Service Unavailable", false);
    g_socket_send(socket, answer.data(), answer.size(), nullptr, nullptr);
    g_socket_close(socket, nullptr);
    g_object_unref(socket);
    return;
  }
  MakeRoomForUnadmitted();
  auto owned = std::make_unique<Connection>();
  Connection& connection = *owned;
  connection.gate = this;
  connection.socket = socket;
  connection.remote = g_socket_get_remote_address(socket, nullptr);
  connection.arrived = Clock::now();
  connection.deadline = connection.arrived + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(m_limits.headerSeconds));
  m_connections.emplace(&connection, std::move(owned));
  if (!connection.remote) {
    Drop(connection);
    return;
  }
  Watch(connection, G_SOURCE_FUNC(+OnHeadReadable));
}

void ProxyGate::MakeRoomForUnadmitted() {
  int unadmitted = 0;
  Connection* oldest = nullptr;
  for (const auto& entry : m_connections) {
    Connection* connection = entry.second.get();
    if (connection->state == Connection::State::HandedOver) continue;
    ++unadmitted;
    // A refused one has had its answer: it goes before one still reading.
    const auto older = [](const Connection* a, const Connection* b) {
      const bool aLingers = a->state == Connection::State::Lingering;
      const bool bLingers = b->state == Connection::State::Lingering;
      return aLingers != bLingers ? aLingers : a->arrived < b->arrived;
    };
    if (!oldest || older(connection, oldest)) oldest = connection;
  }
  // Closed without a word, as one silent past the header time is.
  if (oldest && unadmitted >= m_limits.maxUnadmitted) Drop(*oldest);
}

void ProxyGate::Watch(Connection& connection, GSourceFunc callback) {
  if (connection.source) {
    g_source_destroy(connection.source);
    g_source_unref(connection.source);
  }
  connection.source = g_socket_create_source(connection.socket, G_IO_IN, nullptr);
  g_source_set_callback(connection.source, callback, &connection, nullptr);
  g_source_attach(connection.source, m_context);
}

gboolean ProxyGate::OnHeadReadable(GSocket*, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->gate->ReadHead(*connection);
  return G_SOURCE_CONTINUE;
}

void ProxyGate::ReadHead(Connection& connection) {
  // The head stays on the socket for the server; the door only looks at it.
  static thread_local std::vector<char> buffer(kMaxHead);
  const ssize_t got =
      recv(g_socket_get_fd(connection.socket), buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && WouldBlock()) return;
  // Woken with nothing new: the client has stopped sending before its head ended.
  if (got <= 0 || static_cast<std::size_t>(got) <= connection.peeked) {
    Drop(connection);
    return;
  }
  connection.peeked = static_cast<std::size_t>(got);
  const std::string_view seen(buffer.data(), connection.peeked);
  const std::size_t end = seen.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (connection.peeked >= kMaxHead) {
      Refuse(connection, Answer(431, "Request Header Fields Too Large", false));
      return;
    }
    // The socket wakes the door again only when more has come (or the client has gone).
    SetReadThreshold(connection.socket, static_cast<int>(connection.peeked + 1));
    return;
  }
  RequestHead head;
  if (!ParseHead(seen.substr(0, end + 2), head)) {
    Refuse(connection, Answer(400, "Bad Request", false));
    return;
  }
  if (!Authorized(head, m_check)) {
    Refuse(connection, Answer(407, "Proxy Authentication Required", true));
    return;
  }
  connection.target = std::move(head.target);
  HandOver(connection);
}

void ProxyGate::HandOver(Connection& connection) {
  SetReadThreshold(connection.socket, 1);
  g_source_destroy(connection.source);
  g_source_unref(connection.source);
  connection.source = nullptr;
  connection.state = Connection::State::HandedOver;
  connection.lastActivity = Clock::now();
  GSocketConnection* stream = g_socket_connection_factory_create_connection(connection.socket);
  connection.stream = G_OBJECT(stream);
  // The connection is done when the server lets its stream go.
  g_object_weak_ref(connection.stream, OnHandedOverGone, &connection);
  GSocketAddress* local = g_socket_get_local_address(connection.socket, nullptr);
  soup_server_accept_iostream(m_server, G_IO_STREAM(stream), local, connection.remote, nullptr);
  if (local) g_object_unref(local);
  // Not taken, the stream goes here, and the connection with it.
  g_object_unref(stream);
}

void ProxyGate::OnHandedOverGone(gpointer data, GObject*) {
  auto* connection = static_cast<Connection*>(data);
  connection->stream = nullptr;
  connection->gate->Drop(*connection);
}

void ProxyGate::Refuse(Connection& connection, const std::string& response) {
  SetReadThreshold(connection.socket, 1);
  // Best effort: the socket's buffer is empty and takes the whole answer.
  g_socket_send(connection.socket, response.data(), response.size(), nullptr, nullptr);
  g_socket_shutdown(connection.socket, FALSE, TRUE, nullptr);
  connection.state = Connection::State::Lingering;
  connection.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(m_limits.lingerSeconds));
  Watch(connection, G_SOURCE_FUNC(+OnLingerReadable));
}

gboolean ProxyGate::OnLingerReadable(GSocket*, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  static thread_local std::vector<char> scratch(64 * 1024);
  const ssize_t got = recv(g_socket_get_fd(connection->socket), scratch.data(), scratch.size(), MSG_DONTWAIT);
  if (got < 0 && WouldBlock()) return G_SOURCE_CONTINUE;
  if (got > 0) connection->drained += static_cast<std::size_t>(got);
  if (got <= 0 || connection->drained > kMaxDrained) connection->gate->Drop(*connection);
  return G_SOURCE_CONTINUE;
}

void ProxyGate::Drop(Connection& connection) {
  if (connection.source) {
    g_source_destroy(connection.source);
    g_source_unref(connection.source);
  }
  if (connection.socket) {
    g_socket_close(connection.socket, nullptr);
    g_object_unref(connection.socket);
  }
  if (connection.remote) g_object_unref(connection.remote);
  m_connections.erase(&connection);
}

gboolean ProxyGate::OnSweep(gpointer self) {
  auto* gate = static_cast<ProxyGate*>(self);
  const Clock::time_point now = Clock::now();
  std::vector<Connection*> connections;
  for (const auto& entry : gate->m_connections) connections.push_back(entry.first);
  const auto idle =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gate->m_limits.idleSeconds));
  for (Connection* connection : connections) {
    switch (connection->state) {
      case Connection::State::ReadingHead:
        // A connection that never began a request is closed without a word,
        // as an idle one is: a client that opened it ahead retries on another.
        if (now >= connection->deadline && connection->peeked == 0)
          gate->Drop(*connection);
        else if (now >= connection->deadline)
          gate->Refuse(*connection, Answer(408, "Request Timeout", false));
        break;
      case Connection::State::Lingering:
        if (now >= connection->deadline) gate->Drop(*connection);
        break;
      case Connection::State::HandedOver:
        if (!connection->aborted && now - connection->lastActivity >= idle) gate->Abort(connection->remote);
        break;
    }
  }
  if (!gate->m_acceptSource && now >= gate->m_acceptPausedUntil) {
    gate->m_acceptSource = g_socket_create_source(gate->m_listener, G_IO_IN, nullptr);
    g_source_set_callback(gate->m_acceptSource, G_SOURCE_FUNC(+OnAcceptable), gate, nullptr);
    g_source_attach(gate->m_acceptSource, gate->m_context);
  }
  return G_SOURCE_CONTINUE;
}

ProxyGate::Connection* ProxyGate::Find(GSocketAddress* remote) const {
  for (const auto& entry : m_connections)
    if (entry.second->remote == remote) return entry.second.get();
  for (const auto& entry : m_connections)
    if (remote && SameAddress(entry.second->remote, remote)) return entry.second.get();
  return nullptr;
}

const std::string* ProxyGate::RequestTarget(GSocketAddress* remote) const {
  const Connection* connection = Find(remote);
  return connection && connection->state == Connection::State::HandedOver ? &connection->target : nullptr;
}

void ProxyGate::NoteActivity(GSocketAddress* remote) {
  if (Connection* connection = Find(remote)) connection->lastActivity = Clock::now();
}

void ProxyGate::Abort(GSocketAddress* remote) {
  Connection* connection = Find(remote);
  if (!connection || connection->state != Connection::State::HandedOver || connection->aborted) return;
  connection->aborted = true;
  // The server sees the connection end at its next read or write, and lets it go.
  g_socket_shutdown(connection->socket, TRUE, TRUE, nullptr);
}

}  // namespace platform::browser::webkit
