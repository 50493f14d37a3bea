// One full page request through the handler as a browser makes it (factory,
// Start, Read in 64 KiB pieces to the end, Terminate, Release), and the same
// through the program's own URL moniker binding (which takes the handler's
// decoded block instead of reading it), against GetEntry of the same entry
// alone, for a page and a picture in a large book. The book is made once
// with the archive writer and kept in the build folder.
//
//   bench_display_protocol [--quick] [benchmark flags]
//
// --quick uses a book of 50 MB and 1,000 entries instead of 500 MB and 10,000.
//
// Every way holds one 5 MB block per picture request, the one GetEntry
// returns; the browser's way adds the copy of every byte into its buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchBytes.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ComServer.h"
#include "platform/com/InterfacedObject.h"
#include "platform/urlmon/Binding.h"

namespace {

using platform::com::ComPtr;
using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::ULONG;
using platform::urlmon::IInternetProtocol;

constexpr std::size_t kPageSize = 20 * 1000;
constexpr std::size_t kPictureSize = 5 * 1000 * 1000;
constexpr ULONG kPiece = 64 * 1024;
const std::string kPageName = "chapters/page5000.html";
const std::string kPictureName = "pics/plate.jpg";

struct BookShape {
  const char* file;
  std::size_t totalBytes;
  std::size_t entries;
};

using benchbytes::Noise;

// Text of the kind a book page holds: compressible, but not trivially.
std::string PageText(std::size_t length, std::mt19937& random) {
  static const char* const kWords[] = {"the", "reader", "turned", "a", "page", "and", "found", "<em>light</em>",
                                       "in", "its", "margin", "<p>", "</p>\n", "quietly", "book", "of", "hours"};
  std::string text = "<html><head><title>Page</title></head><body>";
  while (text.size() < length) {
    text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  text.resize(length);
  return text;
}

// The picture stands for a JPEG: incompressible, kept in stored blocks.
std::string BookPath(const BookShape& shape) {
  const std::filesystem::path folder = QUILLBOOK_BENCH_CACHE;
  const std::filesystem::path path = folder / shape.file;
  if (std::filesystem::exists(path)) return path.string();
  std::filesystem::create_directories(folder);
  std::cerr << "making " << path << " (once)...\n";
  std::mt19937 random(20240611);
  archive::ArchiveWriter writer("reader program #1!#" + std::string(1, '\0'));
  // A mix like a real book: every fourth entry a page of text, the rest
  // pictures, sized so that the file comes to the book's size.
  const std::size_t fillerEntries = shape.entries - 2;
  const std::size_t pageFillers = fillerEntries / 4;
  const std::size_t pictureFillers = fillerEntries - pageFillers;
  const std::size_t pictureSize = (shape.totalBytes - kPictureSize - (pageFillers + 1) * kPageSize / 3) / pictureFillers;
  for (std::size_t i = 0; i < fillerEntries; ++i) {
    if (i == fillerEntries / 2) writer.Add(kPageName, PageText(kPageSize, random));
    if (i % 4 == 0)
      writer.Add("chapters/filler" + std::to_string(i) + ".html", PageText(kPageSize, random));
    else
      writer.Add("pics/filler" + std::to_string(i) + ".jpg", Noise(pictureSize, random));
  }
  writer.Add(kPictureName, Noise(kPictureSize, random));
  const std::string book = writer.Finish();
  const std::string partial = path.string() + ".part";
  std::ofstream(partial, std::ios::binary).write(book.data(), static_cast<std::streamsize>(book.size()));
  std::filesystem::rename(partial, path);
  return path.string();
}

// The browser's side of a request, doing nothing but taking the reports.
class TQuietSink final : public platform::com::TInterfacedObject<platform::urlmon::IInternetProtocolSink> {
 public:
  HRESULT Switch(platform::urlmon::PROTOCOLDATA*) override { return S_OK; }
  HRESULT ReportProgress(ULONG, const char16_t*) override { return S_OK; }
  HRESULT ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  HRESULT ReportResult(HRESULT, DWORD, const char16_t*) override { return S_OK; }
};

std::u16string PageUrl(const std::string& name) {
  std::u16string url(eProtocol::kPageUrlPrefixWide);
  url.append(name.begin(), name.end());
  return url;
}

void GetEntryAlone(benchmark::State& state, const std::string& name, std::size_t size) {
  for (auto _ : state) {
    std::string bytes = SimExe::GetEntry(name);
    if (bytes.size() != size) state.SkipWithError("wrong entry size");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void FullRequest(benchmark::State& state, const std::string& name, std::size_t size) {
  ComPtr<platform::com::TComObjectFactory> factory = eProtocol::MakeHandlerFactory();
  ComPtr<TQuietSink> sink(new TQuietSink);
  const std::u16string url = PageUrl(name);
  std::vector<char> buffer(kPiece);
  for (auto _ : state) {
    ComPtr<IInternetProtocol> handler;
    factory->CreateInstance(nullptr, IInternetProtocol::kIid, handler.ReleaseAndGetVoidAddress());
    if (handler->Start(url.c_str(), sink.Get(), nullptr, 0, 0) != S_OK) state.SkipWithError("Start failed");
    std::size_t total = 0;
    for (;;) {
      ULONG read = 0;
      const HRESULT result = handler->Read(buffer.data(), kPiece, &read);
      total += read;
      benchmark::DoNotOptimize(buffer.data());
      if (result == S_FALSE) break;
    }
    if (total != size) state.SkipWithError("wrong body size");
    handler->Terminate(0);
    handler.Reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The window thread's whole part of a request from the web view: the URL
// moniker binding drives the registered handler and takes the body.
void Binding(benchmark::State& state, const std::string& name, std::size_t size) {
  const std::u16string url = PageUrl(name);
  for (auto _ : state) {
    platform::urlmon::BindResult bound = platform::urlmon::BindUrl(url);
    if (bound.body.size() != size) state.SkipWithError("wrong body size");
    benchmark::DoNotOptimize(bound.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Remembers each run's time per iteration for the comparison at the end.
class TRecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred &&
          (run.run_type == Run::RT_Iteration || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")))
        m_seconds[run.run_name.str()] = run.GetAdjustedRealTime() / 1e9 *
                                          (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                           : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                      : 1.0);
  }
  double Seconds(const std::string& name) const {
    auto found = m_seconds.find(name);
    return found == m_seconds.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else
      arguments.push_back(argv[i]);
  }
  const BookShape shape = quick ? BookShape{"protocol-50MB-1000-v2.book", 50'000'000, 1'000}
                                : BookShape{"protocol-500MB-10000-v2.book", 500'000'000, 10'000};
  SimExe::LoadSelfImageFrom(BookPath(shape));
#if !defined(_WIN32)
  // The class registration goes to a key store beside the benchmark's books,
  // not the user's (on Windows the registry is the system's).
  ::setenv("QUILLBOOK_REGISTRY", (std::string(QUILLBOOK_BENCH_CACHE) + "/bench-registry.sqlite3").c_str(), 0);
#endif
  eProtocol::InitializeModule();
  platform::com::TComServer::Instance().Initialize({}, "/opt/books/bench");
  eProtocol::RegisterBookNamespace();
  eProtocol::SetServingSwitch(true);
  // The first look-up builds the archive's index; every request pays only a look-up.
  if (SimExe::GetEntry(kPageName).size() != kPageSize || SimExe::GetEntry(kPictureName).size() != kPictureSize) {
    std::cerr << "the cached book lacks its entries; delete it and run again\n";
    return 1;
  }

  benchmark::RegisterBenchmark("GetEntry/page", GetEntryAlone, kPageName, kPageSize)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("FullRequest/page", FullRequest, kPageName, kPageSize)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Binding/page", Binding, kPageName, kPageSize)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GetEntry/picture", GetEntryAlone, kPictureName, kPictureSize)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FullRequest/picture", FullRequest, kPictureName, kPictureSize)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Binding/picture", Binding, kPictureName, kPictureSize)->Unit(benchmark::kMillisecond);

  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  TRecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  for (const char* way : {"FullRequest", "Binding"}) {
    for (const char* what : {"page", "picture"}) {
      const double alone = reporter.Seconds(std::string("GetEntry/") + what);
      const double full = reporter.Seconds(std::string(way) + "/" + what);
      if (alone <= 0 || full <= 0) continue;
      std::printf("%-12s %-8s %.1f us, GetEntry alone %.1f us: ratio %.3f, added %.1f us\n", way, what, full * 1e6,
                  alone * 1e6, full / alone, (full - alone) * 1e6);
    }
  }
  std::printf("targets: picture ratio at most 1.3 (through the binding 1.2), page at most 20 us added\n");
  eProtocol::UnregisterBookNamespace();
  eProtocol::ReleaseBookNamespace();
  SimExe::ReleaseSelfImage();
  return 0;
}
