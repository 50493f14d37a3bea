// The program's start on the headless back end: the start-up guards in
// module initialisation and the splash window in the program body, on book
// files in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "registrytest/PrivateRegistry.h"
#include "testsupport/Bitmap.h"
#include "app/Program.h"
#include "platform/system/Paths.h"
#include "archive/ArchiveWriter.h"
#include "archive/CloseRequest.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/ui/Application.h"
#include "platform/ui/headless/HeadlessBackend.h"
#include "splash/TSplashScreen.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using ui::TMessageBoxRequest;

const std::string kSettings = "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n";

struct Started {
  std::string file;
  std::string parameters;
  bool operator==(const Started&) const = default;
};

struct RunRecord {
  int exitCode = -1;
  std::vector<TMessageBoxRequest> boxes;
  std::vector<bool> mainWindowAtBox;  // whether the main window existed when each box came
  bool loopReached = false;
  bool mainShown = false;  // the main window is on screen as the loop starts
  std::vector<Started> started;
};

class ProgramStartTest : public ::testing::Test {
 protected:
  ProgramStartTest() : m_savedDir(platform::system::GetCurrentDir()) {}
  ~ProgramStartTest() override { platform::system::SetCurrentDir(m_savedDir); }

  std::string WriteBook(const std::string& name, const std::map<std::string, std::string>& entries,
                        const std::string& extra = {}) {
    archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
    for (const auto& [entry, content] : entries) writer.Add(entry, content);
    m_bookBytes = writer.Finish() + extra;
    const std::string path = m_dir / name;
    testsupport::WriteFile(path, m_bookBytes);
    return path;
  }

  // atLoop runs as the window loop starts. With closeAtLoop the main window
  // is closed there, as a reader would; without it only a quit request
  // ends the loop.
  RunRecord Run(const std::string& programFile, std::vector<std::string> arguments = {},
                std::function<void(ui::headless::HeadlessBackend&)> atLoop = {}, bool closeAtLoop = true,
                std::function<void(SimExe::TStartupHooks&)> adjustGuards = {}) {
    RunRecord record;
    ui::headless::HeadlessBackend* backend = nullptr;
    app::TProgramParts parts;
    parts.programFile = programFile;
    parts.makeBackend = [this, &record, &backend] {
      auto made = std::make_unique<ui::headless::HeadlessBackend>();
      made->SetMessageBoxAnswer([this, &record](const TMessageBoxRequest& request) {
        record.boxes.push_back(request);
        if (m_onBox) m_onBox(request);
        record.mainWindowAtBox.push_back(ui::HasApplication() && ui::Application().MainForm() != nullptr);
        return request.Default;
      });
      backend = made.get();
      return made;
    };
    parts.makeWebViews = [this](const app::TWebViewServices& services) {
      if (m_noBrowser) throw std::runtime_error("No browser can be made");
      return [&router = services.router](ui::TWinControl&) -> std::unique_ptr<platform::browser::WebView> {
        return std::make_unique<platform::browser::headless::HeadlessWebView>(
            &router, [](std::function<void()> task) { ui::Application().GetBackend().Post(std::move(task)); });
      };
    };
    parts.beforeLoop = [&] {
      record.loopReached = true;
      record.mainShown = ui::Application().MainForm()->Visible();
      if (atLoop) atLoop(*backend);
      if (closeAtLoop) backend->Post([] { ui::Application().MainForm()->Close(); });
    };
    parts.adjustStartupGuards = [this, &record, adjustGuards](SimExe::TStartupHooks& hooks) {
      // The writable copy of a read-only book goes inside the test's folder.
      hooks.driveRoot = DriveRoot();
      hooks.shellExecute = [&record](void*, const std::string&, const std::string& file,
                                     const std::string& parameters, const std::string&, int) {
        record.started.push_back({file, parameters});
      };
      if (adjustGuards) adjustGuards(hooks);
    };
    record.exitCode = app::RunProgram(arguments, parts);
    return record;
  }

  // Stands for the system drive's root, where a read-only book is copied.
  std::string DriveRoot() const {
    fs::create_directories(m_dir.Path() / "drive");
    return platform::system::WithClosingSeparator(platform::system::Utf8FromPath(m_dir.Path() / "drive"));
  }

  static Splash::TSplashScreen* FindSplash() {
    for (const auto& form : ui::Application().Forms())
      if (auto* splash = dynamic_cast<Splash::TSplashScreen*>(form.get())) return splash;
    return nullptr;
  }

#if defined(_WIN32)
  // First, so that every key the program writes (its class registration
  // among them) lands in the test's own store: the registry is one for the
  // whole Wine prefix, where on Linux each test process has a store file of
  // its own already.
  registrytest::PrivateRegistry m_registry;
#endif
  testsupport::TempDir m_dir;
  std::string m_savedDir;
  std::string m_bookBytes;
  // Called as each message box comes, before it is answered.
  std::function<void(const TMessageBoxRequest&)> m_onBox;
  // The browser control cannot be made: the start fails as the main window
  // is about to be made.
  bool m_noBrowser = false;
};

// --- The splash window in the program body.

struct SplashCase {
  const char* name;
  std::optional<std::string> seconds;  // nothing: no XSEI.MOXE
  std::string picture;                 // empty: no XSE0.MOXE
  std::string rawPicture;              // XSE0.MOXE stored as these bytes, not compressed
  bool expectSplash;
  std::string box;                     // the error box, empty when none
  ui::TRect bounds;                    // on the 1024 by 768 headless screen
  std::optional<unsigned> goesAfter;   // nothing: stays to the end
};

void PrintTo(const SplashCase& c, std::ostream* out) { *out << c.name; }

class ProgramSplashTest : public ProgramStartTest, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(ProgramSplashTest, ShowsTheSplashCentredAtThePicturesSizeUntilItsTime) {
  const SplashCase& c = GetParam();
  std::map<std::string, std::string> entries{{"XSE1.MOXE", kSettings}, {"INDEX.HTM", "<p>first</p>"}};
  if (c.seconds) entries["XSEI.MOXE"] = *c.seconds;
  if (!c.picture.empty()) entries["XSE0.MOXE"] = c.picture;
  const std::string book =
      WriteBook("book", entries, c.rawPicture.empty() ? "" : archive::RawEntry("XSE0.MOXE", c.rawPicture));

  bool checked = false;
  const auto record = Run(book, {}, [&](ui::headless::HeadlessBackend& backend) {
    checked = true;
    Splash::TSplashScreen* splash = FindSplash();
    ASSERT_EQ(splash != nullptr, c.expectSplash);
    EXPECT_NE(ui::Application().MainForm(), splash);
    if (!splash) return;
    EXPECT_TRUE(splash->Visible());
    EXPECT_EQ(splash->BoundsRect(), c.bounds);
    EXPECT_EQ(splash->ClientWidth(), c.bounds.Width());
    EXPECT_EQ(splash->FormStyle(), ui::TFormStyle::fsStayOnTop);
    if (!c.goesAfter) {
      backend.Advance(3600u * 1000u);
      EXPECT_EQ(FindSplash(), splash);
      return;
    }
    backend.Advance(*c.goesAfter - 1);
    EXPECT_EQ(FindSplash(), splash) << "gone before its time";
    backend.Advance(1);
    EXPECT_EQ(FindSplash(), nullptr);
    // The main window stays.
    EXPECT_NE(ui::Application().MainForm(), nullptr);
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(record.exitCode, 0);
  if (c.box.empty()) {
    EXPECT_TRUE(record.boxes.empty()) << record.boxes.front().Text;
  } else {
    ASSERT_EQ(record.boxes.size(), 1u);
    EXPECT_EQ(record.boxes[0].Text, c.box);
    EXPECT_EQ(record.boxes[0].Kind, ui::TMsgKind::Error);
    // The splash is made before the main window, so its error comes first.
    EXPECT_FALSE(record.mainWindowAtBox[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramSplashTest,
    ::testing::Values(
        SplashCase{"ThreeSecondsWithAPicture", "3", testsupport::MakeSolidBmp(400, 300, 0x3366CC), "", true, "",
                   {312, 234, 712, 534}, 3000},
        SplashCase{"ZeroSeconds", "0", testsupport::MakeSolidBmp(40, 30, 0x3366CC), "", true, "", {492, 369, 532, 399}, 1},
        // No picture: a window of no size in the middle of the screen.
        SplashCase{"NoPicture", "2", "", "", true, "", {512, 384, 512, 384}, 2000},
        SplashCase{"TrailingLineBreak", "3\r\n", testsupport::MakeSolidBmp(400, 300, 0x3366CC), "", true,
                   "'3\r\n' is not a valid integer value.", {512, 384, 512, 384}, std::nullopt},
        SplashCase{"PictureIsNoBitmap", "1", "GIF89a and then some more bytes", "", true,
                   "Bitmap image is not valid.", {512, 384, 512, 384}, 1000},
        SplashCase{"PictureDoesNotDecode", "1", "", "not zlib data", true, "data error.", {512, 384, 512, 384},
                   std::nullopt},
        // The time alone decides: a picture without a time shows nothing.
        SplashCase{"PictureWithoutATime", std::nullopt, testsupport::MakeSolidBmp(400, 300, 0x3366CC), "", false, "", {}, {}},
        SplashCase{"EmptyTime", "", testsupport::MakeSolidBmp(400, 300, 0x3366CC), "", false, "", {}, {}}),
    [](const auto& info) { return info.param.name; });

// --- The start-up guards in module initialisation.

TEST_F(ProgramStartTest, ReadOnlyBookOnAWritableDiskStartsNormally) {
  const std::string book = WriteBook("book", {{"XSE1.MOXE", kSettings}, {"INDEX.HTM", "<p>first</p>"}});
  fs::permissions(book, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  const auto record = Run(book);
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_TRUE(record.loopReached);
  EXPECT_TRUE(record.boxes.empty());
  EXPECT_TRUE(record.started.empty());
  EXPECT_FALSE(platform::system::FileIsReadOnly(book));
}

TEST_F(ProgramStartTest, DeltempRemovesTheLeftoverBesideTheBook) {
  const std::string book = WriteBook("book", {{"XSE1.MOXE", kSettings}, {"INDEX.HTM", "<p>first</p>"}});
  testsupport::WriteFile(m_dir / "temp0a0.exe", "left over");
  const auto record = Run(book, {"deltemp"});
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_TRUE(record.loopReached);
  EXPECT_FALSE(fs::exists(m_dir / "temp0a0.exe"));
}

// A copy started and a quit request posted before the window loop: the
// windows are still made and shown, and the loop ends at its first turn
// without anyone closing the main window.
struct QuitCase {
  const char* name;
  std::string programName;
  bool readOnlyMedium;
  bool withTarget;
  std::string expectParameters;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class ProgramQuitTest : public ProgramStartTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(ProgramQuitTest, StartsTheOtherCopyShowsTheWindowsAndEndsAtOnce) {
  const QuitCase& c = GetParam();
  const std::string book = WriteBook(c.programName, {{"XSE1.MOXE", kSettings}, {"INDEX.HTM", "<p>first</p>"}});
  const std::string target = m_dir / "reader";
  if (c.withTarget) testsupport::WriteFile(target, "the old book");
  std::vector<std::string> arguments;
  if (c.withTarget) arguments.push_back(target);
  std::function<void(SimExe::TStartupHooks&)> adjust;
  if (c.readOnlyMedium) {
    fs::permissions(book, fs::perms::owner_read, fs::perm_options::replace);
    adjust = [](SimExe::TStartupHooks& hooks) { hooks.fileSetAttr = [](const std::string&, int) { return EROFS; }; };
  }
  const std::string expectStarted = c.readOnlyMedium ? SimExe::RelaunchCopyPath(book, DriveRoot()) : target;

  const auto record = Run(book, arguments, {}, false, adjust);

  EXPECT_EQ(record.exitCode, 0);
  EXPECT_TRUE(record.loopReached);
  EXPECT_TRUE(record.mainShown);
  EXPECT_TRUE(record.boxes.empty()) << record.boxes.front().Text;
  EXPECT_EQ(record.started, (std::vector<Started>{{expectStarted, c.expectParameters}}));
  EXPECT_EQ(testsupport::ReadFile(expectStarted), m_bookBytes);
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramQuitTest,
                         ::testing::Values(QuitCase{"ReadOnlyMedium", "book", true, false, ""},
                                           QuitCase{"HandOff", "temp0a0.exe", false, true, "deltemp"}),
                         [](const auto& info) { return info.param.name; });

// A close requested from outside (a termination signal) before the window
// loop ends the start there, with the clean-up of every end.
TEST_F(ProgramStartTest, ACloseRequestedDuringTheStartEndsItCleanly) {
  struct Case {
    const char* what;
    bool duringGuards;  // otherwise while the start message is up
  };
  const fs::path tmp = m_dir.Path() / "tmp";
  fs::create_directories(tmp);
  testsupport::ScopedEnv tmpEnv(testsupport::kTempFolderVariable, tmp.string());
  for (const Case& c : {Case{"during the guards", true}, Case{"while the start message is up", false}}) {
    SCOPED_TRACE(c.what);
    // Folder mode, with a start message.
    const std::string book = WriteBook(
        "book", {{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000001\r\nhome=INDEX.HTM\r\n[cEve]\r\nstart=Welcome\r\n"},
                 {"INDEX.HTM", "<p>first</p>"}});
    m_onBox = [](const TMessageBoxRequest& request) {
      if (request.Text == "Welcome") SimExe::RequestClose();
    };
    std::function<void(SimExe::TStartupHooks&)> adjust;
    if (c.duringGuards) adjust = [](SimExe::TStartupHooks&) { SimExe::RequestClose(); };
    const auto record = Run(book, {}, {}, true, adjust);
    SimExe::ForgetCloseRequest();
    EXPECT_EQ(record.exitCode, 0);
    EXPECT_FALSE(record.loopReached);
    EXPECT_EQ(record.boxes.empty(), c.duringGuards);
    if (!c.duringGuards) {
      EXPECT_EQ(record.boxes.front().Text, "Welcome");
    }
    EXPECT_TRUE(fs::is_empty(tmp)) << "the folder of folder mode is removed";
    EXPECT_FALSE(ui::HasApplication());
  }
}

// Folder mode's pages are begun before the main window is made; a start that
// fails before the window takes them over leaves no folder behind.
TEST_F(ProgramStartTest, AStartThatFailsBeforeTheMainWindowLeavesNoFolder) {
  const fs::path tmp = m_dir.Path() / "tmp";
  fs::create_directories(tmp);
  testsupport::ScopedEnv tmpEnv(testsupport::kTempFolderVariable, tmp.string());
  const std::string book = WriteBook("book", {{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000001\r\nhome=INDEX.HTM\r\n"},
                                              {"INDEX.HTM", "<p>first</p>"},
                                              {"PICS/A.GIF", std::string(300000, 'a')}});
  m_noBrowser = true;
  const auto record = Run(book);
  EXPECT_EQ(record.exitCode, 1);
  EXPECT_FALSE(record.loopReached);
  ASSERT_EQ(record.boxes.size(), 1u);
  EXPECT_NE(record.boxes.front().Text.find("No browser can be made"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the folder of folder mode is removed";
}

TEST_F(ProgramStartTest, HandOffWithoutATargetEndsWithTheLastResortBox) {
  const std::string book = WriteBook("TEMP0A0.EXE", {{"XSE1.MOXE", kSettings}});
  const auto record = Run(book);
  EXPECT_EQ(record.exitCode, 1);
  EXPECT_FALSE(record.loopReached);
  EXPECT_TRUE(record.started.empty());
  ASSERT_EQ(record.boxes.size(), 1u);
  EXPECT_EQ(record.boxes[0].Caption, "Application Error");
  EXPECT_NE(record.boxes[0].Text.find("EFCreateError"), std::string::npos) << record.boxes[0].Text;
  EXPECT_NE(record.boxes[0].Text.find("Cannot create file"), std::string::npos) << record.boxes[0].Text;
}

}  // namespace
