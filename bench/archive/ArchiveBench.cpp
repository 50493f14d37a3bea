// Lookup, inflate, index and load speed on synthetic books, each against a
// plain reference: memmem from the first byte, zlib or libdeflate alone, one
// memmem pass, and a raw read() of the file.
//
//   bench_archive            books of 1,000 entries (~50 MB) and 10,000 (~500 MB)
//   bench_archive --quick    the 1,000-entry book only
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/EntryIndex.h"
#include "archive/Inflate.h"
#include "archive/SimExe.h"

namespace {

// Makes or reuses a synthetic book for each shape, copies its bytes and entry names, registers
// timed runs over it and ends by printing ratios between those runs. SimExe keeps one loaded image
// that the books share, so the GetEntry runs first make sure the right book is loaded, while the
// search and inflate references read the book's own copy. The lambdas hold references to books
// that live as long as the process. Ratios are looked up by benchmark name, so the names built at
// registration and in main must agree.
struct BookShape {
  const char* label;
  int entries;
  std::size_t bytes;  // roughly, compressed
};

// A hundred entries share a chapter: entry 1234 becomes PAGES\CHAPTER12\PAGE1234.HTM.
std::string EntryName(int i) { return "PAGES\\CHAPTER" + std::to_string(i / 100) + "\\PAGE" + std::to_string(i) + ".HTM"; }

// HTML-like text drawn from a large vocabulary with numbers mixed in, so it
// compresses about as well as real pages (two to three times).
std::string PageText(std::mt19937& random, std::size_t length) {
  // Built once from its own fixed seed, so the words are the same in each run and making them
  // takes no draws from the caller's generator.
  static std::vector<std::string> vocabulary = [] {
    std::mt19937 words(1);
    std::vector<std::string> list;
    for (int i = 0; i < 5000; ++i) {
      std::string word;
      // The remainder is 0 to 8, so words have 2 to 10 letters.
      const int letters = 2 + static_cast<int>(words() % 9);
      for (int k = 0; k < letters; ++k) word += static_cast<char>('a' + words() % 26);
      list.push_back(word);
    }
    return list;
  }();
  std::string text = "<html><head><title>page</title></head><body>\n";
  // The length is a lower bound: the last token may pass it, and the closing tags come on top.
  while (text.size() < length) {
    // Out of 100 picks, 3 open a paragraph, 3 close one, 2 make a link, 4 a number and the other
    // 88 a word.
    const unsigned pick = random() % 100;
    if (pick < 3) text += "<p>";
    else if (pick < 6) text += "</p>\n";
    else if (pick < 8) text += "<a href=\"page" + std::to_string(random() % 10000) + ".htm\">";
    else if (pick < 12) text += std::to_string(random());
    else text += vocabulary[random() % vocabulary.size()];
    text += ' ';
  }
  return text + "</body></html>\n";
}

std::string Program() {
  std::string program(64 * 1024, 'P');
  // The explicit length of 5 keeps the zero byte in the string. This opening marker is followed by
  // that zero and not by a name, so a search for the marker plus an entry name passes over it.
  program.replace(1000, 5, std::string("#1!#\0", 5));
  return program;
}

// The name carries only the entry count and the size in MiB, such as book-1000-50mb.bin. A change
// to the text or the writer leaves the name as it is, so the cached book must be deleted for the
// change to show.
std::string BookPath(const BookShape& shape) {
  std::filesystem::create_directories(QUILLBOOK_BENCH_CACHE);
  return std::string(QUILLBOOK_BENCH_CACHE) + "/book-" + std::to_string(shape.entries) + "-" +
         std::to_string(shape.bytes >> 20) + "mb.bin";
}

// Makes the book with the writer once and keeps it for later runs.
std::string EnsureBook(const BookShape& shape) {
  const std::string path = BookPath(shape);
  if (std::filesystem::exists(path)) return path;
  std::fprintf(stderr, "making %s ...\n", path.c_str());
  // Seeding with the entry count gives the same book whenever that shape is made again.
  std::mt19937 random(static_cast<unsigned>(shape.entries));
  // With 50 MiB and 1,000 entries this is 52,428 bytes an entry, times 5/2 = 131,070 bytes of
  // text. The lengths drawn below then run from 65,535 to 196,604.
  archive::ArchiveWriter writer(Program());
  // Page sizes vary around the mean; compression is about 2.5 to 1.
  const std::size_t mean = shape.bytes / static_cast<std::size_t>(shape.entries) * 5 / 2;
  for (int i = 0; i < shape.entries; ++i) {
    const std::size_t length = mean / 2 + random() % mean;
    writer.Add(EntryName(i), PageText(random, length));
  }
  const std::string book = writer.Finish();
  // The temporary stream closes at the end of this statement, before the rename. A run broken off
  // while writing leaves only the .part name, which the exists test above does not take for a
  // finished book.
  std::ofstream(path + ".part", std::ios::binary).write(book.data(), static_cast<std::streamsize>(book.size()));
  std::filesystem::rename(path + ".part", path);
  return path;
}

std::size_t FindPlain(std::string_view image, const std::string& pattern) {
  const void* hit = memmem(image.data(), image.size(), pattern.data(), pattern.size());
  return hit == nullptr ? std::string::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - image.data());
}

// The lookup as the plain rules read: two memmem searches from byte 0.
std::string PlainGetEntry(std::string_view image, const std::string& name) {
  const std::string opening = "#1!#" + name + "\xB6";
  const std::size_t found = FindPlain(image, opening);
  if (found == std::string::npos) return {};
  const std::size_t start = found + opening.size();
  // This search also starts at byte 0, not at the entry, so its cost grows with the entry's
  // position just as the first one's does.
  const std::size_t end = FindPlain(image, "!2!#" + name);
  // A closing marker that is missing or lies before the data gives an empty range instead of a
  // wrapped length.
  const std::size_t stop = (end == std::string::npos || end <= start) ? start : end;
  return SimExe::ZlibInflate(image.substr(start, stop - start));
}

// The name must be in the image. A whole index is built for this one lookup, so call it outside
// the timed loop. The view points into the image, which must outlive it.
std::string_view EntryData(std::string_view image, const std::string& name) {
  const auto location = SimExe::EntryIndex(image).Locate(name);
  return image.substr(location->dataStart, location->dataEnd - location->dataStart);
}

// zlib inflating into a buffer of the known size, the least zlib can do.
std::size_t ZlibIntoKnownSize(std::string_view data, char* out, std::size_t room) {
  z_stream stream{};
  inflateInit(&stream);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out);
  stream.avail_out = static_cast<uInt>(room);
  // With all input and enough room given at once, Z_FINISH lets zlib decode in a single call,
  // straight into the output.
  inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  return produced;
}

struct LoadedBook {
  std::string path;
  std::string image;
  std::vector<std::string> names;
};

// The lambdas keep references to these books. Map nodes do not move when another book is added, so
// the references to the first stay valid.
std::map<std::string, LoadedBook>& Books() {
  static std::map<std::string, LoadedBook> books;
  return books;
}

void UseBook(const LoadedBook& book) {
  // Books are told apart by image size alone, so two shapes must not produce files of equal size.
  // After a LoadSelfImage run nothing is loaded, and the book is read again here.
  if (SimExe::SelfImage().size() != book.image.size()) SimExe::LoadSelfImageFrom(book.path);
  // The first lookup builds the index; doing it here keeps that cost out of the timed loop.
  SimExe::GetEntry("WARM UP THE INDEX");
}

std::string Target(const LoadedBook& book, const std::string& which) {
  if (which == "last") return book.names.back();
  // A fixed place and not a new draw, so that all runs time the same entry: number 370 of 1,000
  // names.
  if (which == "random") return book.names[book.names.size() * 37 / 100];
  return "PAGES\\NOT THERE.HTM";
}

void RegisterFor(const std::string& label, const LoadedBook& book) {
  for (const std::string which : {"last", "random", "absent"}) {
    const std::string name = Target(book, which);
    benchmark::RegisterBenchmark(("GetEntry/" + label + "/" + which).c_str(), [&book, name](benchmark::State& state) {
      UseBook(book);
      for (auto _ : state) benchmark::DoNotOptimize(SimExe::GetEntry(name));
    });
    benchmark::RegisterBenchmark(("PlainSearch/" + label + "/" + which).c_str(), [&book, name](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(PlainGetEntry(book.image, name));
    });
    // An absent entry has no data, so the inflate-only references below do not apply to it.
    if (which == "absent") continue;
    benchmark::RegisterBenchmark(("ZlibAlone/" + label + "/" + which).c_str(), [&book, name](benchmark::State& state) {
      const std::string_view data = EntryData(book.image, name);
      for (auto _ : state) benchmark::DoNotOptimize(SimExe::ZlibInflate(data));
    });
    benchmark::RegisterBenchmark(("ZlibKnownSize/" + label + "/" + which).c_str(), [&book, name](benchmark::State& state) {
      const std::string_view data = EntryData(book.image, name);
      // Inflated once, untimed, to learn the size the buffer needs.
      const std::size_t size = SimExe::ZlibInflate(data).size();
      std::unique_ptr<char[]> out(new char[size]);
      for (auto _ : state) benchmark::DoNotOptimize(ZlibIntoKnownSize(data, out.get(), size));
    });
    benchmark::RegisterBenchmark(("LibdeflateKnownSize/" + label + "/" + which).c_str(),
                                 [&book, name](benchmark::State& state) {
                                   const std::string_view data = EntryData(book.image, name);
                                   const std::size_t size = SimExe::ZlibInflate(data).size();
                                   std::unique_ptr<char[]> out(new char[size]);
                                   // One decompressor serves all iterations, so its allocation is
                                   // not timed.
                                   libdeflate_decompressor* d = libdeflate_alloc_decompressor();
                                   for (auto _ : state) {
                                     std::size_t produced = 0;
                                     benchmark::DoNotOptimize(libdeflate_zlib_decompress(d, data.data(), data.size(),
                                                                                         out.get(), size, &produced));
                                   }
                                   libdeflate_free_decompressor(d);
                                 });
  }
  benchmark::RegisterBenchmark(("IndexBuild/" + label).c_str(), [&book](benchmark::State& state) {
    // Kept outside the loop so that the counters can report the last index after it is gone.
    // Freeing the index falls within the timed iteration.
    std::size_t markers = 0;
    std::size_t memory = 0;
    for (auto _ : state) {
      SimExe::EntryIndex index(book.image);
      markers = index.MarkerCount();
      memory = index.MemoryBytes();
      benchmark::DoNotOptimize(markers);
    }
    state.counters["markers"] = static_cast<double>(markers);
    state.counters["bytes_per_marker"] = static_cast<double>(memory) / static_cast<double>(markers);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("MemmemPass/" + label).c_str(), [&book](benchmark::State& state) {
    // The pattern is meant not to occur, so that memmem has to run through the whole image.
    const std::string absent = "#ABSENT!12!#";
    for (auto _ : state) benchmark::DoNotOptimize(FindPlain(book.image, absent));
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("LoadSelfImage/" + label).c_str(), [&book](benchmark::State& state) {
    for (auto _ : state) {
      SimExe::LoadSelfImageFrom(book.path);
      benchmark::DoNotOptimize(SimExe::SelfImage().data());
      // Released in each iteration so that the next one really loads again; the release is timed
      // too.
      SimExe::ReleaseSelfImage();
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("RawRead/" + label).c_str(), [&book](benchmark::State& state) {
    for (auto _ : state) {
      const int fd = ::open(book.path.c_str(), O_RDONLY);
      // new char[] does not clear the memory, so the time holds the allocation and the reads but
      // no zeroing pass.
      std::unique_ptr<char[]> buffer(new char[book.image.size()]);
      std::size_t done = 0;
      while (done < book.image.size()) {
        // read may return fewer bytes than asked, so it is repeated until the image size is
        // reached; end of file or an error stops it.
        const ssize_t got = ::read(fd, buffer.get() + done, book.image.size() - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
      ::close(fd);
      benchmark::DoNotOptimize(buffer.get());
    }
  })->Unit(benchmark::kMillisecond);
}

// Prints each run as usual and keeps the times for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Times come in each run's own unit, and dividing by its multiplier gives seconds: 250 ms /
      // 1000 = 0.25. This makes runs in different units comparable. A later run of the same name
      // replaces the earlier one.
      m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  // Divides the time of a by that of b, so 3 ms against 2 ms prints 1.5. When either did not run,
  // for example because of a benchmark filter, nothing is printed.
  void PrintRatio(const std::string& what, const std::string& a, const std::string& b) const {
    const auto x = m_seconds.find(a);
    const auto y = m_seconds.find(b);
    if (x == m_seconds.end() || y == m_seconds.end()) return;
    std::printf("%-44s %10.4g x  (%s / %s)\n", what.c_str(), x->second / y->second, a.c_str(), b.c_str());
  }
  double Seconds(const std::string& name) const {
    const auto x = m_seconds.find(name);
    return x == m_seconds.end() ? 0 : x->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Taken out here because the flag is this program's own; the rest, program name included, goes
    // to the benchmark library.
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  std::vector<BookShape> shapes = {{"1k-50MB", 1000, std::size_t{50} << 20}};
  if (!quick) shapes.push_back({"10k-500MB", 10000, std::size_t{500} << 20});

  for (const BookShape& shape : shapes) {
    LoadedBook& book = Books()[shape.label];
    book.path = EnsureBook(shape);
    SimExe::LoadSelfImageFrom(book.path);
    // A copy of its own, because the shared image is released below and later replaced by other
    // loads.
    book.image = std::string(SimExe::SelfImage());
    SimExe::ScanEntryNames([&](const std::string& name) { book.names.push_back(name); });
    SimExe::ReleaseSelfImage();
    RegisterFor(shape.label, book);
  }

  int count = static_cast<int>(args.size());
  // Initialize removes the flags it knows and lowers count to match.
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nRatios (lower is better):\n");
  for (const BookShape& shape : shapes) {
    const std::string l = shape.label;
    for (const std::string which : {"last", "random"}) {
      reporter.PrintRatio(l + " GetEntry " + which + " vs zlib alone", "GetEntry/" + l + "/" + which,
                          "ZlibAlone/" + l + "/" + which);
      reporter.PrintRatio(l + " GetEntry " + which + " vs zlib known size", "GetEntry/" + l + "/" + which,
                          "ZlibKnownSize/" + l + "/" + which);
      reporter.PrintRatio(l + " GetEntry " + which + " vs libdeflate alone", "GetEntry/" + l + "/" + which,
                          "LibdeflateKnownSize/" + l + "/" + which);
      reporter.PrintRatio(l + " GetEntry " + which + " vs plain search", "GetEntry/" + l + "/" + which,
                          "PlainSearch/" + l + "/" + which);
    }
    reporter.PrintRatio(l + " GetEntry absent vs plain search", "GetEntry/" + l + "/absent",
                        "PlainSearch/" + l + "/absent");
    // Printed as an absolute time, seconds times 1e6; it shows 0 when that run was filtered out.
    std::printf("%-44s %10.4g us\n", (l + " GetEntry absent").c_str(),
                reporter.Seconds("GetEntry/" + l + "/absent") * 1e6);
    reporter.PrintRatio(l + " index build vs one memmem pass", "IndexBuild/" + l, "MemmemPass/" + l);
    reporter.PrintRatio(l + " LoadSelfImage vs raw read", "LoadSelfImage/" + l, "RawRead/" + l);
  }
  benchmark::Shutdown();
  return 0;
}
