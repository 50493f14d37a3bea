// Process start to first page, page-to-page navigation and resident memory
// of the reader on a large book, in protocol mode and in folder mode, each
// against a bare WebKitGTK program (bench_bare_webview) opening the same
// pages from a plain folder. Memory is the resident memory of the whole
// process tree (the program and the web processes it started) at the first
// page, in MB, whatever it is made of: the book's own mapped pages count.
//
//   bench_startup [--quick] [--runs N]     needs a display (xvfb-run)
//
// The pages tell the benchmark when they are shown: each one, once loaded,
// asks this program for a tiny picture over a local socket and then opens the
// next page by a link written in small letters (the book stores its names in
// capitals, so folder mode has to find them in any letter case). No hook in
// the reader is needed; the bare program sees the very same pages.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LargeBook.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kNavigationPages = 30;

// Answers every request with "204 No Content" and notes when each path was
// first asked for.
class Beacon {
 public:
  Beacon() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_socket, 64) != 0)
      throw std::runtime_error("cannot listen on the loopback interface");
    socklen_t length = sizeof address;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~Beacon() {
    ::shutdown(m_socket, SHUT_RDWR);
    ::close(m_socket);
    m_thread.join();
  }
  int Port() const { return m_port; }

  void Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen.clear();
  }
  // The time the path was first asked for, waiting up to timeout for it.
  std::optional<Clock::time_point> WaitFor(const std::string& path, std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_changed.wait_for(lock, timeout, [&] { return m_seen.count(path) != 0; })) return std::nullopt;
    return m_seen[path];
  }

 private:
  void Serve() {
    for (;;) {
      const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      const Clock::time_point now = Clock::now();
      char request[2048];
      const ssize_t got = ::recv(client, request, sizeof request - 1, 0);
      const std::string text(request, got > 0 ? static_cast<std::size_t>(got) : 0);
      const std::size_t start = text.find(' ');
      const std::size_t end = text.find_first_of(" ?", start + 1);
      if (start != std::string::npos && end != std::string::npos) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_seen.emplace(text.substr(start + 1, end - start - 1), now);
        m_changed.notify_all();
      }
      const char answer[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
      ::send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int m_socket = -1;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<std::string, Clock::time_point> m_seen;
};

// A page that reports itself once loaded, then opens next (if any). With no
// beacon path it opens next at once: the pages between the first and the
// last of the navigation chain do not report, so that the figure holds the
// pages' loads and not the benchmark's own requests, which in the reader go
// through its proxy like every http request.
std::string ReportingPage(const std::string& title, const std::string& beaconPath, const std::string& next, int port) {
  std::string page = "<html><head><title>" + title + "</title></head><body><h1>" + title +
                     "</h1><p>Opened by the start-up benchmark.</p><script>\n"
                     "window.onload = function () {\n";
  const std::string go = "location.href = '" + next + "';";
  if (beaconPath.empty()) return page + "  " + go + "\n};\n</script></body></html>\n";
  page += "  var ping = new Image();\n";
  if (!next.empty()) page += "  ping.onload = ping.onerror = function () { " + go + " };\n";
  page += "  ping.src = 'http://127.0.0.1:" + std::to_string(port) + beaconPath + "?' + Date.now();\n};\n</script></body></html>\n";
  return page;
}

std::string NavigationName(int k) { return "PAGES/NAV" + std::to_string(k) + ".HTM"; }

// Name (as stored) and content of every reporting page: the start page, then
// a chain of pages in the same folder as the book's 10,000 pages.
std::vector<std::pair<std::string, std::string>> ReportingPages(int port) {
  std::vector<std::pair<std::string, std::string>> pages;
  pages.emplace_back("INDEX.HTM", ReportingPage("First page", "/first", "pages/nav0.htm", port));
  for (int k = 0; k < kNavigationPages; ++k) {
    const std::string next = k + 1 < kNavigationPages ? "nav" + std::to_string(k + 1) + ".htm" : "";
    const bool reports = k == 0 || k + 1 == kNavigationPages;
    pages.emplace_back(NavigationName(k),
                       ReportingPage("Page " + std::to_string(k), reports ? "/nav/" + std::to_string(k) : "", next, port));
  }
  return pages;
}

std::string SettingsText(bool folderMode) {
  return std::string("[cSettings]\r\nDATA=00000000000000000") + (folderMode ? "1" : "0") +
         "\r\nhome=index.htm\r\n[cEve]\r\nwidth=900\r\nheight=680\r\n[cInfo]\r\ntitle=Bench\r\n";
}

struct Paths {
  std::string cache = QUILLBOOK_BENCH_CACHE;
  std::string reader = QUILLBOOK_READER;
  std::string bare = QUILLBOOK_BARE_WEBVIEW;
};

// The same long-lived book for every run, with reporting pages for this
// run's port in front of the cached entries.
std::string MakeBook(const Paths& paths, const benchbook::Shape& shape, bool folderMode, int port) {
  const std::string entries = benchbook::EnsureEntries(shape, paths.cache);
  std::string head = benchbook::ReadWholeFile(paths.reader);
  head += benchbook::Entry("XSE1.MOXE", SettingsText(folderMode));
  for (const auto& [name, content] : ReportingPages(port)) head += benchbook::Entry(name, content);
  const std::string book = paths.cache + "/startup-" + (folderMode ? "folder-" : "protocol-") + shape.label;
  benchbook::WriteBook(book, head, entries, true);
  return book;
}

// The same pages as plain files, link case and all, for the bare program.
std::string MakePlainFolder(const Paths& paths, const benchbook::Shape& shape, int port) {
  const std::string folder = paths.cache + "/plain-" + shape.label;
  benchbook::EnsurePlainFolder(shape, benchbook::EnsureEntries(shape, paths.cache), folder);
  for (auto [name, content] : ReportingPages(port)) {
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
  }
  return folder;
}

// Resident memory of a process and of every process it started.
struct Memory {
  double treeMb = 0;      // all processes of the tree
  double anonMb = 0;      // anonymous memory of the first process
  double bookFileMb = 0;  // pages of the book file resident in the first process
};

std::map<std::string, long> StatusFields(int pid) {
  std::map<std::string, long> fields;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    long kb = 0;
    if (value >> kb) fields[line.substr(0, colon)] = kb;
  }
  return fields;
}

std::vector<int> ProcessTree(int root) {
  std::map<int, int> parents;
  for (const auto& item : fs::directory_iterator("/proc")) {
    const std::string name = item.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(item.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  std::vector<int> tree = {root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (std::find(tree.begin(), tree.end(), parent) != tree.end() && std::find(tree.begin(), tree.end(), pid) == tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
    }
  }
  return tree;
}

Memory MeasureMemory(int pid, const std::string& bookPath) {
  Memory memory;
  for (const int member : ProcessTree(pid)) memory.treeMb += StatusFields(member)["VmRSS"] / 1024.0;
  memory.anonMb = StatusFields(pid)["RssAnon"] / 1024.0;
  if (!bookPath.empty()) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    const std::string canonical = fs::canonical(bookPath).string();
    bool inBook = false;
    for (std::string line; std::getline(smaps, line);) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
        inBook = line.size() >= canonical.size() && line.compare(line.size() - canonical.size(), canonical.size(), canonical) == 0;
      } else if (inBook && line.rfind("Rss:", 0) == 0) {
        memory.bookFileMb += std::stol(line.substr(4)) / 1024.0;
      }
    }
  }
  return memory;
}

struct RunResult {
  double firstPageMs = 0;
  double navigationMs = 0;  // per page
  Memory memory;
};

int Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> environment(extraEnvironment);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + arguments[0]);
  return pid;
}

void Stop(int pid) {
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::optional<RunResult> RunOnce(Beacon& beacon, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, const std::string& bookPath) {
  beacon.Reset();
  const Clock::time_point start = Clock::now();
  const int pid = Spawn(arguments, environment);
  RunResult result;
  const auto first = beacon.WaitFor("/first", std::chrono::seconds(180));
  if (!first) {
    std::fprintf(stderr, "%s showed no first page\n", arguments[0].c_str());
    Stop(pid);
    return std::nullopt;
  }
  result.firstPageMs = std::chrono::duration<double, std::milli>(*first - start).count();
  result.memory = MeasureMemory(pid, bookPath);
  const auto navStart = beacon.WaitFor("/nav/0", std::chrono::seconds(60));
  const auto navEnd = beacon.WaitFor("/nav/" + std::to_string(kNavigationPages - 1), std::chrono::seconds(120));
  if (navStart && navEnd)
    result.navigationMs = std::chrono::duration<double, std::milli>(*navEnd - *navStart).count() / (kNavigationPages - 1);
  Stop(pid);
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Summary {
  double firstPageMs = 0;
  double navigationMs = 0;
  Memory memory;  // of the median-time run... the medians of each figure
};

Summary Summarise(const std::vector<RunResult>& runs) {
  std::vector<double> first, nav, tree, anon, book;
  for (const auto& r : runs) {
    first.push_back(r.firstPageMs);
    nav.push_back(r.navigationMs);
    tree.push_back(r.memory.treeMb);
    anon.push_back(r.memory.anonMb);
    book.push_back(r.memory.bookFileMb);
  }
  return {Median(first), Median(nav), {Median(tree), Median(anon), Median(book)}};
}

}  // namespace

int main(int argc, char** argv) {
  const benchbook::Options options = benchbook::ParseOptions(argc, argv);
  const bool quick = options.quick;
  const int runs = options.runs;
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run -a -s \"-screen 0 1280x1024x24\"\n");
    return 2;
  }
  const Paths paths;
  const benchbook::Shape shape = quick ? benchbook::SmallShape() : benchbook::LargeShape();
  Beacon beacon;
  const std::string scratch = paths.cache + "/startup-home";
  fs::create_directories(scratch + "/tmp");
  const std::vector<std::string> environment = {
      "TMPDIR=" + scratch + "/tmp", "QUILLBOOK_REGISTRY=" + scratch + "/registry.sqlite3",
      "XDG_CONFIG_HOME=" + scratch + "/config", "XDG_DATA_HOME=" + scratch + "/data",
      "XDG_CACHE_HOME=" + scratch + "/cache", "WEBKIT_DISABLE_DMABUF_RENDERER=1", "NO_AT_BRIDGE=1"};

  const std::string protocolBook = MakeBook(paths, shape, false, beacon.Port());
  const std::string folderBook = MakeBook(paths, shape, true, beacon.Port());
  const std::string plainFolder = MakePlainFolder(paths, shape, beacon.Port());
  const std::vector<std::string> bareArguments = {paths.bare, "file://" + fs::canonical(plainFolder).string() + "/index.htm"};

  struct Mode {
    const char* label;
    std::vector<std::string> arguments;
    std::string book;
    std::vector<RunResult> results;
  };
  std::vector<Mode> modes = {{"reader, protocol mode", {protocolBook}, protocolBook, {}},
                             {"reader, folder mode", {folderBook}, folderBook, {}},
                             {"bare WebKitGTK program", bareArguments, "", {}}};
  // Memory and start-up time against the book's size: the same start with
  // a book of a tenth of the size, in the same rounds.
  if (!quick) {
    const std::string tenthBook = MakeBook(paths, benchbook::TenthShape(), false, beacon.Port());
    modes.push_back({"reader, protocol, 1/10 book", {tenthBook}, tenthBook, {}});
    std::printf("1/10 book: %.0f MB\n", static_cast<double>(fs::file_size(tenthBook)) / 1048576.0);
  }
  std::printf("book: %d pages and %d pictures, %.0f MB; %d runs after one warm-up\n", shape.pages, shape.pictures,
              static_cast<double>(fs::file_size(protocolBook)) / 1048576.0, runs);
  // Runs take turns, so that a slow moment of the machine falls on all.
  for (int run = 0; run <= runs; ++run) {
    for (Mode& mode : modes) {
      // What the last run left for the system to do (writing back and
      // removing an extracted book) is finished before the next starts.
      ::sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const auto result = RunOnce(beacon, mode.arguments, environment, mode.book);
      if (result && run > 0) mode.results.push_back(*result);
    }
  }

  std::printf("\n%-26s %12s %14s %12s %12s %14s\n", "", "first page", "next page", "memory", "anonymous", "book pages");
  std::printf("%-26s %12s %14s %12s %12s %14s\n", "", "ms", "ms", "MB (tree)", "MB", "resident MB");
  std::vector<Summary> summaries;
  for (const Mode& mode : modes) {
    summaries.push_back(Summarise(mode.results));
    const Summary& s = summaries.back();
    std::printf("%-26s %12.0f %14.1f %12.1f %12.1f %14.1f\n", mode.label, s.firstPageMs, s.navigationMs, s.memory.treeMb,
                s.memory.anonMb, s.memory.bookFileMb);
  }
  const Summary& protocol = summaries[0];
  const Summary& folder = summaries[1];
  const Summary& bare = summaries[2];
  if (bare.firstPageMs <= 0) return 1;
  std::printf("\nRatios (lower is better):\n");
  std::printf("%-58s %8.2f x\n", "first page, protocol mode / bare program", protocol.firstPageMs / bare.firstPageMs);
  std::printf("%-58s %8.2f x\n", "first page, folder mode / bare program", folder.firstPageMs / bare.firstPageMs);
  if (bare.navigationMs > 0) {
    std::printf("%-58s %8.2f x\n", "next page, folder mode / bare program (plain folder)", folder.navigationMs / bare.navigationMs);
    std::printf("%-58s %8.2f x\n", "next page, protocol mode / bare program", protocol.navigationMs / bare.navigationMs);
  }

  // Memory of the process trees at the first page, side by side, against
  // the bare program's tree; the reader's includes every page of the book
  // still resident in it.
  std::printf("\nMemory at the first page, whole process tree (MB; target: reader <= bare + 50):\n");
  std::printf("%-58s %8.1f MB\n", "bare WebKitGTK program", bare.memory.treeMb);
  std::printf("%-58s %8.1f MB  (bare %+.1f)\n", "reader, protocol mode", protocol.memory.treeMb,
              protocol.memory.treeMb - bare.memory.treeMb);
  std::printf("%-58s %8.1f MB  (bare %+.1f)\n", "reader, folder mode", folder.memory.treeMb,
              folder.memory.treeMb - bare.memory.treeMb);
  std::printf("%-58s %8.1f MB\n", "anonymous memory of the reader beyond the bare program",
              protocol.memory.anonMb - bare.memory.anonMb);

  if (!quick) {
    const Summary& tenth = summaries[3];
    const benchbook::Shape tenthShape = benchbook::TenthShape();
    const double extraEntries = (shape.pages + shape.pictures) - (tenthShape.pages + tenthShape.pictures);
    std::printf("%-58s %8.1f MB  (bare %+.1f; large book %+.1f; target: within 10)\n",
                "reader, protocol mode, 1/10 book", tenth.memory.treeMb, tenth.memory.treeMb - bare.memory.treeMb,
                protocol.memory.treeMb - tenth.memory.treeMb);
    std::printf("%-58s %8.2f x\n", "first page, protocol mode, large book / 1/10 book",
                protocol.firstPageMs / tenth.firstPageMs);
    std::printf("%-58s %8.1f bytes\n", "anonymous memory per extra entry (large vs 1/10 book)",
                (protocol.memory.anonMb - tenth.memory.anonMb) * 1048576.0 / extraEntries);
  }
  return 0;
}
