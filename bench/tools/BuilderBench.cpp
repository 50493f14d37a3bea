// Time and peak memory of building a book from a folder of pages:
//
//   in memory, 1 thread   every file read into memory, the whole book made
//                         with ArchiveWriter on one thread, then written (the
//                         way the builder worked before it streamed), then
//                         checked with quillbook-pack check, as a build is
//   quillbook-pack -j 1   the streaming builder on one thread
//   quillbook-pack        the streaming builder on every core
//
// Each runs in a child process of its own, so its peak resident memory is
// its own, and before each the folder's bytes are read through once, so that
// every run finds them in the page cache alike. The runs take turns for a
// few rounds and the median of each is shown. Two pairs compare one change
// each: every core against --jobs 1 (both streaming), and streaming against
// in memory (both on one core). The folder (pages of about 50 KB and
// pictures of 1 to 5 MB) is made once under build/bench-books and kept.
//
//   bench_tools_builder [--runs N]           about 430 MB of content
//   bench_tools_builder --quick [--runs N]   about 80 MB
//   bench_tools_builder --large [--runs N]   about 790 MB
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/ArchiveWriter.h"

namespace {

namespace fs = std::filesystem;

struct FolderShape {
  const char* label;
  int pages;
  int pictures;
};

constexpr FolderShape kFull = {"full", 5000, 60};
constexpr FolderShape kQuick = {"quick", 1000, 10};
// The size of the large book that the builder was first measured on.
constexpr FolderShape kLarge = {"large", 10001, 100};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Five thousand made-up words of 2 to 10 letters.
const std::vector<std::string>& Vocabulary() {
  static std::vector<std::string> words;
  if (words.empty()) {
    std::mt19937 letters(7);
    words.resize(5000);
    for (std::string& word : words) {
      word.resize(2 + letters() % 9);
      for (char& c : word) c = static_cast<char>('a' + letters() % 26);
    }
  }
  return words;
}

// Text of an HTML page that compresses about as much as real pages do, with
// links to other pages of the folder, as in a real book.
std::string PageText(std::mt19937& random, std::size_t length, int pages) {
  const std::vector<std::string>& vocabulary = Vocabulary();
  std::string text = "<html><head><title>page</title></head><body>\n";
  while (text.size() < length) {
    const unsigned pick = random() % 100;
    if (pick < 3) {
      text += "<p>";
    } else if (pick < 5) {
      const int target = static_cast<int>(random() % static_cast<unsigned>(pages));
      text.append("<a href=\"../chapter").append(std::to_string(target / 100)).append("/p");
      text.append(std::to_string(target)).append(".htm\">");
    } else if (pick < 9) {
      text += std::to_string(random());
    } else {
      text += vocabulary[random() % vocabulary.size()];
    }
    text += ' ';
  }
  return text + "</body></html>\n";
}

// Makes the folder once; a marker file says it is complete.
fs::path Folder(const FolderShape& shape) {
  const fs::path folder = fs::path(QUILLBOOK_BENCH_CACHE) / std::string("builder-v2-").append(shape.label);
  if (fs::exists(folder / ".complete")) return folder;
  std::printf("making %s (once)...\n", folder.c_str());
  std::fflush(stdout);
  fs::remove_all(folder);
  std::mt19937 random(12);
  for (int i = 0; i < shape.pages; ++i) {
    const fs::path page = folder / "pages" / std::string("chapter").append(std::to_string(i / 100)) /
                          std::string("p").append(std::to_string(i)).append(".htm");
    fs::create_directories(page.parent_path());
    std::ofstream(page, std::ios::binary) << PageText(random, 40000 + random() % 20000, shape.pages);
  }
  for (int i = 0; i < shape.pictures; ++i) {
    std::string bytes(1000000 + random() % 4000000, '\0');
    for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
      const std::uint32_t word = static_cast<std::uint32_t>(random());
      std::memcpy(bytes.data() + k, &word, 4);
    }
    fs::create_directories(folder / "pages" / "pictures");
    std::ofstream(folder / "pages" / "pictures" / std::string("picture").append(std::to_string(i)).append(".jpg"), std::ios::binary) << bytes;
  }
  std::ofstream(folder / ".complete") << "done\n";
  return folder;
}

// Reads every file of the folder to its end, so that its pages are in the
// page cache for the run that follows, as for every other run.
void WarmPageCache(const fs::path& folder) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
}

// Whether two files hold the same bytes, read a piece at a time: the
// benchmark itself stays small, since a child started from it counts what
// it held at the start in its own peak.
bool SameBytes(const fs::path& a, const fs::path& b) {
  if (!fs::exists(a) || !fs::exists(b) || fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  std::vector<char> x(std::size_t{1} << 20);
  std::vector<char> y(x.size());
  while (left && right) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() || !std::equal(x.begin(), x.begin() + left.gcount(), y.begin())) return false;
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

struct Run {
  double seconds = 0;
  double peakMegabytes = 0;
  bool ok = false;
};

// Runs body in a child process and measures it from outside.
Run Measure(const std::function<int()>& body) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs quillbook-pack in this process with its messages dropped (the folder
// has no settings, which the build's check points out; a failure still
// shows as FAILED in the table).
int ExecPack(std::vector<std::string> args) {
  args.insert(args.begin(), QUILLBOOK_PACK_PATH);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  return 127;
}

// The former builder's shape: every page read, the book made in memory on
// one thread, then written out; then checked as the streaming builder
// checks what it built, so that the pair differs in the streaming alone.
int InMemoryBuild(const fs::path& pages, const fs::path& output) {
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(pages)) {
    if (entry.is_regular_file()) files.emplace_back(entry.path().lexically_relative(pages).generic_string(), entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return archive::StoredName(a.first) < archive::StoredName(b.first);
  });
  archive::ArchiveWriter writer(ReadAll(QUILLBOOK_READER_PATH));
  for (const auto& [name, path] : files) writer.Add(name, ReadAll(path));
  {
    const std::string book = writer.Finish();
    std::ofstream(output, std::ios::binary) << book;
  }
  // The peak of this process so far stays its peak after the exec.
  return ExecPack({"check", output.string()});
}

int PackBuild(const fs::path& pages, const fs::path& output, const char* jobs) {
  std::vector<std::string> args = {"build", pages.string(), "-o", output.string(), "--reader", QUILLBOOK_READER_PATH};
  if (jobs) {
    args.push_back("--jobs");
    args.push_back(jobs);
  }
  return ExecPack(args);
}

}  // namespace

int main(int argc, char** argv) {
  FolderShape shape = kFull;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") shape = kQuick;
    else if (argument == "--large") shape = kLarge;
    else if (argument == "--runs" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
  }
  const fs::path folder = Folder(shape);
  const fs::path pages = folder / "pages";
  const fs::path work = folder / "out";
  fs::create_directories(work);

  std::printf("folder: %d pages, %d pictures, %.0f MB; %u cores; %d rounds, medians shown\n", shape.pages,
              shape.pictures, static_cast<double>(FolderBytes(pages)) / 1e6, std::thread::hardware_concurrency(),
              rounds);
  struct Row {
    const char* label;
    fs::path output;
    std::function<int()> build;
    std::vector<double> seconds;
    std::vector<double> peaks;
    bool ok = true;
    double Seconds() const { return Median(seconds); }
    double Peak() const { return Median(peaks); }
  };
  std::vector<Row> rows = {
      {"in memory, 1 thread", work / "in-memory", {}, {}, {}},
      {"quillbook-pack -j 1", work / "stream-1", {}, {}, {}},
      {"quillbook-pack", work / "stream-all", {}, {}, {}},
  };
  rows[0].build = [&] { return InMemoryBuild(pages, rows[0].output); };
  rows[1].build = [&] { return PackBuild(pages, rows[1].output, "1"); };
  rows[2].build = [&] { return PackBuild(pages, rows[2].output, nullptr); };
  bool same = true;
  const fs::path reference = work / "reference";
  fs::remove(reference);
  for (int round = 0; round < rounds; ++round) {
    for (Row& row : rows) {
      // Each run writes a new book, finds the folder in the page cache and
      // has the disk to itself.
      fs::remove(row.output);
      WarmPageCache(pages);
      ::sync();
      const Run run = Measure(row.build);
      row.ok = row.ok && run.ok;
      row.seconds.push_back(run.seconds);
      row.peaks.push_back(run.peakMegabytes);
      if (!fs::exists(reference)) fs::copy_file(row.output, reference);
      same = same && SameBytes(row.output, reference);
    }
  }

  std::printf("\n%-22s %9s %10s  %s\n", "build", "time s", "peak MB", "book");
  for (const Row& row : rows) {
    std::printf("%-22s %9.2f %10.1f  %s\n", row.label, row.Seconds(), row.Peak(),
                !row.ok ? "FAILED" : same ? "identical" : "DIFFERENT");
  }
  // Each pair changes one thing.
  auto pair = [](const char* label, const Row& changed, const Row& reference) {
    std::printf("%-52s %6.2f x time  %6.2f x peak\n", label, changed.Seconds() / reference.Seconds(),
                changed.Peak() / reference.Peak());
  };
  std::printf("\n");
  pair("every core / --jobs 1 (streaming, same builder)", rows[2], rows[1]);
  pair("streaming / in memory (one core each)", rows[1], rows[0]);
  std::printf("book: %.0f MB\ntargets: peak of every build that streams <= 300 MB\n",
              static_cast<double>(fs::file_size(reference)) / 1e6);
  for (const Row& row : rows) fs::remove(row.output);
  fs::remove(reference);
  return same ? 0 : 1;
}
