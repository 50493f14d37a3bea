// The all-pages search of a large book, end to end through the reader
// window (on the headless window back end, so the figure is the search's
// own and not that of a display), against inflating every page once with
// zlib into a buffer of the known size and lower-casing it: with 10 hits,
// with a hit on each of the 10,000 pages, and with none. It also reports the
// longest time the window went without processing its messages.
//
//   bench_search [--quick] [--runs N]
#include <zlib.h>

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

// zlib into a buffer of the known size, then A to Z lowered in place: the
// least a search of every page has to do.
double ReferenceMs(std::string_view image, const std::vector<std::string>& pages) {
  std::vector<std::pair<std::string_view, std::size_t>> work;
  SimExe::EntryIndex index(image);
  for (const std::string& name : pages) {
    const auto at = index.Locate(name);
    const std::string_view data = image.substr(at->dataStart, at->dataEnd - at->dataStart);
    work.emplace_back(data, SimExe::GetEntry(name).size());
  }
  std::size_t largest = 0;
  for (const auto& item : work) largest = std::max(largest, item.second);
  std::unique_ptr<char[]> out(new char[largest]);
  std::size_t checksum = 0;
  const Clock::time_point start = Clock::now();
  for (const auto& [data, size] : work) {
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.get());
    stream.avail_out = static_cast<uInt>(size);
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    for (std::size_t i = 0; i < size; ++i) {
      const char c = out[i];
      out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    checksum += static_cast<unsigned char>(out[size / 2]);
  }
  const double ms = MsSince(start);
  if (checksum == 1) std::printf(" ");
  return ms;
}

struct SearchFigure {
  double ms = 0;
  double longestGapMs = 0;
  int hits = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const benchbook::Options options = benchbook::ParseOptions(argc, argv);
  const bool quick = options.quick;
  const int runs = options.runs;
  const benchbook::Shape shape = quick ? benchbook::SmallShape() : benchbook::LargeShape();
  const std::string bookPath = SearchBook(shape);
  std::vector<std::string> pages;
  for (int i = 0; i < shape.pages; ++i) pages.push_back(benchbook::PageName(i));

  auto backendOwner = std::make_unique<TimedBackend>();
  TimedBackend* backend = backendOwner.get();
  auto app = std::make_unique<platform::ui::TApplication>(std::move(backendOwner));
  platform::browser::urlmon::UrlmonRouter router;
  platform::com::CoInitialize(nullptr);
  eProtocol::InitializeModule();
  platform::com::TComServer::Instance().Initialize({}, bookPath);
  SimExe::LoadSelfImageFrom(bookPath);
  auto* form = app->CreateForm<Unit1::TForm1>([&](platform::ui::TWinControl&) {
    return std::make_unique<platform::browser::headless::HeadlessWebView>(
        &router, [backend](std::function<void()> task) { backend->Post(std::move(task)); });
  });
  for (int round = 0; round < 1000 && backend->PendingCount() > 0; ++round) app->ProcessMessages();

  std::printf("book: %d pages and %d pictures, %.0f MB, mapped\n", shape.pages, shape.pictures,
              static_cast<double>(std::filesystem::file_size(bookPath)) / 1048576.0);
  const std::string_view image = SimExe::SelfImage();
  // One pass first, so that both sides find the book's pages in memory.
  ReferenceMs(image, pages);
  double reference = 1e300;
  for (int run = 0; run < runs; ++run) reference = std::min(reference, ReferenceMs(image, pages));

  struct Query {
    const char* label;
    const char* text;
  };
  const Query queries[] = {{"a hit on 1 page in 1,000", benchbook::kWordOnTenPages},
                           {"a hit on every page", benchbook::kWordOnEveryPage},
                           {"no hit", "nosuchwordanywhere"}};
  std::printf("\n%-34s %10s %8s %16s %10s\n", "", "ms", "hits", "longest gap ms", "ratio");
  std::printf("%-34s %10.0f %8s %16s %10s\n", "zlib + lower-case, per page", reference, "", "", "1.00");
  for (const Query& query : queries) {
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
    std::printf("%-34s %10.0f %8d %16.1f %10.2f\n", (std::string("search, ") + query.label).c_str(), best.ms, best.hits,
                best.longestGapMs, best.ms / reference);
  }
  std::printf("\nRatios are the search's time over the reference's (lower is better).\n");

  app->DestroyForms();
  Unit1::FinalizeModule();
  eProtocol::FinalizeModule();
  platform::com::TComServer::Instance().Finalize();
  platform::com::CoUninitialize();
  app.reset();
  SimExe::ReleaseSelfImage();
  return 0;
}
