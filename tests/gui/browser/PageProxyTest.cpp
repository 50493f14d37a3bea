// The page proxy on real sockets, with a second http server standing for
// the network: forwarded answers stream, request-targets go on as they were
// spelled, refusals come before any body is read, and connections are held
// to their limits. Then the real engine: a page reads the first piece of a
// streamed answer while the rest is still to come. Every wait has a
// deadline; figures of time and memory are in bench_display_proxy.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "PageProxy.h"
#include "SpinUntil.h"
#include "platform/browser/webkit/WebKitView.h"
#include "testsupport/LoopbackHttpServer.h"

namespace {

namespace pb = platform::browser;
using pb::webkit::PageProxy;
using pb::webkit::ProxyLimits;
using testsupport::LoopbackHttpServer;

constexpr double kWaitSeconds = 20;

// A proxy of the test's own whose limits are small enough to try.
PageProxy& ProxyWithin(double headerSeconds, double idleSeconds, int maxConnections, int maxUnadmitted = 64) {
  ProxyLimits limits;
  limits.headerSeconds = headerSeconds;
  limits.idleSeconds = idleSeconds;
  limits.maxConnections = maxConnections;
  limits.maxUnadmitted = maxUnadmitted;
  limits.lingerSeconds = 0.5;
  return *new PageProxy(limits);
}

PageProxy& QuickProxy() {
  static PageProxy& proxy = ProxyWithin(1, 60, 64);
  return proxy;
}

PageProxy& NarrowProxy() {
  static PageProxy& proxy = ProxyWithin(60, 60, 4);
  return proxy;
}

PageProxy& CrowdedProxy() {
  static PageProxy& proxy = ProxyWithin(60, 60, 8, 3);
  return proxy;
}

PageProxy& ImpatientProxy() {
  static PageProxy& proxy = ProxyWithin(60, 1, 64);
  return proxy;
}

std::string Credentials(const std::string& user, const std::string& password) {
  const std::string pair = user + ":" + password;
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(pair.data()), pair.size());
  const std::string header = std::string("Proxy-Authorization: Basic ") + encoded + "\r\n";
  g_free(encoded);
  return header;
}

std::string Credentials(const PageProxy& proxy) { return Credentials(proxy.User(), proxy.Password()); }

// A client of the proxy on a real socket. Its reads spin the main loop,
// where the proxy asks the page handler about each request.
class ProxyClient {
 public:
  explicit ProxyClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ProxyClient() { close(m_fd); }

  bool Connected() const { return m_connected; }
  int Fd() const { return m_fd; }
  bool Send(const std::string& bytes) { return LoopbackHttpServer::SendAll(m_fd, bytes); }

  // Reads until `enough` holds of what came, the proxy closes, or the deadline passes.
  void ReadUntil(const std::function<bool(const std::string&)>& enough, double seconds = kWaitSeconds) {
    guitest::SpinUntil(
        [&] {
          ReadWhatCame();
          return m_closed || enough(m_received);
        },
        seconds);
  }
  void ReadToEnd(double seconds = kWaitSeconds) {
    ReadUntil([](const std::string&) { return false; }, seconds);
  }

  // Takes in what has come, without waiting.
  void ReadWhatCame() {
    char buffer[65536];
    for (;;) {
      const ssize_t got = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        m_received.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) m_closed = true;
      return;
    }
  }

  const std::string& Received() const { return m_received; }
  bool Closed() const { return m_closed; }

 private:
  int m_fd = -1;
  bool m_connected = false;
  bool m_closed = false;
  std::string m_received;
};

std::string Head(const std::string& response) { return response.substr(0, response.find("\r\n\r\n") + 2); }

bool HasHeader(const std::string& response, const std::string& line) {
  return Head(response).find("\r\n" + line + "\r\n") != std::string::npos;
}

// The body of an answer so far, its chunks joined when it is chunked (the
// last one as far as it has come).
std::string BodySoFar(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return {};
  const std::string rest = response.substr(end + 4);
  if (!HasHeader(response, "Transfer-Encoding: chunked")) return rest;
  std::string body;
  std::size_t at = 0;
  for (;;) {
    const std::size_t line = rest.find("\r\n", at);
    if (line == std::string::npos) break;
    const std::size_t size = std::stoul(rest.substr(at, line - at), nullptr, 16);
    const std::size_t data = line + 2;
    if (size == 0 || data >= rest.size()) break;
    body += rest.substr(data, size);
    at = data + size + 2;
    if (at > rest.size()) break;
  }
  return body;
}

std::string Get(const LoopbackHttpServer& upstream, const std::string& target,
                const std::string& credentials) {
  const std::string host = "127.0.0.1:" + std::to_string(upstream.Port());
  return "GET http://" + host + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + credentials + "\r\n";
}

// Holds a handler of the second server until the test lets it go on, or
// the server stops.
class Holdback {
 public:
  void Open() { m_open = true; }
  void Wait(const LoopbackHttpServer& server) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_open && !server.Stopping() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  std::atomic<bool> m_open{false};
};

TEST(PageProxyTest, AForwardedAnswerComesAsItArrives) {
  const struct {
    const char* what;
    std::string head;
    std::string first;
    std::string rest;
    const char* framing;
  } kCases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n",
       LoopbackHttpServer::Chunk("first part;"), LoopbackHttpServer::Chunk("last part") + "0\r\n\r\n",
       "Transfer-Encoding: chunked"},
      {"with a length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n\r\n",
       "first part;", "last part", "Content-Length: 20"},
  };
  PageProxy& proxy = QuickProxy();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Holdback rest;
    LoopbackHttpServer upstream([&](int fd, const std::string&) {
      LoopbackHttpServer::SendAll(fd, c.head + c.first);
      rest.Wait(upstream);
      LoopbackHttpServer::SendAll(fd, c.rest);
    });
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(Get(upstream, "/stream", Credentials(proxy))));
    client.ReadUntil([](const std::string& got) { return BodySoFar(got) == "first part;"; });
    // The second server holds the rest back: what came, came before the answer ended.
    EXPECT_EQ(client.Received().rfind("HTTP/1.1 200", 0), 0u) << client.Received();
    EXPECT_TRUE(HasHeader(client.Received(), c.framing)) << client.Received();
    EXPECT_EQ(BodySoFar(client.Received()), "first part;");
    EXPECT_FALSE(client.Closed());
    rest.Open();
    client.ReadToEnd();
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(BodySoFar(client.Received()), "first part;last part");
  }
}

TEST(PageProxyTest, AClientLeavingAnEndlessAnswerLetsItsNetworkConnectionGo) {
  std::atomic<bool> upstreamDone{false};
  LoopbackHttpServer upstream([&](int fd, const std::string& head) {
    if (head.rfind("GET /endless ", 0) == 0) {
      const std::string chunk = LoopbackHttpServer::Chunk(std::string(16384, 'e'));
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      while (LoopbackHttpServer::SendAll(fd, chunk)) {
      }
      upstreamDone = true;
    } else {
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nafter");
    }
  });
  PageProxy& proxy = QuickProxy();
  {
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(Get(upstream, "/endless", Credentials(proxy))));
    client.ReadUntil([](const std::string& got) { return BodySoFar(got).size() >= 16384; });
    ASSERT_GE(BodySoFar(client.Received()).size(), 16384u);
  }
  // The proxy closes its side towards the network, and goes on answering.
  EXPECT_TRUE(guitest::SpinUntil([&] { return upstreamDone.load(); }, kWaitSeconds));
  ProxyClient next(proxy.Port());
  ASSERT_TRUE(next.Send(Get(upstream, "/next", Credentials(proxy))));
  next.ReadToEnd();
  EXPECT_EQ(BodySoFar(next.Received()), "after");
}

// The page handler runs on the main loop: while the test does not spin it,
// a request waits there, and its connection may end before the answer (the
// client leaves, or the proxy closes it as idle).
TEST(PageProxyTest, AConnectionGoneBeforeItsAnswerLeavesNoRequestToTheNetwork) {
  std::atomic<bool> goneAsked{false};
  std::atomic<bool> goneReleased{false};
  LoopbackHttpServer upstream([&](int fd, const std::string& head) {
    if (head.rfind("GET /gone ", 0) == 0) {
      goneAsked = true;
      const std::string chunk = LoopbackHttpServer::Chunk(std::string(16384, 'g'));
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      while (!upstream.Stopping() && LoopbackHttpServer::SendAll(fd, chunk)) {
      }
      goneReleased = !upstream.Stopping();
    } else {
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nafter");
    }
  });
  PageProxy& proxy = ImpatientProxy();
  {
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(Get(upstream, "/gone", Credentials(proxy))));
    // The proxy's thread reads the head and hands it to the main loop,
    // which is not run until the connection has gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(g_main_context_pending(nullptr));
    // Past the idle time: the proxy closes the connection on its own thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  }
  // A later request, forwarded after the first one was decided.
  ProxyClient next(proxy.Port());
  ASSERT_TRUE(next.Send(Get(upstream, "/next", Credentials(proxy))));
  next.ReadToEnd();
  EXPECT_EQ(BodySoFar(next.Received()), "after");
  // Had the first gone on, its network connection would have to be let go.
  if (goneAsked) {
    EXPECT_TRUE(guitest::SpinUntil([&] { return goneReleased.load(); }, kWaitSeconds));
  }
}

TEST(PageProxyTest, AForwardedAnswerBrokenOffIsNotPassedOnAsWhole) {
  const struct {
    const char* what;
    std::string answer;
  } kCases[] = {
      // Within a chunk (the session at hand takes a cut between two chunks for the end).
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      LoopbackHttpServer::Chunk("first part;") + "20\r\nsecond"},
      {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nfirst part;"},
  };
  PageProxy& proxy = QuickProxy();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The second server closes the connection before the answer's end.
    LoopbackHttpServer upstream(
        [&](int fd, const std::string&) { LoopbackHttpServer::SendAll(fd, c.answer); });
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(Get(upstream, "/cut", Credentials(proxy))));
    client.ReadToEnd();
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(BodySoFar(client.Received()).rfind("first part;", 0), 0u) << client.Received();
    EXPECT_EQ(client.Received().find("\r\n0\r\n\r\n"), std::string::npos) << client.Received();
    EXPECT_LT(BodySoFar(client.Received()).size(), 20u);
  }
}

TEST(PageProxyTest, TheRequestTargetGoesOnAsThePageSpelledIt) {
  const char* const kTargets[] = {
      "/f?a%2Fb%7Cc&d=%20e",         // escapes in the query are not escaped again
      "/a%7eb%2fc%41",               // nor normalised: unreserved and small-letter escapes stay
      "/x/%2e%2e/y",                 // escaped dots are no dot segments
      "/x/..%2Fy",                   // an escaped slash stays one
      "/caf%C3%A9.htm?q=caf%c3%a9",  // characters beyond ASCII
      "/a//b;p=1?x=1&x=2&y",         // empty segments, parameters, repeated keys
      "/?",                          // an empty query
  };
  LoopbackHttpServer upstream([](int fd, const std::string&) {
    LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  PageProxy& proxy = QuickProxy();
  for (const char* target : kTargets) {
    SCOPED_TRACE(target);
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(Get(upstream, target, Credentials(proxy))));
    client.ReadToEnd();
    EXPECT_EQ(BodySoFar(client.Received()), "ok") << client.Received();
    const auto lines = upstream.RequestLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("GET ") + target + " HTTP/1.1");
  }
  // An escape that is none is not a request-target the server can read: a
  // refusal, and nothing goes on.
  const std::size_t forwarded = upstream.RequestLines().size();
  ProxyClient client(proxy.Port());
  ASSERT_TRUE(client.Send(Get(upstream, "/q?a=%zz&b=%", Credentials(proxy))));
  client.ReadToEnd();
  EXPECT_EQ(client.Received().rfind("HTTP/1.1 400 ", 0), 0u) << client.Received();
  EXPECT_EQ(upstream.RequestLines().size(), forwarded);
}

TEST(PageProxyTest, WithoutItsCredentialsARequestIsRefusedBeforeItsBody) {
  PageProxy& proxy = QuickProxy();
  const struct {
    const char* what;
    std::string credentials;
  } kCases[] = {
      {"none", ""},
      {"a wrong password", Credentials(proxy.User(), proxy.Password() + "0")},
      {"another scheme", "Proxy-Authorization: Bearer " + proxy.Password() + "\r\n"},
  };
  LoopbackHttpServer upstream([](int fd, const std::string&) {
    LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  const std::size_t kBodySize = 300u * 1024 * 1024;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ProxyClient client(proxy.Port());
    const std::string host = "127.0.0.1:" + std::to_string(upstream.Port());
    ASSERT_TRUE(client.Send("POST http://" + host + "/upload HTTP/1.1\r\nHost: " + host + "\r\n" +
                            c.credentials + "Content-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(kBodySize) + "\r\n\r\n"));
    // The body is sent as fast as the proxy takes it, the answer read as it comes.
    const std::string slice(1024 * 1024, 'x');
    std::size_t sent = 0;
    bool sending = true;
    guitest::SpinUntil(
        [&] {
          if (sending && sent < kBodySize) {
            const ssize_t got = send(client.Fd(), slice.data(), slice.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (got > 0)
              sent += static_cast<std::size_t>(got);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
              sending = false;
          }
          client.ReadWhatCame();
          return client.Closed();
        },
        kWaitSeconds);
    EXPECT_EQ(client.Received().rfind("HTTP/1.1 407 ", 0), 0u) << client.Received().substr(0, 200);
    EXPECT_TRUE(HasHeader(client.Received(), "Proxy-Authenticate: Basic realm=\"Quillbook\""));
    EXPECT_TRUE(client.Closed());
    EXPECT_LT(sent, kBodySize);
  }
  EXPECT_TRUE(upstream.RequestLines().empty());
}

TEST(PageProxyTest, AHeadTheDoorCannotReadIsRefused) {
  LoopbackHttpServer upstream([](int fd, const std::string&) {
    LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  PageProxy& proxy = QuickProxy();
  const std::string host = "127.0.0.1:" + std::to_string(upstream.Port());
  const std::string credentials = Credentials(proxy);
  const struct {
    const char* what;
    std::string head;
    const char* answer;
  } kCases[] = {
      {"a request line of four parts",
       "GET http://" + host + "/ x HTTP/1.1\r\nHost: " + host + "\r\n" + credentials, "HTTP/1.1 400 "},
      {"no version", "GET http://" + host + "/\r\nHost: " + host + "\r\n" + credentials, "HTTP/1.1 400 "},
      {"a folded header",
       "GET http://" + host + "/ HTTP/1.1\r\nHost: " + host + "\r\n" + credentials + " more\r\n",
       "HTTP/1.1 400 "},
      {"the credentials twice",
       "GET http://" + host + "/ HTTP/1.1\r\nHost: " + host + "\r\n" + credentials + credentials,
       "HTTP/1.1 407 "},
      {"a head beyond 64 KB",
       "GET http://" + host + "/ HTTP/1.1\r\nHost: " + host + "\r\n" + credentials +
           "X-Long: " + std::string(70000, 'a') + "\r\n",
       "HTTP/1.1 431 "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Send(c.head + "\r\n"));
    client.ReadToEnd();
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.Received().rfind(c.answer, 0), 0u) << client.Received().substr(0, 200);
  }
  EXPECT_TRUE(upstream.RequestLines().empty());
}

TEST(PageProxyTest, AConnectionSilentPastTheHeaderTimeIsClosed) {
  const struct {
    const char* what;
    std::string sent;
    std::string answer;
  } kCases[] = {
      {"nothing at all", "", ""},
      {"a head that never ends", "GET http://127.0.0.1:9/ HTTP/1.1\r\nHost: 127.0.0.1:9\r\n",
       "HTTP/1.1 408 "},
  };
  PageProxy& proxy = QuickProxy();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ProxyClient client(proxy.Port());
    ASSERT_TRUE(client.Connected());
    if (!c.sent.empty()) {
      ASSERT_TRUE(client.Send(c.sent));
    }
    client.ReadToEnd();
    EXPECT_TRUE(client.Closed());
    if (c.answer.empty()) {
      EXPECT_EQ(client.Received(), "");
    } else {
      EXPECT_EQ(client.Received().rfind(c.answer, 0), 0u) << client.Received();
    }
  }
}

TEST(PageProxyTest, AnAnswerThatStopsMovingPastTheIdleTimeIsCutOff) {
  Holdback rest;
  LoopbackHttpServer upstream([&](int fd, const std::string&) {
    LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                        LoopbackHttpServer::Chunk("first part;"));
    rest.Wait(upstream);
  });
  PageProxy& proxy = ImpatientProxy();
  ProxyClient client(proxy.Port());
  ASSERT_TRUE(client.Send(Get(upstream, "/stalls", Credentials(proxy))));
  client.ReadToEnd();
  // Closed without the last chunk: the engine does not take the part for the whole.
  EXPECT_TRUE(client.Closed());
  EXPECT_EQ(BodySoFar(client.Received()), "first part;");
  EXPECT_EQ(client.Received().find("\r\n0\r\n\r\n"), std::string::npos);
}

TEST(PageProxyTest, AConnectionBeyondTheLimitIsRefusedAtOnce) {
  PageProxy& proxy = NarrowProxy();
  std::vector<std::unique_ptr<ProxyClient>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<ProxyClient>(proxy.Port()));
  // The door takes connections in the order they came: these four fill it.
  ProxyClient beyond(proxy.Port());
  beyond.ReadToEnd();
  EXPECT_TRUE(beyond.Closed());
  EXPECT_EQ(beyond.Received().rfind("HTTP/1.1 503 ", 0), 0u) << beyond.Received();
  for (const auto& client : held) {
    client->ReadWhatCame();
    EXPECT_FALSE(client->Closed());
  }
  // One goes, and the next is taken in: its head is read (and refused for
  // its missing credentials) rather than the connection.
  held.pop_back();
  std::string answer;
  guitest::SpinUntil(
      [&] {
        ProxyClient next(proxy.Port());
        next.Send("GET http://127.0.0.1:9/ HTTP/1.1\r\nHost: 127.0.0.1:9\r\n\r\n");
        next.ReadToEnd(5);
        answer = next.Received();
        return answer.rfind("HTTP/1.1 503 ", 0) != 0;
      },
      kWaitSeconds);
  EXPECT_EQ(answer.rfind("HTTP/1.1 407 ", 0), 0u) << answer;
}

// Another process on the machine holding connections open without a word
// fills the places of those not let through, never all of them.
TEST(PageProxyTest, SilentConnectionsLeaveRoomForTheEnginesRequests) {
  LoopbackHttpServer upstream(
      [](int fd, const std::string&) { LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); });
  PageProxy& proxy = CrowdedProxy();
  std::vector<std::unique_ptr<ProxyClient>> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<ProxyClient>(proxy.Port()));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ProxyClient engine(proxy.Port());
    ASSERT_TRUE(engine.Send(Get(upstream, "/page", Credentials(proxy))));
    engine.ReadToEnd();
    EXPECT_EQ(engine.Received().rfind("HTTP/1.1 200 ", 0), 0u) << engine.Received();
    EXPECT_EQ(BodySoFar(engine.Received()), "ok");
  }
  // The oldest silent ones made way; the newest still wait for their head.
  guitest::SpinUntil(
      [&] {
        silent.front()->ReadWhatCame();
        return silent.front()->Closed();
      },
      kWaitSeconds);
  EXPECT_TRUE(silent.front()->Closed());
  silent.back()->ReadWhatCame();
  EXPECT_FALSE(silent.back()->Closed());
}

// The engine through the process's own proxy.
class PageProxyEngineTest : public testing::Test {
 protected:
  struct Declining : pb::HttpRequestRouter {
    pb::RoutedResponse Route(const std::string&) override { return {}; }
  };

  static void SetUpTestSuite() {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  }

  void SetUp() override {
    view = std::make_unique<pb::webkit::WebKitView>(&router);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_container_add(GTK_CONTAINER(window), view->Widget());
    gtk_widget_show_all(window);
    ASSERT_TRUE(guitest::SpinUntil([this] { return gtk_widget_get_mapped(view->Widget()); }, 5));
  }

  void TearDown() override {
    view.reset();
    if (window) gtk_widget_destroy(window);
    guitest::Spin(0.05);
  }

  std::string Title() const {
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view->Widget()));
    return title ? title : "";
  }

  Declining router;
  std::unique_ptr<pb::webkit::WebKitView> view;
  GtkWidget* window = nullptr;
};

const char* const kStreamReader = R"(<html><head><title>waiting</title></head><body><script>
(async () => {
  const reader = (await fetch('/stream')).body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  for (let first = true;; first = false) {
    const {done, value} = await reader.read();
    if (done) break;
    text += decoder.decode(value, {stream: true});
    if (first) document.title = 'first: ' + text;
  }
  document.title = 'whole: ' + text;
})().catch(e => { document.title = 'failed ' + e; });
</script></body></html>)";

TEST_F(PageProxyEngineTest, APageReadsTheFirstPieceOfAStreamedAnswerBeforeItEnds) {
  Holdback rest;
  LoopbackHttpServer upstream([&](int fd, const std::string& head) {
    if (head.rfind("GET /page.htm ", 0) == 0) {
      const std::string page = kStreamReader;
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                          std::to_string(page.size()) + "\r\n\r\n" + page);
    } else if (head.rfind("GET /stream ", 0) == 0) {
      LoopbackHttpServer::SendAll(
          fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n" +
                  LoopbackHttpServer::Chunk("first part;"));
      rest.Wait(upstream);
      LoopbackHttpServer::SendAll(fd, LoopbackHttpServer::Chunk("last part") + "0\r\n\r\n");
    } else {
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
  });
  view->Navigate("http://127.0.0.1:" + std::to_string(upstream.Port()) + "/page.htm");
  // The second server holds the rest back until the page has shown the first piece.
  EXPECT_TRUE(guitest::SpinUntil([this] { return Title().rfind("first: ", 0) == 0; }, kWaitSeconds))
      << Title();
  EXPECT_EQ(Title(), "first: first part;");
  rest.Open();
  EXPECT_TRUE(guitest::SpinUntil([this] { return Title().rfind("whole: ", 0) == 0; }, kWaitSeconds))
      << Title();
  EXPECT_EQ(Title(), "whole: first part;last part");
}

}  // namespace
