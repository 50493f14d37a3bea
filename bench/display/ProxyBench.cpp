// The page proxy under the two loads it must hold. Needs a display (run it
// under xvfb-run):
//
//   xvfb-run -a bench_display_proxy [seconds]
//
// An endless answer: a page in the real WebKit view, loaded from a second
// http server on the loopback through the proxy, fetches an answer that
// never ends (64 KB chunks for as long as anyone reads) and reads it.
// Printed: the time from the script's fetch() to the first piece in the
// page (measured in the page), the time from the navigation to it (measured
// here), how much went through in the run's seconds, and the growth of this
// process's resident memory (the proxy's side: the engine's network and web
// processes are not in it) above what it held before the navigation, at its
// highest while the answer streamed.
//
// A refused upload: another client of the proxy, without its credentials,
// POSTs a 300 MB body as fast as the proxy takes it. Printed: the time to
// the 407, how much of the body the client got to send before the proxy
// closed the connection, and the resident growth at its highest.
//
// Half-open connections: 3,000 connections to the proxy at once, none of
// them saying anything. Printed: how many were refused at once (beyond the
// proxy's limit of open connections), how long until the proxy had closed
// every one (its header time), and the resident growth at its highest.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/browser/RequestRouter.h"
#include "platform/browser/webkit/WebKitView.h"
#include "testsupport/LoopbackHttpServer.h"

namespace {

namespace pb = platform::browser;
using Clock = std::chrono::steady_clock;
using testsupport::LoopbackHttpServer;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

bool SpinUntil(const std::function<bool()>& done, double seconds) {
  const auto start = Clock::now();
  while (!done()) {
    if (Seconds(start) > seconds) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Declining : pb::HttpRequestRouter {
  pb::RoutedResponse Route(const std::string&) override { return {}; }
};

const char* const kReader = R"(<html><head><title>waiting</title></head><body><script>
(async () => {
  const start = performance.now();
  const reader = (await fetch('/endless')).body.getReader();
  let bytes = 0;
  for (let first = true;; first = false) {
    const {done, value} = await reader.read();
    if (done) break;
    bytes += value.length;
    if (first) document.title = 'first ' + (performance.now() - start).toFixed(1);
  }
  document.title = 'ended ' + bytes;
})().catch(e => { document.title = 'failed ' + e; });
</script></body></html>)";

void EndlessAnswer(GtkWidget* window, double seconds) {
  std::atomic<std::size_t> streamed{0};
  LoopbackHttpServer upstream([&](int fd, const std::string& head) {
    if (head.rfind("GET /page.htm ", 0) == 0) {
      const std::string page = kReader;
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                          std::to_string(page.size()) + "\r\n\r\n" + page);
      return;
    }
    if (head.rfind("GET /endless ", 0) != 0) {
      LoopbackHttpServer::SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const std::string chunk = LoopbackHttpServer::Chunk(std::string(64 * 1024, 'e'));
    if (!LoopbackHttpServer::SendAll(fd,
                                     "HTTP/1.1 200 OK\r\nContent-Type: "
                                     "application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n"))
      return;
    while (LoopbackHttpServer::SendAll(fd, chunk)) streamed += 64 * 1024;
  });
  Declining router;
  pb::webkit::WebKitView view(&router);
  gtk_container_add(GTK_CONTAINER(window), view.Widget());
  gtk_widget_show_all(window);
  SpinUntil([&] { return gtk_widget_get_mapped(view.Widget()) != 0; }, 5);
  auto title = [&] {
    const char* text = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view.Widget()));
    return std::string(text ? text : "");
  };
  // The view's processes are up before the figure starts.
  view.Navigate("about:blank");
  SpinUntil([] { return false; }, 1);
  const double before = ResidentMb();
  const auto start = Clock::now();
  view.Navigate("http://127.0.0.1:" + std::to_string(upstream.Port()) + "/page.htm");
  if (!SpinUntil([&] { return title().rfind("first ", 0) == 0; }, 30)) {
    std::printf("endless answer: nothing reached the page (title \"%s\")\n", title().c_str());
    return;
  }
  const double toFirst = Seconds(start);
  const std::string inPage = title().substr(6);
  const std::size_t streamedAtFirst = streamed;
  const auto streaming = Clock::now();
  double highest = ResidentMb();
  SpinUntil(
      [&] {
        highest = std::max(highest, ResidentMb());
        return false;
      },
      seconds);
  const double mb = static_cast<double>(streamed - streamedAtFirst) / (1024.0 * 1024.0);
  std::printf("endless answer: first piece in the page %s ms after fetch(), %.1f ms after the navigation\n",
              inPage.c_str(), toFirst * 1e3);
  std::printf("endless answer: %.0f MB streamed in %.1f s (%.0f MB/s), the page still reading: %s\n", mb,
              Seconds(streaming), mb / Seconds(streaming),
              title().rfind("first ", 0) == 0 ? "yes" : title().c_str());
  std::printf("endless answer: resident growth at its highest %.1f MB (%.1f MB before)\n", highest - before,
              before);
  view.Navigate("about:blank");
  SpinUntil([] { return false; }, 0.5);
  gtk_container_remove(GTK_CONTAINER(window), view.Widget());
}

void RefusedUpload(int proxyPort) {
  constexpr std::size_t kBody = 300u * 1024 * 1024;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(proxyPort));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::printf("refused upload: no connection\n");
    close(fd);
    return;
  }
  const double before = ResidentMb();
  double highest = before;
  const auto start = Clock::now();
  LoopbackHttpServer::SendAll(fd,
                              "POST http://127.0.0.1:9/upload HTTP/1.1\r\nHost: 127.0.0.1:9\r\n"
                              "Content-Type: application/octet-stream\r\nContent-Length: " +
                                  std::to_string(kBody) + "\r\n\r\n");
  const std::string slice(1024 * 1024, 'u');
  std::size_t sent = 0;
  std::string answer;
  double toAnswer = -1;
  bool sending = true;
  bool closed = false;
  while (!closed && Seconds(start) < 60) {
    pollfd wait{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    poll(&wait, 1, 10);
    if (sending && (wait.revents & POLLOUT)) {
      const ssize_t got =
          send(fd, slice.data(), std::min(slice.size(), kBody - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (got > 0)
        sent += static_cast<std::size_t>(got);
      else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        sending = false;
      if (sent >= kBody) sending = false;
    }
    if (wait.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        if (answer.empty()) toAnswer = Seconds(start);
        answer.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        closed = true;
      }
    }
    highest = std::max(highest, ResidentMb());
  }
  close(fd);
  std::printf("refused upload: \"%s\" after %.1f ms, connection closed: %s after %.1f ms\n",
              answer.substr(0, answer.find("\r\n")).c_str(), toAnswer * 1e3, closed ? "yes" : "no",
              Seconds(start) * 1e3);
  std::printf(
      "refused upload: %.1f of %zu MB of the body sent before the close; resident growth at its highest %.1f "
      "MB\n",
      static_cast<double>(sent) / (1024.0 * 1024.0), kBody / (1024 * 1024), highest - before);
}

void HalfOpenConnections(int proxyPort) {
  constexpr int kConnections = 3000;
  const double before = ResidentMb();
  double highest = before;
  std::vector<pollfd> open;
  const auto start = Clock::now();
  for (int i = 0; i < kConnections; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(proxyPort));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (fd >= 0) close(fd);
      continue;
    }
    open.push_back({fd, POLLIN, 0});
  }
  const std::size_t connected = open.size();
  std::size_t refused = 0;
  std::size_t closed = 0;
  double refusedBy = 0;
  while (closed < connected && Seconds(start) < 60) {
    poll(open.data(), open.size(), 50);
    for (pollfd& entry : open) {
      if (entry.fd < 0 || !(entry.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[512];
      const ssize_t got = recv(entry.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0 && std::string(buffer, static_cast<std::size_t>(got)).rfind("HTTP/1.1 503 ", 0) == 0) {
        ++refused;
        refusedBy = Seconds(start);
      }
      if (got > 0) continue;
      close(entry.fd);
      entry.fd = -1;
      ++closed;
    }
    highest = std::max(highest, ResidentMb());
  }
  for (const pollfd& entry : open)
    if (entry.fd >= 0) close(entry.fd);
  std::printf(
      "half-open connections: %zu of %zu refused at once (the last after %.0f ms), every one closed after "
      "%.1f s\n",
      refused, connected, refusedBy * 1e3, Seconds(start));
  std::printf("half-open connections: resident growth at its highest %.1f MB\n", highest - before);
}

}  // namespace

int main(int argc, char** argv) {
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 6;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  EndlessAnswer(window, seconds > 0 ? seconds : 6);
  RefusedUpload(pb::webkit::WebKitView::PageProxyPort());
  HalfOpenConnections(pb::webkit::WebKitView::PageProxyPort());
  gtk_widget_destroy(window);
  return 0;
}
