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
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  explicit ReaderProcess(const std::string& program) : ReaderProcess(std::vector<std::string>{program}) {}
  // A command and its arguments, started as they are.
  explicit ReaderProcess(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      execvp(argv[0], argv.data());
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

namespace {

// A book as its readers get it: a copy in a folder of its own, started in a
// private mount namespace where the build folder is not there at all and the
// temporary folder (and, where asked, every other place) forbids running
// programs. The test's folder is seen there as /mnt/t.
class RelocatedBookTest : public ReaderProcessTest {
 protected:
  void SetUp() override {
    ReaderProcessTest::SetUp();
    if (IsSkipped()) return;
    if (Capture("unshare -rm sh -c 'mount -t tmpfs tmpfs /mnt && echo ok' 2>/dev/null") != std::optional<std::string>("ok"))
      GTEST_SKIP() << "this machine gives the test no private mount namespace (unshare -rm)";
    for (const char* folder : {"copy", "tmp", "cache", "home"}) fs::create_directories(m_dir.Path() / folder);
  }

  // The command that starts the copy; noexecCache makes the cache (the
  // home folder too) a place that cannot run programs.
  std::vector<std::string> StartCopy(const std::string& book, bool noexecCache) {
    fs::copy_file(book, m_dir.Path() / "copy" / "book");
    fs::permissions(m_dir.Path() / "copy" / "book", fs::perms::owner_all);
    const std::string hidden = fs::path(BinaryDir()).parent_path().string();
    std::string script =
        "set -e; mount -t tmpfs tmpfs /mnt; mkdir /mnt/t; mount --bind \"$1\" /mnt/t;"
        " mount --bind /mnt/t/tmp /mnt/t/tmp; mount -o remount,bind,noexec /mnt/t/tmp;";
    if (noexecCache) script += " mount --bind /mnt/t/cache /mnt/t/cache; mount -o remount,bind,noexec /mnt/t/cache;";
    script +=
        " mount -t tmpfs tmpfs \"$2\"; test ! -e \"$3\";"
        " export TMPDIR=/mnt/t/tmp XDG_RUNTIME_DIR=/mnt/t/tmp XDG_CACHE_HOME=/mnt/t/cache"
        " QUILLBOOK_REGISTRY=/mnt/t/registry.sqlite3;";
    script += SanitizerOptionsInside();
    script += noexecCache ? " export HOME=/mnt/t/cache;" : " export HOME=/mnt/t/home;";
    script += " exec /mnt/t/copy/book";
    return {"unshare", "-rm", "sh", "-c", script, "sh", m_dir.Path().string(), hidden, BinaryDir()};
  }

  // A sanitizer build's runtime reads its suppressions from the source
  // folder, which is hidden there, and stops when it cannot: the copy is
  // given copies of them in the test's folder.
  std::string SanitizerOptionsInside() {
    std::string exports;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
      const char* value = std::getenv(name);
      if (!value) continue;
      std::string options = value;
      const std::string key = "suppressions=";
      const std::size_t at = options.find(key);
      if (at != std::string::npos) {
        const std::size_t from = at + key.size();
        const std::size_t end = options.find(':', from);
        const fs::path file = options.substr(from, end == std::string::npos ? end : end - from);
        fs::create_directories(m_dir.Path() / "sanitizers");
        fs::copy_file(file, m_dir.Path() / "sanitizers" / file.filename(), fs::copy_options::overwrite_existing);
        options.replace(from, file.string().size(), "/mnt/t/sanitizers/" + file.filename().string());
      }
      exports += " export " + std::string(name) + "='" + options + "';";
    }
    return exports;
  }

  std::string Bookmark(const std::string& key) {
    testsupport::ScopedEnv store("QUILLBOOK_REGISTRY", m_dir / "registry.sqlite3");
    platform::registry::TRegistry registry;
    registry.SetRootKey(platform::registry::RootKey::CurrentUser);
    if (!registry.OpenKey("\\Software\\Quillbook1.0\\" + key, false)) return "(no key)";
    return registry.ReadString("bookmark");
  }

  std::vector<fs::path> Inside(const std::string& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path() / folder)) found.push_back(entry.path());
    return found;
  }
};

// The home page reads its style sheet, picture and a note in other letter
// cases than the book holds them, tries files outside the book, and goes on
// to the next page with what it saw in the address.
// A red picture three pixels wide and two high.
constexpr char kPicture[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00\x41"
    "\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

constexpr const char* kCheckingPage = R"html(<html><head><link rel=stylesheet href="Style.Css"></head>
<body><img id=moon src="pics/Moon.png"><script>
async function read(url) {
  try { return await (await fetch(url)).text(); }
  catch (e) { return 'refused'; }
}
window.onload = async () => {
  const seen = [document.getElementById('moon').naturalWidth,
                getComputedStyle(document.body).backgroundColor.replace(/ /g, ''),
                await read('notes.txt'), await read('..%2f..%2fsecret.txt'),
                await read('file:///mnt/t/secret.txt'), await read('file:///mnt%2Ft%2Fsecret.txt'),
                await read('file:///mnt/t/secret.txt%00')];
  location.href = 'second.htm#' + seen.join('|');
};
</script></body></html>)html";

TEST_F(RelocatedBookTest, ACopiedBookFindsItsPagesInAnyCaseAndReadsNothingOutside) {
  std::map<std::string, std::string> pages = {{"INDEX.HTM", kCheckingPage},
                                              {"SECOND.HTM", "<html><body style=\"background:#30c060\">second</body></html>"},
                                              {"STYLE.CSS", "body{background:rgb(1, 2, 3)}"},
                                              {"NOTES.TXT", "inside"},
                                              {"PICS/MOON.PNG", std::string(kPicture, sizeof kPicture - 1)}};
  const std::string book = PackBook(pages, "[cSettings]\nDATA=111000000000000001\nhome=INDEX.HTM\n"
                                           "[cEve]\nbookmark=1\n[cInfo]\ntitle=Copied Book\n");
  testsupport::WriteFile(m_dir.Path() / "secret.txt", "outside");
  ReaderProcess reader(StartCopy(book, false));
  std::optional<std::string> window;
  ASSERT_TRUE(WaitFor([&] { return (window = FindWindow("Copied Book")).has_value(); }, 30s)) << "no reader window";
  // The first page moves on to the second once it has tried every read; the
  // second page's colour on screen says it is there.
  EXPECT_TRUE(WaitFor([&] { return PixelOf(*window, 8, 300, "e2e-copied-book") == std::optional<std::string>("30C060"); },
                      60s));
  // The book's folder is in the temporary folder, the extension in the
  // cache: the temporary folder runs no programs.
  const auto modules = Inside("cache");
  EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                          [](const fs::path& p) { return p.filename() == "quillbook-webext.so"; }));
  reader.RequestClose();
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
  const std::string bookmark = Bookmark("Copied Book");
  const std::string results = bookmark.substr(bookmark.find('#') + 1);
  EXPECT_EQ(results, "3|rgb(1,2,3)|inside|refused|refused|refused|refused") << bookmark;
  EXPECT_NE(bookmark.find("/second.htm#"), std::string::npos) << bookmark;
  EXPECT_TRUE(fs::is_empty(m_dir.Path() / "tmp"));
}

}  // namespace

namespace {

TEST_F(RelocatedBookTest, WithNoPlaceToRunItsExtensionAFolderBookSaysSoAndEnds) {
  const std::string book =
      PackBook({{"INDEX.HTM", "<html><body>page</body></html>"}},
               "[cSettings]\nDATA=111000000000000001\nhome=INDEX.HTM\n[cInfo]\ntitle=Barred Book\n");
  ReaderProcess reader(StartCopy(book, true));
  std::optional<std::string> box;
  ASSERT_TRUE(WaitFor([&] { return (box = FindWindow("Barred Book")).has_value(); }, 30s)) << "no error box";
  EXPECT_TRUE(WaitFor([&] { return ScreenshotNotBlank(*box, "e2e-barrier-not-set-up"); }, 30s));
  EXPECT_TRUE(reader.Running());
  // The box is all there is: dismissing it ends the reader. The failure is
  // the main window's creation's, which the application shows as its error
  // box and then ends as asked, normally: code 0. A crash would end it with
  // a signal (read as 128) instead.
  EXPECT_TRUE(Capture("timeout 5 xdotool windowfocus --sync " + *box + " key Return"));
  EXPECT_EQ(reader.WaitExit(20s), std::optional<int>(0));
  EXPECT_TRUE(fs::is_empty(m_dir.Path() / "tmp"));
  EXPECT_TRUE(Inside("cache").empty());
}

TEST(ProgramFile, NamesNoFolderOfTheBuild) {
#if defined(QUILLBOOK_SANITIZED_BUILD)
  // The sanitizers keep the name of every source file in the program for
  // their reports; what the program uses at run time is checked by the
  // relocated books above, which run it with these folders gone.
  GTEST_SKIP() << "a sanitizer build names its source files for the sanitizers' reports";
#endif
  std::string program = testsupport::ReadFile(BinaryDir() + "/app/quillbook");
  // A build with debugging information names its folders there, for the
  // debugger alone; what the program reads at run time is the rest.
  if (program.find(".debug_info") != std::string::npos) {
    testsupport::TempDir dir;
    const std::string stripped = dir / "quillbook";
    ASSERT_TRUE(Capture("objcopy --strip-debug '" + BinaryDir() + "/app/quillbook' '" + stripped + "'"));
    program = testsupport::ReadFile(stripped);
  }
  for (const std::string& folder : {BinaryDir(), std::string(std::getenv("QUILLBOOK_SOURCE_DIR"))})
    EXPECT_EQ(program.find(folder), std::string::npos) << folder;
}

}  // namespace
