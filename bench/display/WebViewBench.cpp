// The book's pages in the real WebKit view, against the same pages opened
// from a plain folder, and a 5 MB picture served end to end against
// GetEntry alone. Needs a display (run it under xvfb-run):
//
//   xvfb-run -a bench_display_webview [rounds]
//
// Navigation: the view goes back and forth between two pages of about 50 KB,
// each with a style sheet and a picture, and waits each time until the page
// has finished loading. Three ways: protocol mode (http://quillbook/ through
// the page proxy, the URL moniker binding and the page handler), folder mode
// (the pages' files in capitals, named in small letters, under the view's
// case-insensitive folder) and a plain folder (the same files opened by
// their own names, nothing of ours in the way).
//
// The picture: a page asks for the picture with fetch() and waits until its
// last byte is in the page (arrayBuffer), timed in the view process from the
// script's start to its answer; against GetEntry of the same entry. The
// answer travels the whole road: the engine's network process, the page
// proxy, the window's thread, the binding, the handler and back. Two
// shorter roads are printed beside it: the window thread's part (the
// binding, the handler with GetEntry; the block GetEntry returns is the body
// the proxy hands to the engine's connection, copied nowhere on the way),
// and the proxy's part up to the last byte written to the engine's
// connection. GetEntry is the reference twice: many times in a row, and
// once after each fetch on the same thread, at the same moments of the run
// as the requests. Each figure is the median of its rounds, with the
// quartiles beneath; the page faults of both sides show whether either
// paid for fresh memory.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/resource.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchBytes.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/browser/webkit/WebKitView.h"
#include "platform/com/ComServer.h"

namespace {

namespace pb = platform::browser;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPictureSize = 5 * 1000 * 1000;

bool SpinUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

using benchbytes::Noise;

std::string PageText(const std::string& title, std::size_t length, std::mt19937& random) {
  static const char* const kWords[] = {"the", "reader", "turned", "a", "page", "and", "found", "<em>light</em>",
                                       "in", "its", "margin", "<p>", "</p>\n", "quietly", "book", "of", "hours"};
  std::string text = "<html><head><title>" + title +
                     "</title><link rel=stylesheet href=\"style.css\"></head><body><img src=\"pics/small.png\">";
  while (text.size() < length) {
    text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  return text + "</body></html>";
}

std::string SmallPng() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 64);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string bytes(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Minor page faults of the calling thread so far: each is a fresh page.
long ThreadPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The median of the rounds and the quartiles around it.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  return {values[values.size() / 2], values[values.size() / 4], values[values.size() * 3 / 4]};
}

// Seconds until a script of the page in view has every byte of url
// (fetch and arrayBuffer); nothing when the fetch went wrong.
std::optional<double> FetchSeconds(WebKitWebView* view, const std::string& url, std::size_t size) {
  const std::string script = "const r = await fetch('" + url + "'); return (await r.arrayBuffer()).byteLength;";
  struct Wait {
    std::string text;
    bool done = false;
  } wait;
  const auto start = Clock::now();
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) {
          gchar* text = jsc_value_to_string(value);
          w->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        w->done = true;
      },
      &wait);
  SpinUntil([&] { return wait.done; }, 30);
  if (wait.text != std::to_string(size)) {
    std::fprintf(stderr, "fetch of %s gave %s\n", url.c_str(), wait.text.c_str());
    return std::nullopt;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct PictureRounds {
  std::vector<double> fetched;
  std::vector<double> served;
  std::vector<double> routed;
  std::vector<double> faults;
  // GetEntry of the same entry on the same thread, once after each fetch.
  std::vector<double> getEntry;
};

// The program's router, timed: what the window's thread spends on one
// request (the binding, the handler with GetEntry).
class TimedRouter : public pb::HttpRequestRouter {
 public:
  pb::RoutedResponse Route(const std::string& url) override {
    const long faultsBefore = ThreadPageFaults();
    const auto start = Clock::now();
    pb::RoutedResponse response = m_inner.Route(url);
    lastSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    lastFaults = ThreadPageFaults() - faultsBefore;
    return response;
  }
  double lastSeconds = 0;
  long lastFaults = 0;

 private:
  pb::urlmon::UrlmonRouter m_inner;
};

class Bench {
 public:
  Bench() : m_view(&m_router) {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
    gtk_container_add(GTK_CONTAINER(m_window), m_view.Widget());
    gtk_widget_show_all(m_window);
    pb::WebViewEvents events;
    events.onDocumentComplete = [this](const std::u16string& url) { m_completed = pb::Utf16ToUtf8(url); };
    m_view.SetEvents(std::move(events));
    SpinUntil([this] { return gtk_widget_get_mapped(m_view.Widget()); }, 10);
  }
  ~Bench() { gtk_widget_destroy(m_window); }

  // Seconds to load url and see it finished; 0 when it did not load.
  double Load(const std::string& url) {
    m_completed.clear();
    const auto start = Clock::now();
    m_view.Navigate(url);
    if (!SpinUntil([&] { return m_completed == url && !m_view.Busy(); }, 20)) {
      std::fprintf(stderr, "%s did not load\n", url.c_str());
      return 0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // Median seconds per page of each way, the ways taken in turn in every
  // round so that they share whatever the machine does meanwhile. Each way
  // goes between its two pages.
  std::vector<double> Navigation(const std::vector<std::pair<std::string, std::string>>& ways, int rounds) {
    std::vector<std::vector<double>> seconds(ways.size());
    for (int i = -2; i < rounds; ++i) {  // two rounds to warm up
      for (std::size_t w = 0; w < ways.size(); ++w) {
        const double taken = Load(i % 2 == 0 ? ways[w].first : ways[w].second);
        if (i >= 0) seconds[w].push_back(taken);
      }
    }
    std::vector<double> medians;
    for (const auto& each : seconds) medians.push_back(Median(each));
    return medians;
  }

  // Every round of `rounds` fetches of url: the seconds until the page's
  // script has every byte; the seconds the proxy took from the request's
  // arrival to its last byte written to the engine's connection; the
  // seconds and page faults of the window thread's part; and GetEntry of
  // entryName once after each fetch. Empty when a fetch went wrong.
  PictureRounds Fetch(const std::string& url, const std::string& entryName, std::size_t size, int rounds) {
    PictureRounds taken;
    for (int i = -1; i < rounds; ++i) {
      const std::optional<double> fetched = FetchSeconds(WEBKIT_WEB_VIEW(m_view.Widget()), url, size);
      if (!fetched) return {};
      if (i < 0) continue;  // one round to warm up
      taken.fetched.push_back(*fetched);
      std::size_t bytes = 0;
      const double proxy = pb::webkit::WebKitView::LastServedSeconds(&bytes);
      if (bytes == size) taken.served.push_back(proxy);
      taken.routed.push_back(m_router.lastSeconds);
      taken.faults.push_back(static_cast<double>(m_router.lastFaults));
      const auto entryStart = Clock::now();
      if (SimExe::GetEntry(entryName).size() != size) return {};
      taken.getEntry.push_back(std::chrono::duration<double>(Clock::now() - entryStart).count());
    }
    return taken;
  }

  pb::webkit::WebKitView& View() { return m_view; }

 private:
  TimedRouter m_router;
  pb::webkit::WebKitView m_view;
  GtkWidget* m_window = nullptr;
  std::string m_completed;
};

// A plain http server that holds the picture in memory, on a thread of its
// own as the page proxy is, answering with the same headers; and a bare view
// of a context of its own, with no proxy. What the engine takes for the same
// bytes from any http server: the floor under the picture's road.
class PlainHttpPicture {
 public:
  explicit PlainHttpPicture(const std::string& picture)
      : m_picture(g_bytes_new_static(picture.data(), picture.size())), m_thread([this] { Serve(); }) {
    SpinUntil([this] { return m_port.load() != 0; }, 10);
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
    m_context = webkit_web_context_new_ephemeral();
    m_view = webkit_web_view_new_with_context(m_context);
    gtk_container_add(GTK_CONTAINER(m_window), m_view);
    gtk_widget_show_all(m_window);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<PlainHttpPicture*>(self)->m_loaded = true;
                     }),
                     this);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(m_view), (Base() + "page.htm").c_str());
    SpinUntil([this] { return m_loaded; }, 20);
  }
  ~PlainHttpPicture() {
    gtk_widget_destroy(m_window);
    g_object_unref(m_context);
    g_main_context_invoke(m_serverContext, +[](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, m_loop);
    m_thread.join();
    g_bytes_unref(m_picture);
  }

  // Until the page holds the picture, and the server's time from the
  // request to its last byte written, per round.
  bool Fetch(int rounds, std::vector<double>& fetched, std::vector<double>& served) {
    for (int i = -1; i < rounds; ++i) {
      const std::optional<double> seconds = FetchSeconds(WEBKIT_WEB_VIEW(m_view), Base() + "plate.jpg", kPictureSize);
      if (!seconds) return false;
      if (i < 0) continue;
      fetched.push_back(*seconds);
      served.push_back(m_lastServed.load());
    }
    return true;
  }

 private:
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port.load()) + "/"; }

  void Serve() {
    m_serverContext = g_main_context_new();
    g_main_context_push_thread_default(m_serverContext);
    m_loop = g_main_loop_new(m_serverContext, FALSE);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, +[](SoupServer*, SoupServerMessage* message, const char* path,
                                                 GHashTable*, gpointer self) {
      static_cast<PlainHttpPicture*>(self)->Answer(message, path);
    }, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::fprintf(stderr, "plain server: %s\n", error->message);
      std::abort();
    }
    GSList* uris = soup_server_get_uris(server);
    m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    g_main_loop_run(m_loop);
    g_object_unref(server);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(m_serverContext);
    g_main_context_unref(m_serverContext);
  }

  void Answer(SoupServerMessage* message, const char* path) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_server_message_set_status(message, 200, nullptr);
    if (std::strcmp(path, "/plate.jpg") != 0) {
      static const char kPage[] = "<html><body><p>plain</p></body></html>";
      soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage, sizeof kPage - 1);
      return;
    }
    soup_message_headers_set_content_type(headers, "image/jpeg", nullptr);
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), m_picture);
    // One picture request at a time: the page asks for the next once it holds this one.
    m_requestArrived = Clock::now();
    g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer self) {
                       auto* plain = static_cast<PlainHttpPicture*>(self);
                       plain->m_lastServed = std::chrono::duration<double>(Clock::now() - plain->m_requestArrived).count();
                     }),
                     this);
  }

  GBytes* m_picture;
  std::atomic<int> m_port{0};
  std::atomic<double> m_lastServed{0};
  Clock::time_point m_requestArrived;  // the server thread's alone
  GMainContext* m_serverContext = nullptr;
  GMainLoop* m_loop = nullptr;
  std::thread m_thread;
  GtkWidget* m_window = nullptr;
  WebKitWebContext* m_context = nullptr;
  GtkWidget* m_view = nullptr;
  bool m_loaded = false;
};

// GetEntry of the picture, each of `rounds` in a row: its seconds and page faults.
std::vector<double> GetEntrySeconds(const std::string& name, int rounds, std::vector<double>& faults) {
  std::vector<double> seconds;
  for (int i = -1; i < rounds; ++i) {
    const long faultsBefore = ThreadPageFaults();
    const auto start = Clock::now();
    const std::string bytes = SimExe::GetEntry(name);
    if (bytes.size() != kPictureSize) return {};
    if (i < 0) continue;
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    faults.push_back(static_cast<double>(ThreadPageFaults() - faultsBefore));
  }
  return seconds;
}

void PrintRatio(const char* what, double ours, double reference, const char* target) {
  std::printf("%-52s %9.3f ms  %9.3f ms  %6.2fx  %s\n", what, ours * 1e3, reference * 1e3,
              reference > 0 ? ours / reference : 0.0, target);
}

// The same with the quartiles of both sides' rounds.
void PrintSpreadRatio(const char* what, const std::vector<double>& ours, const std::vector<double>& reference,
                      const char* target) {
  const Spread a = SpreadOf(ours);
  const Spread b = SpreadOf(reference);
  PrintRatio(what, a.median, b.median, target);
  std::printf("%-52s %5.2f-%-6.2f    %5.2f-%-6.2f   (quartiles, ms; %zu and %zu rounds)\n", "", a.low * 1e3,
              a.high * 1e3, b.low * 1e3, b.high * 1e3, ours.size(), reference.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }

  std::mt19937 random(20240611);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"P1.HTM", PageText("one", 50000, random)},
      {"P2.HTM", PageText("two", 50000, random)},
      {"STYLE.CSS", "body{font-family:serif;margin:2em} img{float:right}"},
      {"PICS/SMALL.PNG", SmallPng()},
      {"PICS/PLATE.JPG", Noise(kPictureSize, random)},
  };
  archive::ArchiveWriter writer(std::string("reader program #1!#", 19) + std::string(1, '\0'));
  for (const auto& [name, bytes] : files) writer.Add(name, bytes);
  SimExe::SetSelfImage(writer.Finish());
  char pattern[] = "/tmp/qbbench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  // The class registration goes to a key store of the run's own, not the user's.
  g_setenv("QUILLBOOK_REGISTRY", (folder + "/registry.sqlite3").c_str(), FALSE);
  eProtocol::InitializeModule();
  platform::com::TComServer::Instance().Initialize({}, "/opt/books/bench");
  eProtocol::RegisterBookNamespace();
  eProtocol::SetServingSwitch(true);

  // The same files twice: a plain folder, and the book's folder whose
  // names the view finds in any case.
  for (const char* part : {"plain", "book"}) {
    for (const auto& [name, bytes] : files) {
      const std::filesystem::path path = std::filesystem::path(folder) / part / name;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  const std::string plain = "file://" + folder + "/plain/";
  const std::string book = "file://" + folder + "/book/";

  {
    Bench bench;
    bench.View().SetCaseInsensitiveRoot(folder + "/book");
    const std::vector<double> pages = bench.Navigation({{plain + "P1.HTM", plain + "P2.HTM"},
                                                        {"http://quillbook/p1.htm", "http://quillbook/p2.htm"},
                                                        {book + "p1.htm", book + "p2.htm"}},
                                                       rounds);
    bench.Load("http://quillbook/p1.htm");
    const PictureRounds picture = bench.Fetch("http://quillbook/pics/plate.jpg", "pics/plate.jpg", kPictureSize, rounds / 2 + 3);
    std::vector<double> faults;
    const std::vector<double> getEntry = GetEntrySeconds("pics/plate.jpg", rounds, faults);
    std::vector<double> plainFetched;
    std::vector<double> plainServed;
    {
      PlainHttpPicture plain(files.back().second);
      if (!plain.Fetch(rounds / 2 + 3, plainFetched, plainServed)) return 1;
    }

    std::printf("%-52s %12s  %12s  %7s\n", "", "ours", "reference", "ratio");
    PrintRatio("protocol-mode page vs the same page from a folder", pages[1], pages[0], "target <= 1.5x");
    PrintRatio("folder-mode page (any case) vs a plain folder", pages[2], pages[0], "target <= 1.1x");
    PrintSpreadRatio("5 MB picture through binding and handler vs GetEntry", picture.routed, getEntry,
                     "target <= 1.2x");
    PrintSpreadRatio("  the same vs GetEntry once after each fetch", picture.routed, picture.getEntry,
                     "(the same moments of the run)");
    PrintSpreadRatio("  the same, written whole to the engine, vs GetEntry", picture.served, getEntry,
                     "(the engine reads the socket)");
    PrintSpreadRatio("  the same, until the page holds it, vs GetEntry", picture.fetched, getEntry,
                     "(the engine's own copies)");
    PrintSpreadRatio("  written whole to the engine, vs a plain http server", picture.served, plainServed,
                     "(the same bytes from memory)");
    PrintSpreadRatio("  until the page holds it, vs a plain http server", picture.fetched, plainFetched,
                     "(a bare view, no proxy)");
    std::printf("page faults (median): %.0f per picture request on the window thread, %.0f per GetEntry\n",
                Median(picture.faults), Median(faults));
  }

  eProtocol::UnregisterBookNamespace();
  eProtocol::ReleaseBookNamespace();
  std::filesystem::remove_all(folder);
  return 0;
}
