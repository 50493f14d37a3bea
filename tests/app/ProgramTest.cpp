// The whole program on the headless back end: module start, program body,
// window loop and end, on book files made with the archive writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "display/BookNamespace.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComServer.h"
#include "archive/ArchiveWriter.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/system/CodePage.h"
#include "platform/system/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/headless/HeadlessBackend.h"
#include "platform/urlmon/InternetSession.h"
#include "registrytest/PrivateRegistry.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::TMessageBoxRequest;

// What one Run leaves behind for the checks. boxes keeps the message boxes in the order they came.
// location and body are read as the window loop starts, while the window still exists. A start
// that never gets to the loop leaves loopReached false and both strings empty, and exitCode stays
// -1 until RunProgram returns.
struct RunRecord {
  int exitCode = -1;
  std::vector<TMessageBoxRequest> boxes;
  bool loopReached = false;
  std::string location;
  std::string body;
};

// What names a program's temporary folder.
#if defined(_WIN32)
const std::vector<std::string> kTempVariables = {"TMP", "TEMP"};
#else
const std::vector<std::string> kTempVariables = {"TMPDIR"};
#endif

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    // The folder must exist before a program starts, and LeftoverFolders iterates over it, which
    // throws when the directory is missing.
    fs::create_directories(m_dir.Path() / "tmp");
    // The programs' temporary folder is the test's own.
    for (const std::string& name : kTempVariables)
      m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, m_dir / "tmp"));
  }

  std::string WriteBook(const std::map<std::string, std::string>& entries, const std::string& extra = {}) {
    // The zero byte is added as a string of its own because a literal converted to std::string
    // ends at its first zero.
    archive::ArchiveWriter writer(std::string("reader program #1!#") + std::string(1, '\0') + "code");
    for (const auto& [name, content] : entries) writer.Add(name, content);
    const std::string path = m_dir / "book";
    // extra goes behind the finished archive untouched, which lets a case add an entry whose bytes
    // do not decode. The file name is fixed, so a second call in one test replaces the first book.
    testsupport::WriteFile(path, writer.Finish() + extra);
    return path;
  }

  using Answer = std::function<platform::ui::TMsgResult(const TMessageBoxRequest&)>;

  // answer replies to the message boxes (their default when not given);
  // atLoop runs when the window loop starts, before the window is closed.
  RunRecord Run(const std::string& programFile, std::vector<std::string> arguments = {}, Answer answer = {},
                std::function<void()> atLoop = {}) {
    // The callbacks below refer to these locals, so they may run only until Run returns.
    RunRecord record;
    platform::browser::headless::HeadlessWebView* view = nullptr;
    app::TProgramParts parts;
    parts.programFile = programFile;
    parts.makeBackend = [&record, answer] {
      auto backend = std::make_unique<platform::ui::headless::HeadlessBackend>();
      backend->SetMessageBoxAnswer([&record, answer](const TMessageBoxRequest& request) {
        record.boxes.push_back(request);
        return answer ? answer(request) : request.Default;
      });
      return backend;
    };
    parts.makeWebViews = [&view](const app::TWebViewServices& services) {
      // The factory is called after makeWebViews has returned and still refers to router, so
      // router has to outlive it.
      return [&view, &router = services.router](platform::ui::TWinControl&) -> std::unique_ptr<platform::browser::WebView> {
        auto made = std::make_unique<platform::browser::headless::HeadlessWebView>(
            &router,
            [](std::function<void()> task) { platform::ui::Application().GetBackend().Post(std::move(task)); });
        // The caller owns the view. This plain pointer serves beforeLoop only, and would name the
        // latest view if several were made.
        view = made.get();
        return made;
      };
    };
    parts.beforeLoop = [&] {
      record.loopReached = true;
      auto& app = platform::ui::Application();
      // The view hands its work to the back end's queue, so the page gets on only while messages
      // are processed. The limit of 100 rounds makes a page that never finishes fail the checks
      // instead of hanging the test.
      for (int round = 0; round < 100 && view && view->Busy(); ++round) app.ProcessMessages();
      if (view) {
        record.location = platform::system::WideToAnsi(view->LocationURL());
        record.body = view->DocumentBody();
      }
      // Runs before the close is posted, so whatever atLoop sets up, such as a server lock, is in
      // place when the window is asked to close.
      if (atLoop) atLoop();
      // The reader closes the window as soon as the loop runs.
      app.GetBackend().Post([] { platform::ui::Application().MainForm()->Close(); });
    };
    record.exitCode = app::RunProgram(arguments, parts);
    return record;
  }

  // rfind with position 0 can match only at the start of the name: "TMP1-2" counts, "myTMP" does
  // not. Plain files are passed over.
  std::vector<std::string> LeftoverFolders() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_dir.Path() / "tmp"))
      if (entry.is_directory() && entry.path().filename().string().rfind("TMP", 0) == 0)
        found.push_back(entry.path().string());
    return found;
  }

#if defined(_WIN32)
  // First, so that every key the program writes (its class registration
  // among them) lands in the test's own store: the registry is one for the
  // whole Wine prefix, where on Linux each test process has a store file of
  // its own already.
  registrytest::PrivateRegistry m_registry;
#endif
  testsupport::TempDir m_dir;
  // Declared after m_dir and therefore destroyed before it, so the variables are let go while the
  // folder they name is still there.
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
};

TEST_F(ProgramTest, ProtocolBookShowsItsFirstPageAndEndsWithZero) {
  const auto record = Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n"},
                                     {"INDEX.HTM", "<p>first</p>"}}));
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_TRUE(record.loopReached);
  EXPECT_TRUE(record.boxes.empty());
  // home=index.htm finds the entry stored as INDEX.HTM, and the address keeps the spelling of the
  // settings.
  EXPECT_EQ(record.location, "http://quillbook/index.htm");
  EXPECT_EQ(record.body, "<p>first</p>");
  // The namespace went with the window.
  EXPECT_FALSE(platform::urlmon::FindNameSpaceHandler(u"http").has_value());
}

TEST_F(ProgramTest, FolderBookShowsItsFirstPageAndLeavesNoFolder) {
  // The 18th digit of DATA is 1 here, which selects folder mode. The book of the test above has 0
  // there and is shown through the http namespace instead.
  const auto record = Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000001\r\nhome=INDEX.HTM\r\n"},
                                     {"INDEX.HTM", "<p>from the folder</p>"}}));
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_EQ(record.body, "<p>from the folder</p>");
  // Addresses carry "/" separators on every system.
  EXPECT_NE(record.location.find(platform::system::WithForwardSlashes(m_dir / "tmp")), std::string::npos)
      << record.location;
  EXPECT_TRUE(LeftoverFolders().empty());
}

struct FailureCase {
  const char* name;
  bool missingFile;
  std::string extra;  // raw bytes after the book
  std::string messagePart;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Takes WithParamInterface rather than TestWithParam because ProgramTest already derives from
// testing::Test, and a second Test base would be ambiguous.
class ProgramFailureTest : public ProgramTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProgramFailureTest, ShowsTheLastResortBoxAndEndsWithOne) {
  const FailureCase& c = GetParam();
  const std::string book = WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=1\r\n"}}, c.extra);
  // The book is written in both cases; missingFile only points the program at a path where nothing
  // exists.
  const auto record = Run(c.missingFile ? m_dir / "no-such-book" : book);
  EXPECT_EQ(record.exitCode, 1);
  EXPECT_FALSE(record.loopReached);
  // Has to be an ASSERT, since the lines below read boxes[0].
  ASSERT_EQ(record.boxes.size(), 1u);
  EXPECT_EQ(record.boxes[0].Caption, "Application Error");
  EXPECT_EQ(record.boxes[0].Kind, platform::ui::TMsgKind::Error);
  EXPECT_NE(record.boxes[0].Text.find(c.messagePart), std::string::npos) << record.boxes[0].Text;
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramFailureTest,
                         ::testing::Values(FailureCase{"UnreadableProgramFile", true, "", "Cannot open file"},
                                           FailureCase{"SplashTimeDoesNotDecode", false,
                                                       archive::RawEntry("XSEI.MOXE", "not zlib"),
                                                       "EZDecompressionError"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ProgramTest, RegServerEndsBeforeTheWindows) {
  const auto record = Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=1\r\n"}}), {"/regserver"});
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_FALSE(record.loopReached);
  EXPECT_TRUE(record.boxes.empty());
}

TEST_F(ProgramTest, ErrorInTheWindowsCreationIsShownAndTheProgramGoesOn) {
  // The colour is not a number, which fails while the window is being created. Unlike the failures
  // above, the box carries the book's title as its caption, the loop is still reached and the exit
  // code is 0.
  const auto record = Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=1\r\n[cInfo]\r\ntitle=T\r\n[cTool]\r\nbgColor=bad\r\n"}}));
  EXPECT_EQ(record.exitCode, 0);
  EXPECT_TRUE(record.loopReached);
  ASSERT_EQ(record.boxes.size(), 1u);
  EXPECT_EQ(record.boxes[0].Caption, "T");
  EXPECT_EQ(record.boxes[0].Text, "'bad' is not a valid integer value.");
}

// Run posts the first close, which brings box 1. The answer posts a second close and says No; that
// close brings box 2, which gets Yes and ends the loop. Hence exactly two boxes.
TEST_F(ProgramTest, ClosingWhileHandlerObjectsLiveAsksFirstAndNoKeepsTheWindow) {
  int asked = 0;
  const auto answer = [&asked](const TMessageBoxRequest& request) {
    ++asked;
    if (asked == 1) {
      // No keeps the window open; the reader then closes it once more and
      // this time confirms.
      platform::ui::Application().GetBackend().Post([] { platform::ui::Application().MainForm()->Close(); });
      return platform::ui::TMsgResult::No;
    }
    // No is the default, so without an answer function here the window would stay open and Run
    // would not return.
    EXPECT_EQ(request.Default, platform::ui::TMsgResult::No);
    return platform::ui::TMsgResult::Yes;
  };
  // A client keeps the handler's class object locked, which counts as a live object.
  platform::com::ComPtr<platform::com::IClassFactory> client;
  const auto lockServer = [&client] {
    // Fetched at the loop's start because the factory is there only while the program runs; the
    // check after Run finds it null.
    client = platform::com::ComPtr<platform::com::IClassFactory>(eProtocol::HandlerFactory());
    // A failing ASSERT leaves only this lambda, not the test, so client is checked again before it
    // is used at the end.
    ASSERT_EQ(client->LockServer(true), platform::com::S_OK);
  };
  const auto record =
      Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n"},
                     {"INDEX.HTM", "<p>first</p>"}}),
          {}, answer, lockServer);
  EXPECT_EQ(record.exitCode, 0);
  ASSERT_EQ(record.boxes.size(), 2u);
  for (const auto& box : record.boxes) {
    EXPECT_EQ(box.Caption, "COM Server Warning");
    EXPECT_EQ(box.Text, std::string(platform::com::kServerWarningText));
    EXPECT_EQ(box.Buttons, platform::ui::TMsgButtons::YesNo);
  }
  EXPECT_EQ(eProtocol::HandlerFactory(), nullptr);
  // The client lets go, so that the next program of this process (all of
  // a suite's tests share one on Windows) finds no lock.
  ASSERT_TRUE(client.Get());
  client->LockServer(false);
}

// The counterpart of the test above: the same book with no lock held, so showing a page does not
// by itself leave an object that counts as live.
TEST_F(ProgramTest, ClosingWithNoLiveObjectsAsksNothing) {
  const auto record = Run(WriteBook({{"XSE1.MOXE", "[cSettings]\r\nDATA=000000000000000000\r\nhome=index.htm\r\n"},
                                     {"INDEX.HTM", "<p>first</p>"}}));
  EXPECT_TRUE(record.boxes.empty());
}

}  // namespace

TEST(AnswerWhileClosing, TakesTheCautiousAnswerOnlyOnceACloseIsRequested) {
  using platform::ui::TMsgButtons;
  using platform::ui::TMsgKind;
  using platform::ui::TMsgResult;
  // The default is Yes on purpose: the No expected below can then not have come from simply
  // returning the default.
  const TMessageBoxRequest question{"Book", "Close anyway?", TMsgKind::Warning, TMsgButtons::YesNo, TMsgResult::Yes};
  const TMessageBoxRequest message{"Book", "Good night", TMsgKind::Information, TMsgButtons::Ok, TMsgResult::Ok};
  // The close request is shared by the whole process, so it is cleared before the first check and
  // again at the end, or it would reach into other tests.
  SimExe::ForgetCloseRequest();
  // An empty result means that no answer is imposed. Once a close is requested, the YesNo box gets
  // No and the box with only Ok gets Ok.
  EXPECT_EQ(app::AnswerWhileClosing(question), std::nullopt);
  EXPECT_EQ(app::AnswerWhileClosing(message), std::nullopt);
  SimExe::RequestClose();
  EXPECT_EQ(app::AnswerWhileClosing(question), std::optional<TMsgResult>(TMsgResult::No));
  EXPECT_EQ(app::AnswerWhileClosing(message), std::optional<TMsgResult>(TMsgResult::Ok));
  SimExe::ForgetCloseRequest();
}
