// The all-pages search of a large book, end to end through the reader
// window, against inflating every page once with libdeflate (the reader's
// decoder) into a buffer of the known size and lower-casing it on one core;
// the same pass with zlib is printed for reference. With 10 hits, with a hit
// on each of the 10,000 pages, and with none, the search runs twice: on the
// headless window back end (the search's own figure) and in the real GTK
// window with the WebKit view (a press of the panel's button until the
// hourglass is gone), which needs a display. Both report how long the window
// went without answering: the longest gap between turns of the headless
// loop, and the longest lateness of a 5 ms timer of the GTK loop.
//
//   bench_search [--quick] [--runs N]
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LargeBook.h"
#include "archive/EntryIndex.h"
#include "archive/SimExe.h"
#include "display/eProtocol.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/browser/urlmon/UrlmonRouter.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComServer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ListBox.h"
#include "platform/browser/webkit/WebKitViewFactory.h"
#include "platform/ui/gtk/GtkBackend.h"
#include "platform/ui/gtk/GtkPeer.h"
#include "platform/ui/headless/HeadlessBackend.h"
#include "reader/ReaderState.h"
#include "reader/TForm1.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The headless back end, noting the longest stretch between two rounds of
// message processing while a search runs.
class TimedBackend : public platform::ui::headless::HeadlessBackend {
 public:
  bool ProcessOne(bool mayBlock) override {
    const Clock::time_point now = Clock::now();
    if (m_watching) m_longestGapMs = std::max(m_longestGapMs, std::chrono::duration<double, std::milli>(now - m_last).count());
    m_last = now;
    return HeadlessBackend::ProcessOne(mayBlock);
  }
  void Watch() {
    m_watching = true;
    m_longestGapMs = 0;
    m_last = Clock::now();
  }
  double StopWatching() {
    m_watching = false;
    return std::max(m_longestGapMs, std::chrono::duration<double, std::milli>(Clock::now() - m_last).count());
  }

 private:
  bool m_watching = false;
  double m_longestGapMs = 0;
  Clock::time_point m_last;
};

std::string SearchBook(const benchbook::Shape& shape) {
  const std::string cache = QUILLBOOK_BENCH_CACHE;
  const std::string entries = benchbook::EnsureEntries(shape, cache);
  const std::string path = cache + "/search-" + shape.label + ".book";
  if (!std::filesystem::exists(path)) {
    std::string head(64 * 1024, 'P');
    head.replace(1000, 5, std::string("#1!#\0", 5));
    head += benchbook::Entry("XSE1.MOXE", "[cSettings]\r\nDATA=000001\r\nhome=index.htm\r\n");
    benchbook::WriteBook(path, head, entries, false);
  }
  return path;
}

// Every page's packed bytes and inflated size.
std::vector<std::pair<std::string_view, std::size_t>> PageWork(std::string_view image,
                                                                const std::vector<std::string>& pages) {
  std::vector<std::pair<std::string_view, std::size_t>> work;
  SimExe::EntryIndex index(image);
  for (const std::string& name : pages) {
    const auto at = index.Locate(name);
    const std::string_view data = image.substr(at->dataStart, at->dataEnd - at->dataStart);
    work.emplace_back(data, SimExe::GetEntry(name).size());
  }
  return work;
}

void LowerCase(char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    bytes[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
}

// One decoder into a buffer of the known size, then A to Z lowered in
// place: the least a search of every page has to do, on one core.
template <typename Inflate>
double ReferenceMs(const std::vector<std::pair<std::string_view, std::size_t>>& work, Inflate&& inflate) {
  std::size_t largest = 0;
  for (const auto& item : work) largest = std::max(largest, item.second);
  std::unique_ptr<char[]> out(new char[largest]);
  std::size_t checksum = 0;
  const Clock::time_point start = Clock::now();
  for (const auto& [data, size] : work) {
    inflate(data, out.get(), size);
    LowerCase(out.get(), size);
    checksum += static_cast<unsigned char>(out[size / 2]);
  }
  const double ms = MsSince(start);
  if (checksum == 1) std::printf(" ");
  return ms;
}

void ZlibInflate(std::string_view data, char* out, std::size_t size) {
  z_stream stream{};
  inflateInit(&stream);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out);
  stream.avail_out = static_cast<uInt>(size);
  inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
}

struct LibdeflateInflate {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  ~LibdeflateInflate() { libdeflate_free_decompressor(decompressor); }
  void operator()(std::string_view data, char* out, std::size_t size) const {
    libdeflate_zlib_decompress(decompressor, data.data(), data.size(), out, size, nullptr);
  }
};

struct Query {
  const char* label;
  const char* text;
};

const Query kQueries[] = {{"a hit on 1 page in 1,000", benchbook::kWordOnTenPages},
                          {"a hit on every page", benchbook::kWordOnEveryPage},
                          {"no hit", "nosuchwordanywhere"}};

void PrintRow(const std::string& label, double ms, int hits, double gapMs, double reference) {
  std::printf("%-42s %10.0f %8d %16.1f %10.2f\n", label.c_str(), ms, hits, gapMs, ms / reference);
  std::fflush(stdout);
}

struct SearchFigure {
  double ms = 0;
  double longestGapMs = 0;
  int hits = 0;
};

// The modules the reader's window stands on, for one back end.
struct ReaderModules {
  explicit ReaderModules(const std::string& bookPath) {
    platform::com::CoInitialize(nullptr);
    eProtocol::InitializeModule();
    platform::com::TComServer::Instance().Initialize({}, bookPath);
    SimExe::LoadSelfImageFrom(bookPath);
  }
  ~ReaderModules() {
    Unit1::FinalizeModule();
    eProtocol::FinalizeModule();
    platform::com::TComServer::Instance().Finalize();
    platform::com::CoUninitialize();
    SimExe::ReleaseSelfImage();
  }
};

// How long the GTK loop goes without answering: the lateness of a timer
// that asks every few milliseconds, the longest while watched.
class LoopWatch {
 public:
  void Start() {
    m_worstMs = 0;
    m_last = g_get_monotonic_time();
    m_source = g_timeout_add(kTickMs, Tick, this);
  }
  double Stop() {
    Note();
    g_source_remove(m_source);
    return m_worstMs;
  }

 private:
  static constexpr unsigned kTickMs = 5;
  static gboolean Tick(gpointer self) {
    static_cast<LoopWatch*>(self)->Note();
    return G_SOURCE_CONTINUE;
  }
  void Note() {
    const gint64 now = g_get_monotonic_time();
    m_worstMs = std::max(m_worstMs, static_cast<double>(now - m_last) / 1000.0 - kTickMs);
    m_last = now;
  }
  guint m_source = 0;
  gint64 m_last = 0;
  double m_worstMs = 0;
};

// Runs the loop for a while, so that the window maps and the first page
// loads before anything is timed.
void RunLoopFor(int ms) {
  const gint64 until = g_get_monotonic_time() + ms * 1000;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

// What one more line of the shown result list costs, near its start and
// after ten thousand lines, with the window drawing between batches.
void PrintAppendCost(platform::ui::TListBox& list) {
  constexpr int kLines = 10000;
  constexpr int kBatch = 100;
  list.Clear();
  std::vector<double> perLineUs;
  for (int at = 0; at < kLines; at += kBatch) {
    const Clock::time_point start = Clock::now();
    for (int i = at; i < at + kBatch; ++i) list.Add("PAGES/P" + std::to_string(i) + ".HTM, a title of a page");
    perLineUs.push_back(MsSince(start) * 1000.0 / kBatch);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  std::printf("appending to the GTK list: %.1f us a line at lines 1-100, %.1f us at lines 9,901-10,000\n",
              perLineUs.front(), perLineUs.back());
}

// The searches in the real window: the search panel open, the button
// pressed from the loop as a click would, timed until its handler returns
// with the hourglass gone.
int RunInWindow(const std::string& bookPath, int runs, double reference) {
  std::unique_ptr<platform::ui::TApplication> app;
  try {
    app = std::make_unique<platform::ui::TApplication>(std::make_unique<platform::ui::gtk::GtkBackend>());
  } catch (const std::exception& error) {
    std::printf("%-42s %s\n", "search in the GTK window", error.what());
    return 0;
  }
  platform::browser::urlmon::UrlmonRouter router;
  ReaderModules modules(bookPath);
  auto* form = app->CreateForm<Unit1::TForm1>(platform::browser::webkit::MakeWebKitViewFactory(router));
  form->Show();
  form->SpeedButton(6)->Click();
  RunLoopFor(3000);
  GtkWidget* button = platform::ui::gtk::ControlWidget(*form->Button1);
  for (const Query& query : kQueries) {
    SearchFigure best;
    best.ms = 1e300;
    for (int run = 0; run < runs; ++run) {
      form->Edit1->SetText(query.text);
      RunLoopFor(300);
      struct Press {
        GtkWidget* button;
        double ms = 0;
        bool done = false;
      } press{button};
      LoopWatch watch;
      watch.Start();
      g_idle_add(
          [](gpointer data) -> gboolean {
            auto* press = static_cast<Press*>(data);
            const Clock::time_point start = Clock::now();
            gtk_button_clicked(GTK_BUTTON(press->button));
            press->ms = MsSince(start);
            press->done = true;
            return G_SOURCE_REMOVE;
          },
          &press);
      while (!press.done) g_main_context_iteration(nullptr, TRUE);
      const double gap = watch.Stop();
      if (press.ms < best.ms) best = {press.ms, gap, form->ListBox1->Count()};
    }
    PrintRow(std::string("GTK window, ") + query.label, best.ms, best.hits, best.longestGapMs, reference);
  }
  PrintAppendCost(*form->ListBox1);
  app->DestroyForms();
  return 0;
}

int RunHeadless(const std::string& bookPath, int runs, double reference) {
  auto backendOwner = std::make_unique<TimedBackend>();
  TimedBackend* backend = backendOwner.get();
  auto app = std::make_unique<platform::ui::TApplication>(std::move(backendOwner));
  platform::browser::urlmon::UrlmonRouter router;
  ReaderModules modules(bookPath);
  auto* form = app->CreateForm<Unit1::TForm1>([&](platform::ui::TWinControl&) {
    return std::make_unique<platform::browser::headless::HeadlessWebView>(
        &router, [backend](std::function<void()> task) { backend->Post(std::move(task)); });
  });
  for (int round = 0; round < 1000 && backend->PendingCount() > 0; ++round) app->ProcessMessages();
  for (const Query& query : kQueries) {
    SearchFigure best;
    best.ms = 1e300;
    for (int run = 0; run < runs; ++run) {
      form->Edit1->SetText(query.text);
      backend->Watch();
      const Clock::time_point start = Clock::now();
      form->Button1->Click();
      const double ms = MsSince(start);
      const double gap = backend->StopWatching();
      if (ms < best.ms) best = {ms, gap, form->ListBox1->Count()};
    }
    PrintRow(std::string("headless, ") + query.label, best.ms, best.hits, best.longestGapMs, reference);
  }
  app->DestroyForms();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const benchbook::Options options = benchbook::ParseOptions(argc, argv);
  const bool quick = options.quick;
  const int runs = options.runs;
  const benchbook::Shape shape = quick ? benchbook::SmallShape() : benchbook::LargeShape();
  const std::string bookPath = SearchBook(shape);
  // The window's run is a process of its own, started by the first with
  // the reference it measured: the reader's modules are made once a process.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) return RunInWindow(bookPath, runs, std::atof(argv[i + 1]));
  }

  std::vector<std::string> pages;
  for (int i = 0; i < shape.pages; ++i) pages.push_back(benchbook::PageName(i));
  double libdeflateMs = 1e300;
  double zlibMs = 1e300;
  {
    SimExe::LoadSelfImageFrom(bookPath);
    const auto work = PageWork(SimExe::SelfImage(), pages);
    LibdeflateInflate libdeflate;
    // One pass first, so that every side finds the book's pages in memory.
    ReferenceMs(work, libdeflate);
    for (int run = 0; run < runs; ++run) {
      libdeflateMs = std::min(libdeflateMs, ReferenceMs(work, libdeflate));
      zlibMs = std::min(zlibMs, ReferenceMs(work, ZlibInflate));
    }
    SimExe::ReleaseSelfImage();
  }
  std::printf("book: %d pages and %d pictures, %.0f MB, mapped\n", shape.pages, shape.pictures,
              static_cast<double>(std::filesystem::file_size(bookPath)) / 1048576.0);
  std::printf("\n%-42s %10s %8s %16s %10s\n", "", "ms", "hits", "longest gap ms", "ratio");
  PrintRow("libdeflate + lower-case, per page, 1 core", libdeflateMs, 0, 0, libdeflateMs);
  PrintRow("zlib + lower-case, per page, 1 core", zlibMs, 0, 0, libdeflateMs);
  RunHeadless(bookPath, runs, libdeflateMs);
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("%-42s %s\n", "GTK window", "no display: run under xvfb-run -a");
  } else {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "'" + self + "' --window " + std::to_string(libdeflateMs) + " --runs " + std::to_string(runs);
    if (quick) command += " --quick";
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) std::printf("the window's run failed\n");
  }
  std::printf("\nRatios are each time over the one-core libdeflate pass (lower is better). The longest gap is\n"
              "the longest the window went without handling its messages (GTK: a 5 ms timer's lateness).\n");
  return 0;
}
