// The reader program as a user meets it: started as a process on the X
// display, looked at through screenshots, closed from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "archive/ArchiveWriter.h"
#include "platform/registry/Registry.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string BinaryDir() { return std::getenv("QUILLBOOK_BINARY_DIR"); }
std::string ArtifactsDir() { return BinaryDir() + "/test-artifacts"; }

// Output of a shell command, or nothing when it failed.
std::optional<std::string> Capture(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Polls until the predicate holds or the time is up.
template <typename F>
bool WaitFor(F predicate, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(200ms);
  }
  return predicate();
}

std::optional<std::string> FindWindow(const std::string& name) {
  auto ids = Capture("timeout 5 xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null");
  if (!ids || ids->empty()) return std::nullopt;
  return ids->substr(0, ids->find('\n'));
}

// Saves the whole screen and answers whether it shows more than one colour.
bool ScreenshotNotBlank(const std::string& name) {
  const std::string path = ArtifactsDir() + "/" + name + ".png";
  if (!Capture("timeout 20 import -window root '" + path + "'")) return false;
  auto deviation = Capture("timeout 20 convert '" + path + "' -format '%[fx:standard_deviation]' info:");
  return deviation && std::stod(*deviation) > 0.01;
}

class ReaderProcess {
 public:
  explicit ReaderProcess(const std::string& program) {
    m_pid = fork();
    if (m_pid == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ReaderProcess() {
    if (!m_exit) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  void RequestClose() const { kill(m_pid, SIGTERM); }
  // The exit code once the process has ended within the limit.
  std::optional<int> WaitExit(std::chrono::milliseconds limit) {
    WaitFor([this] { return Poll(); }, limit);
    return m_exit;
  }
  bool Running() { return !Poll(); }

 private:
  bool Poll() {
    if (m_exit) return true;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return m_exit.has_value();
  }
  pid_t m_pid = -1;
  std::optional<int> m_exit;
};

std::vector<fs::path> TempFolders() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(std::getenv("TMPDIR")))
    if (entry.is_directory() && entry.path().filename().string().rfind("TMP", 0) == 0) found.push_back(entry.path());
  return found;
}

class ReaderProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    fs::create_directories(ArtifactsDir());
  }

  // A book made with the book builder from pages and settings.
  std::string PackBook(const std::map<std::string, std::string>& pages, const std::string& settings) {
    for (const auto& [name, content] : pages) testsupport::WriteFile(m_dir.Path() / "pages" / name, content);
    testsupport::WriteFile(m_dir.Path() / "settings.ini", settings);
    const std::string book = m_dir / "book";
    const std::string command = BinaryDir() + "/tools/pack/quillbook-pack build '" + (m_dir / "pages") + "' -o '" +
                                book + "' --reader " + BinaryDir() + "/app/quillbook --settings '" +
                                (m_dir / "settings.ini") + "'";
    EXPECT_TRUE(Capture("timeout 60 " + command)) << command;
    return book;
  }

  testsupport::TempDir m_dir;
};

TEST_F(ReaderProcessTest, SampleBookShowsItsFirstPageInProtocolMode) {
  ReaderProcess reader(BinaryDir() + "/examples/sample-book/sample-book");
  ASSERT_TRUE(WaitFor([] { return FindWindow("The Night Sky").has_value(); }, 30s)) << "no reader window";
  // The page area shows the page once WebKit has drawn it.
  std::this_thread::sleep_for(4s);
  EXPECT_TRUE(ScreenshotNotBlank("e2e-sample-book"));
  EXPECT_TRUE(TempFolders().empty());
  reader.RequestClose();
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
}

// The bookmark the reader saved for the sample book when it closed.
std::string SampleBookmark() {
  platform::registry::TRegistry registry;
  registry.SetRootKey(platform::registry::RootKey::CurrentUser);
  if (!registry.OpenKey("\\Software\\Quillbook1.0\\The Night SkyQB-0001", false)) return "(no key)";
  return registry.ReadString("bookmark");
}

TEST_F(ReaderProcessTest, NextButtonShowsTheNextPageOfThePageList) {
  ReaderProcess reader(BinaryDir() + "/examples/sample-book/sample-book");
  std::optional<std::string> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow("The Night Sky")).has_value(); }, 30s)) << "no reader window";
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(ScreenshotNotBlank("e2e-next-before"));
  const std::string before = testsupport::ReadFile(ArtifactsDir() + "/e2e-next-before.png");

  // Next is the second toolbar button: 57 pixels wide at a pitch of 58,
  // 1 pixel below the top of the window's client area.
  EXPECT_TRUE(Capture("timeout 5 xdotool mousemove --window " + *window + " 86 25 click 1"));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(ScreenshotNotBlank("e2e-next-after"));
  EXPECT_NE(testsupport::ReadFile(ArtifactsDir() + "/e2e-next-after.png"), before);

  // The book keeps a bookmark: the page on screen at the close is the
  // second line of its page list.
  reader.RequestClose();
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
  EXPECT_EQ(SampleBookmark(), "http://quillbook/moon.htm");
}

TEST_F(ReaderProcessTest, FolderBookShowsItsFirstPageFromTheTemporaryFolder) {
  const std::string book =
      PackBook({{"INDEX.HTM", "<html><body style='background:#c03030'><h1>Folder page</h1></body></html>"}},
               "[cSettings]\nDATA=111000000000000001\nhome=INDEX.HTM\n[cInfo]\ntitle=Folder Book\n");
  ReaderProcess reader(book);
  ASSERT_TRUE(WaitFor([] { return FindWindow("Folder Book").has_value(); }, 30s)) << "no reader window";
  const auto folders = TempFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(folders[0] / "INDEX.HTM"));
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(ScreenshotNotBlank("e2e-folder-book"));
  reader.RequestClose();
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(folders[0]));
}

TEST_F(ReaderProcessTest, SplashTimeThatDoesNotDecodeEndsWithTheLastResortBox) {
  std::string program = testsupport::ReadFile(BinaryDir() + "/app/quillbook");
  archive::ArchiveWriter writer(program);
  writer.Add("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\n");
  const std::string book = m_dir / "broken-book";
  testsupport::WriteFile(book, writer.Finish() + archive::RawEntry("XSEI.MOXE", "not zlib data"));
  fs::permissions(book, fs::perms::owner_all);

  ReaderProcess reader(book);
  std::optional<std::string> box;
  ASSERT_TRUE(WaitFor([&] { return (box = FindWindow("Application Error")).has_value(); }, 30s)) << "no error box";
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(ScreenshotNotBlank("e2e-application-error"));
  EXPECT_TRUE(reader.Running());
  // Dismissed as a user would: the box takes the focus and Enter presses OK.
  EXPECT_TRUE(Capture("timeout 5 xdotool windowfocus --sync " + *box + " key Return"));
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(1));
}

}  // namespace
