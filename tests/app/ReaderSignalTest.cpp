// The built reader as a process: a termination signal at any moment of its
// start ends it with its clean-up done, and a folder left by a reader that
// was killed outright is removed by the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReaderProgram() { return std::string(std::getenv("QUILLBOOK_BINARY_DIR")) + "/app/quillbook"; }

template <typename F>
bool WaitFor(F predicate, std::chrono::milliseconds limit, std::chrono::milliseconds pause = 20ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(pause);
  }
  return predicate();
}

// Whether a window of that title is on screen.
bool WindowShown(const std::string& title) {
  const std::string command = "timeout 5 xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One reader process, killed at the end of the test if it is still there.
class Reader {
 public:
  explicit Reader(const std::string& book) {
    m_pid = ::fork();
    if (m_pid == 0) {
      ::execl(book.c_str(), book.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Reader() {
    if (m_exit) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void Signal(int signal) const { ::kill(m_pid, signal); }
  // The exit code, or 128 + the signal that ended it; nothing while it runs.
  std::optional<int> WaitExit(std::chrono::milliseconds limit) {
    WaitFor([this] { return Poll(); }, limit);
    return m_exit;
  }

 private:
  bool Poll() {
    if (m_exit) return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  pid_t m_pid = -1;
  std::optional<int> m_exit;
};

// The folders that folder mode makes in the temporary folder.
std::vector<fs::path> TempFolders() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(std::getenv("TMPDIR"))) {
    if (entry.is_directory() && entry.path().filename().string().rfind("TMP", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

std::string Settings(const std::string& data, const std::string& extra = {}) {
  return "[cSettings]\r\nDATA=" + data + "\r\nhome=P0000.HTM\r\n[cInfo]\r\ntitle=Signal Book\r\n" + extra;
}

// Feature position 18: folder mode.
const std::string kFolderMode = "111000000000000001";

class ReaderSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  }

  // The reader program with a book of pages appended; extra is appended as it is.
  std::string WriteBook(const std::map<std::string, std::string>& entries, const std::string& extra = {}) {
    archive::ArchiveWriter writer(testsupport::ReadFile(ReaderProgram()));
    for (const auto& [name, content] : entries) writer.Add(name, content);
    const std::string book = m_dir / ("book" + std::to_string(m_books++));
    testsupport::WriteFile(book, writer.Finish() + extra);
    fs::permissions(book, fs::perms::owner_all);
    return book;
  }

  testsupport::TempDir m_dir;
  int m_books = 0;
};

TEST_F(ReaderSignalTest, TerminationDuringTheExtractionLeavesNoFolder) {
  std::map<std::string, std::string> entries{{"XSE1.MOXE", Settings(kFolderMode)}};
  for (int n = 0; n < 3000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "P%04d.HTM", n);
    std::string page = "<p>page " + std::to_string(n) + "</p>";
    while (page.size() < 16384) page += " words of page " + std::to_string(n * 7919 + page.size());
    entries[name] = page;
  }
  Reader reader(WriteBook(entries));
  ASSERT_TRUE(WaitFor([] { return !TempFolders().empty(); }, 60s, 1ms)) << "no extraction began";
  reader.Signal(SIGTERM);
  EXPECT_EQ(reader.WaitExit(30s), std::optional<int>(0));
  EXPECT_TRUE(TempFolders().empty());
}

TEST_F(ReaderSignalTest, TerminationWhileAStartBoxIsUpEndsTheStart) {
  struct Case {
    const char* what;
    int signal;
    std::map<std::string, std::string> entries;
    std::string extra;
  };
  const Case cases[] = {
      {"the start message", SIGTERM,
       {{"XSE1.MOXE", Settings(kFolderMode, "[cEve]\r\nstart=Welcome\r\n")}, {"P0000.HTM", "<p>first</p>"}},
       ""},
      {"an error box", SIGINT,
       // List mode with a page list that does not decode.
       {{"XSE1.MOXE", Settings("111000000000000001010")}, {"P0000.HTM", "<p>first</p>"}},
       archive::RawEntry("XSE2.MOXE", "not a zlib stream")},
      {"the start message, by hang-up", SIGHUP,
       {{"XSE1.MOXE", Settings(kFolderMode, "[cEve]\r\nstart=Welcome\r\n")}, {"P0000.HTM", "<p>first</p>"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader(WriteBook(c.entries, c.extra));
    // Before the window loop only the box stands on screen under the title.
    ASSERT_TRUE(WaitFor([] { return WindowShown("Signal Book"); }, 60s, 200ms)) << "no box";
    reader.Signal(c.signal);
    EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
    EXPECT_TRUE(TempFolders().empty());
  }
}

// The folder a reader has made since before was listed, once its page is in it.
std::optional<fs::path> NewFolder(const std::vector<fs::path>& before) {
  for (const auto& folder : TempFolders()) {
    if (std::find(before.begin(), before.end(), folder) == before.end() && fs::exists(folder / "P0000.HTM"))
      return folder;
  }
  return std::nullopt;
}

TEST_F(ReaderSignalTest, AKilledReadersFolderGoesAtTheNextStartAndNothingElse) {
  const std::string book = WriteBook({{"XSE1.MOXE", Settings(kFolderMode)}, {"P0000.HTM", "<p>first</p>"}});
  std::optional<fs::path> running;
  std::optional<fs::path> killed;
  std::optional<fs::path> next;
  Reader first(book);
  ASSERT_TRUE(WaitFor([&] { return (running = NewFolder({})).has_value(); }, 60s));
  {
    Reader second(book);
    ASSERT_TRUE(WaitFor([&] { return (killed = NewFolder({*running})).has_value(); }, 60s));
    second.Signal(SIGKILL);
    EXPECT_EQ(second.WaitExit(20s), std::optional<int>(128 + SIGKILL));
  }
  ASSERT_TRUE(fs::exists(*killed / "P0000.HTM"));
  // A folder of the same kind that no reader marked.
  const fs::path unmarked = fs::path(std::getenv("TMPDIR")) / "TMP1-2";
  testsupport::WriteFile(unmarked / "P0000.HTM", "not a reader's");

  Reader third(book);
  ASSERT_TRUE(WaitFor([&] { return (next = NewFolder({*running, *killed, unmarked})).has_value(); }, 60s));
  EXPECT_FALSE(fs::exists(*killed));
  EXPECT_TRUE(fs::exists(*running / "P0000.HTM"));
  EXPECT_EQ(testsupport::ReadFile(unmarked / "P0000.HTM"), "not a reader's");

  first.Signal(SIGTERM);
  third.Signal(SIGTERM);
  EXPECT_EQ(first.WaitExit(20s), std::optional<int>(0));
  EXPECT_EQ(third.WaitExit(20s), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(*running));
  EXPECT_FALSE(fs::exists(*next));
  fs::remove_all(unmarked);
}

}  // namespace
