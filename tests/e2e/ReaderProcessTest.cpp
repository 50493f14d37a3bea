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

// Polls until the predicate holds or the time is up. The limits are
// generous: they only end a run that hangs, a run that works goes on as
// soon as the program shows what is waited for.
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

// Saves a picture of the window (an X id, or "root" for the whole screen)
// under the test artifacts and answers its path, or nothing.
std::optional<std::string> Screenshot(const std::string& window, const std::string& name) {
  const std::string path = ArtifactsDir() + "/" + name + ".png";
  if (!Capture("timeout 20 import -window " + window + " '" + path + "'")) return std::nullopt;
  return path;
}

// Whether the window's picture shows more than one colour.
bool ScreenshotNotBlank(const std::string& window, const std::string& name) {
  const auto path = Screenshot(window, name);
  if (!path) return false;
  auto deviation = Capture("timeout 20 convert '" + *path + "' -format '%[fx:standard_deviation]' info:");
  return deviation && std::stod(*deviation) > 0.01;
}

// The colour of one pixel of the window as six hexadecimal digits (RRGGBB),
// or nothing when no picture could be taken.
std::optional<std::string> PixelOf(const std::string& window, int x, int y, const std::string& name) {
  const auto path = Screenshot(window, name);
  if (!path) return std::nullopt;
  return Capture("timeout 20 convert '" + *path + "' -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                 "}]' info:");
}

// A digest of the pixels of the window below its toolbar strip (the file's
// own bytes hold the time it was taken).
std::optional<std::string> PageAreaDigest(const std::string& window, const std::string& name) {
  const auto path = Screenshot(window, name);
  if (!path) return std::nullopt;
  return Capture("timeout 20 convert '" + *path + "' -crop +0+60 +repage -format '%#' info:");
}

// The sample book's page background (#0d1730) at a point of the page area
// left of the page's text column and below the picture at its top: the
// page is on screen once WebKit has drawn it there.
constexpr int kSamplePageX = 8;
constexpr int kSamplePageY = 600;
constexpr const char* kSamplePageColour = "0D1730";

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
  std::optional<std::string> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow("The Night Sky")).has_value(); }, 30s)) << "no reader window";
  std::optional<std::string> pixel;
  EXPECT_TRUE(WaitFor(
      [&] {
        pixel = PixelOf(*window, kSamplePageX, kSamplePageY, "e2e-sample-book");
        return pixel == kSamplePageColour;
      },
      60s))
      << "the page area shows " << pixel.value_or("nothing") << ", not the page's background";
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
  ASSERT_TRUE(WaitFor([&] { return PixelOf(*window, kSamplePageX, kSamplePageY, "e2e-next-before") == kSamplePageColour; },
                      60s))
      << "the first page is not drawn";
  // The first page as drawn: the same digest twice in a row.
  std::optional<std::string> before;
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto last = before;
        before = PageAreaDigest(*window, "e2e-next-before");
        return before && before == last;
      },
      30s));

  // Next is the second toolbar button: 57 pixels wide at a pitch of 58,
  // 1 pixel below the top of the window's client area.
  EXPECT_TRUE(Capture("timeout 5 xdotool mousemove --window " + *window + " 86 25 click 1"));
  std::optional<std::string> after;
  EXPECT_TRUE(WaitFor(
      [&] {
        after = PageAreaDigest(*window, "e2e-next-after");
        return after && after != before &&
               PixelOf(*window, kSamplePageX, kSamplePageY, "e2e-next-after") == kSamplePageColour;
      },
      60s))
      << "the page area did not change to another page of the book";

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
  std::optional<std::string> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow("Folder Book")).has_value(); }, 30s)) << "no reader window";
  const auto folders = TempFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(folders[0] / "INDEX.HTM"));
  EXPECT_EQ(fs::status(folders[0]).permissions() & fs::perms::all, fs::perms::owner_all);
  // The page's red background, low in the page area.
  std::optional<std::string> pixel;
  EXPECT_TRUE(WaitFor(
      [&] {
        pixel = PixelOf(*window, 20, 300, "e2e-folder-book");
        return pixel == "C03030";
      },
      60s))
      << "the page area shows " << pixel.value_or("nothing") << ", not the page";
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
  // The box is drawn: its text and button on its background.
  EXPECT_TRUE(WaitFor([&] { return ScreenshotNotBlank(*box, "e2e-application-error"); }, 30s));
  EXPECT_TRUE(reader.Running());
  // Dismissed as a user would: the box takes the focus and Enter presses OK.
  EXPECT_TRUE(Capture("timeout 5 xdotool windowfocus --sync " + *box + " key Return"));
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(1));
}

}  // namespace
