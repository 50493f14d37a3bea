#include "ProxyRelay.h"

#include <algorithm>
#include <utility>

#include "ProxyPages.h"

namespace platform::browser::webkit {

namespace {

// One read from the network.
constexpr gsize kSlice = 64 * 1024;
// Bytes handed to the engine's connection and not yet written to it; the
// network is read again only below this.
constexpr gsize kMaxQueued = 4 * kSlice;

// Headers that belong to one connection and are not passed on.
bool IsHopByHop(const char* name) {
  for (const char* hop : {"Connection", "Keep-Alive", "Proxy-Authenticate", "Proxy-Authorization",
                          "Proxy-Connection", "TE", "Trailer", "Transfer-Encoding", "Upgrade"})
    if (g_ascii_strcasecmp(name, hop) == 0) return true;
  return false;
}

// Passes on the headers of one side to the other: those that belong to the
// connection stay, and so do the two named, which the other side sets itself.
void CopyHeaders(SoupMessageHeaders* from, SoupMessageHeaders* to, const char* ownFirst,
                 const char* ownSecond) {
  SoupMessageHeadersIter iter;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&iter, from);
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    if (IsHopByHop(name) || g_ascii_strcasecmp(name, ownFirst) == 0 ||
        g_ascii_strcasecmp(name, ownSecond) == 0)
      continue;
    soup_message_headers_append(to, name, value);
  }
}

void CopyRequest(SoupServerMessage* from, SoupMessage* to) {
  // The session names the host from the address and negotiates its own
  // encoding, which it decodes.
  CopyHeaders(soup_server_message_get_request_headers(from), soup_message_get_request_headers(to), "Host",
              "Accept-Encoding");
  SoupMessageBody* body = soup_server_message_get_request_body(from);
  if (body && body->length > 0) {
    GBytes* bytes = soup_message_body_flatten(body);
    soup_message_set_request_body_from_bytes(
        to, soup_message_headers_get_content_type(soup_server_message_get_request_headers(from), nullptr),
        bytes);
    g_bytes_unref(bytes);
  }
}

// One forwarded request, from the network's headers to the last byte the
// engine's connection takes. It goes once the message has finished and no
// call of its own is on its way.
class Relay {
 public:
  Relay(SoupSession* session, SoupServerMessage* message, SoupMessage* outgoing, std::function<void()> abort)
      : m_session(session),
        m_message(SOUP_SERVER_MESSAGE(g_object_ref(message))),
        m_outgoing(outgoing),
        m_cancellable(g_cancellable_new()),
        m_abort(std::move(abort)) {
    m_finishedHandler = g_signal_connect(m_message, "finished", G_CALLBACK(OnFinished), this);
    m_wroteHandler = g_signal_connect(m_message, "wrote-body-data", G_CALLBACK(OnWroteBodyData), this);
  }

  ~Relay() {
    g_signal_handler_disconnect(m_message, m_finishedHandler);
    g_signal_handler_disconnect(m_message, m_wroteHandler);
    if (m_body) {
      // Closed at once: a stream not read to its end would otherwise be
      // read to it first, and an endless one never ends.
      g_cancellable_cancel(m_cancellable);
      g_input_stream_close(m_body, m_cancellable, nullptr);
      g_object_unref(m_body);
    }
    g_object_unref(m_cancellable);
    g_object_unref(m_outgoing);
    g_object_unref(m_message);
  }

  void Start() {
    m_busy = true;
    soup_session_send_async(m_session, m_outgoing, G_PRIORITY_DEFAULT, m_cancellable, OnSent, this);
  }

 private:
  static void OnSent(GObject* session, GAsyncResult* result, gpointer self) {
    auto* relay = static_cast<Relay*>(self);
    relay->m_busy = false;
    relay->m_body = soup_session_send_finish(SOUP_SESSION(session), result, nullptr);
    if (relay->m_finished) {
      delete relay;
      return;
    }
    if (!relay->m_body) {
      const std::string page = StatusPage("Bad Gateway");
      soup_server_message_set_status(relay->m_message, SOUP_STATUS_BAD_GATEWAY, nullptr);
      soup_server_message_set_response(relay->m_message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                       page.data(), page.size());
      relay->m_ended = true;
      soup_server_message_unpause(relay->m_message);
      return;
    }
    relay->SendHeaders();
  }

  void SendHeaders() {
    const guint status = soup_message_get_status(m_outgoing);
    soup_server_message_set_status(m_message, status, soup_message_get_reason_phrase(m_outgoing));
    SoupMessageHeaders* from = soup_message_get_response_headers(m_outgoing);
    SoupMessageHeaders* to = soup_server_message_get_response_headers(m_message);
    // The body goes on decoded, and its length is set below.
    CopyHeaders(from, to, "Content-Length", "Content-Encoding");
    SoupMessageBody* body = soup_server_message_get_response_body(m_message);
    // What the engine's connection has taken is not kept.
    soup_message_body_set_accumulate(body, FALSE);
    const bool decoded = soup_message_headers_get_one(from, "Content-Encoding") != nullptr;
    const bool bodiless = g_strcmp0(soup_server_message_get_method(m_message), "HEAD") == 0 ||
                          status == SOUP_STATUS_NO_CONTENT || status == SOUP_STATUS_NOT_MODIFIED;
    if (bodiless) {
      // A HEAD answer names the length of the body it does not carry.
      if (const char* length = soup_message_headers_get_one(from, "Content-Length"))
        soup_message_headers_replace(to, "Content-Length", length);
      soup_message_body_complete(body);
      m_ended = true;
    } else if (!decoded && soup_message_headers_get_encoding(from) == SOUP_ENCODING_CONTENT_LENGTH) {
      m_expected = soup_message_headers_get_content_length(from);
      soup_message_headers_set_content_length(to, m_expected);
      if (m_expected == 0) {
        soup_message_body_complete(body);
        m_ended = true;
      }
    } else {
      // Decoded, or of a length the network does not tell: sent as it comes.
      m_expected = -1;
      soup_message_headers_set_encoding(to, SOUP_ENCODING_CHUNKED);
    }
    soup_server_message_unpause(m_message);
    ReadMore();
  }

  void ReadMore() {
    if (m_busy || m_ended || m_finished || m_queued >= kMaxQueued) return;
    m_busy = true;
    g_input_stream_read_bytes_async(m_body, kSlice, G_PRIORITY_DEFAULT, m_cancellable, OnRead, this);
  }

  static void OnRead(GObject* stream, GAsyncResult* result, gpointer self) {
    auto* relay = static_cast<Relay*>(self);
    relay->m_busy = false;
    GBytes* slice = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
    if (relay->m_finished) {
      if (slice) g_bytes_unref(slice);
      delete relay;
      return;
    }
    relay->Take(slice);
  }

  void Take(GBytes* slice) {
    const gsize size = slice ? g_bytes_get_size(slice) : 0;
    // The session reports an answer cut off as an error; a length short of
    // the one announced is one too.
    if (!slice || (size == 0 && m_expected >= 0 && m_received != m_expected)) {
      if (slice) g_bytes_unref(slice);
      Break();
      return;
    }
    SoupMessageBody* body = soup_server_message_get_response_body(m_message);
    if (size == 0) {
      m_ended = true;
      soup_message_body_complete(body);
    } else {
      m_received += static_cast<goffset>(size);
      m_queued += size;
      soup_message_body_append_bytes(body, slice);
    }
    g_bytes_unref(slice);
    soup_server_message_unpause(m_message);
    ReadMore();
  }

  // Broken off after the headers went: the engine must not take the part
  // for the whole, so its connection ends.
  void Break() {
    m_ended = true;
    m_abort();
  }

  static void OnWroteBodyData(SoupServerMessage*, guint size, gpointer self) {
    auto* relay = static_cast<Relay*>(self);
    relay->m_queued -= std::min<gsize>(size, relay->m_queued);
    relay->ReadMore();
  }

  static void OnFinished(SoupServerMessage*, gpointer self) {
    auto* relay = static_cast<Relay*>(self);
    relay->m_finished = true;
    g_cancellable_cancel(relay->m_cancellable);
    if (!relay->m_busy) {
      // Not from within the message's own signal: the handlers go in the destructor.
      GSource* later = g_idle_source_new();
      g_source_set_callback(
          later,
          [](gpointer data) -> gboolean {
            delete static_cast<Relay*>(data);
            return G_SOURCE_REMOVE;
          },
          relay, nullptr);
      g_source_attach(later, g_main_context_get_thread_default());
      g_source_unref(later);
    }
  }

  SoupSession* m_session;
  SoupServerMessage* m_message;
  SoupMessage* m_outgoing;
  GCancellable* m_cancellable;
  std::function<void()> m_abort;
  GInputStream* m_body = nullptr;
  gulong m_finishedHandler = 0;
  gulong m_wroteHandler = 0;
  gsize m_queued = 0;
  goffset m_expected = -1;
  goffset m_received = 0;
  bool m_busy = false;
  bool m_ended = false;
  bool m_finished = false;
};

}  // namespace

void RelayToNetwork(SoupSession* session, SoupServerMessage* message, GUri* target,
                    std::function<void()> abortConnection) {
  SoupMessage* outgoing = soup_message_new_from_uri(soup_server_message_get_method(message), target);
  // The network's answer comes back as it is: no redirect is followed here.
  soup_message_add_flags(outgoing, SOUP_MESSAGE_NO_REDIRECT);
  CopyRequest(message, outgoing);
  (new Relay(session, message, outgoing, std::move(abortConnection)))->Start();
}

}  // namespace platform::browser::webkit
