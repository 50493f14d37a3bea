// The reader program with a book appended, built on the headless back ends
// and started as a process: its core start-up (its own file, the entries,
// the settings, the namespace, the first page through the handler or from
// the temporary folder) and its clean end, on Linux and under Wine alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PackTool.h"
#include "ReaderRun.h"
#include "archive/ArchiveWriter.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/system/Paths.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

// What names the temporary folder of a program, and what ends a program's
// file name.
#if defined(_WIN32)
const std::vector<std::string> kTempVariables = {"TMP", "TEMP"};
const std::string kProgramSuffix = ".exe";
#else
const std::vector<std::string> kTempVariables = {"TMPDIR"};
const std::string kProgramSuffix;
#endif

constexpr int kStartLimitMs = 60000;
const std::string kFolderMode = "111000000000000001";

std::string Settings(const std::string& data, const std::string& home, const std::string& title) {
  return "[cSettings]\r\nDATA=" + data + "\r\nhome=" + home + "\r\n[cInfo]\r\ntitle=" + title + "\r\n";
}

struct Report {
  std::string title;
  std::string location;
  std::string source;
  std::string body;
};

// The report's header lines, then after a blank line the document.
std::optional<Report> ReadReport(const std::string& file) {
  if (!fs::exists(platform::system::PathFromUtf8(file))) return std::nullopt;
  const std::string text = testsupport::ReadFile(file);
  const std::size_t blank = text.find("\n\n");
  if (blank == std::string::npos) return std::nullopt;
  Report report;
  report.body = text.substr(blank + 2);
  std::size_t from = 0;
  while (from < blank) {
    const std::size_t end = std::min(text.find('\n', from), blank);
    const std::string line = text.substr(from, end - from);
    const std::size_t colon = line.find(": ");
    const std::string key = line.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
    if (key == "title") report.title = value;
    if (key == "location") report.location = value;
    if (key == "source") report.source = value;
    from = end + 1;
  }
  return report;
}

class HeadlessReaderTest : public ::testing::Test {
 protected:
  HeadlessReaderTest() {
    fs::create_directories(m_dir.Path() / "tmp");
    // The reader's temporary folder is one of the test's own.
    for (const std::string& name : kTempVariables)
      m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, m_dir / "tmp"));
  }

  // The reader program with the entries appended by the archive writer;
  // extra is appended as it is.
  std::string WriteBook(const std::map<std::string, std::string>& entries, const std::string& extra = {}) {
    archive::ArchiveWriter writer(testsupport::ReadFile(packtest::ReaderPath()));
    for (const auto& [name, content] : entries) writer.Add(name, content);
    const std::string book = m_dir / ("book" + kProgramSuffix);
    testsupport::WriteFile(book, writer.Finish() + extra);
    fs::permissions(platform::system::PathFromUtf8(book), fs::perms::owner_all);
    return book;
  }

  // The folders that folder mode makes in the temporary folder.
  std::vector<fs::path> TempFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(m_dir.Path() / "tmp")) {
      if (entry.is_directory() && entry.path().filename().string().rfind("TMP", 0) == 0) found.push_back(entry.path());
    }
    return found;
  }

  // Runs the book asking for the report of its first page; the report, if
  // one was written. The exit code goes to exit, else it is expected to be 0.
  std::optional<Report> RunToFirstPage(const std::string& book, std::optional<int>* exit = nullptr) {
    const std::string report = m_dir / "report";
    testsupport::ScopedEnv ask("QUILLBOOK_FIRST_PAGE_REPORT", report);
    e2etest::TReaderRun run(book, m_dir / "errors");
    const std::optional<int> code = run.WaitExit(kStartLimitMs);
    if (exit) {
      *exit = code;
    } else {
      EXPECT_EQ(code, std::optional<int>(0)) << Errors();
    }
    return ReadReport(report);
  }

  std::string Errors() const { return testsupport::ReadFile(m_dir / "errors"); }

  testsupport::TempDir m_dir;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env;
};

const std::string kPage = "<html><head><title>First</title></head><body>First page</body></html>";

TEST_F(HeadlessReaderTest, OpensTheFirstPageThroughTheHandlerAndEndsCleanly) {
  const std::string book = WriteBook({{"XSE1.MOXE", Settings("111", "index.htm", "Wine Book")},
                                      {"INDEX.HTM", kPage},
                                      {"PICS/A.GIF", "GIF89a"}});
  const auto shown = RunToFirstPage(book);
  ASSERT_TRUE(shown.has_value()) << Errors();
  EXPECT_EQ(shown->title, "Wine Book");
  // The entry is stored in capitals; the location keeps the name as asked.
  EXPECT_EQ(shown->location, "http://quillbook/index.htm");
  EXPECT_EQ(shown->source, "handler");
  EXPECT_EQ(shown->body, kPage);
  EXPECT_TRUE(TempFolders().empty());
  EXPECT_EQ(Errors(), "");
}

TEST_F(HeadlessReaderTest, OpensTheFirstPageFromTheTemporaryFolderAndRemovesIt) {
  const std::string book =
      WriteBook({{"XSE1.MOXE", Settings(kFolderMode, "index.htm", "Folder Book")}, {"INDEX.HTM", kPage}});
  const auto shown = RunToFirstPage(book);
  ASSERT_TRUE(shown.has_value()) << Errors();
  EXPECT_EQ(shown->title, "Folder Book");
  EXPECT_EQ(shown->source, "file");
  EXPECT_EQ(shown->body, kPage);
  // A file: address inside a folder of the reader's own in the temporary folder.
  const std::string temp = platform::browser::UrlFromText(platform::system::WithClosingSeparator(m_dir / "tmp"));
  EXPECT_EQ(shown->location.rfind(temp + "TMP", 0), 0u) << shown->location;
  EXPECT_NE(shown->location.find("/index.htm"), std::string::npos) << shown->location;
  EXPECT_TRUE(TempFolders().empty()) << "the folder outlived the reader";
}

TEST_F(HeadlessReaderTest, ATemporaryFolderNamedBeyondAsciiShowsThePageAndLosesTheBooksFolderAtTheClose) {
  // A user's temporary folder often holds the user's name, in any script.
  const std::string temp = m_dir / "tmp-\xC3\xA9t\xC3\xA9";
  fs::create_directories(platform::system::PathFromUtf8(temp));
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
  for (const std::string& name : kTempVariables) env.push_back(std::make_unique<testsupport::ScopedEnv>(name, temp));
  const std::string book =
      WriteBook({{"XSE1.MOXE", Settings(kFolderMode, "index.htm", "Folder Book")}, {"INDEX.HTM", kPage}});
  const auto shown = RunToFirstPage(book);
  ASSERT_TRUE(shown.has_value()) << Errors();
  EXPECT_EQ(shown->body, kPage);
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(platform::system::PathFromUtf8(temp))) left += entry.is_directory();
  EXPECT_EQ(left, 0u) << "the folder outlived the reader";
}

TEST_F(HeadlessReaderTest, ABookBuiltByTheBookBuilderOpensItsFirstPage) {
  testsupport::WriteFile(m_dir / "pages/index.htm", kPage);
  testsupport::WriteFile(m_dir / "settings.ini", Settings("111", "index.htm", "Built Book"));
  const std::string book = m_dir / ("built" + kProgramSuffix);
  const packtest::ProcessResult built = packtest::Pack({"build", m_dir / "pages", "-o", book, "--reader",
                                                        packtest::ReaderPath(), "--settings", m_dir / "settings.ini"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const auto shown = RunToFirstPage(book);
  ASSERT_TRUE(shown.has_value()) << Errors();
  EXPECT_EQ(shown->title, "Built Book");
  EXPECT_EQ(shown->location, "http://quillbook/index.htm");
  EXPECT_EQ(shown->source, "handler");
  EXPECT_EQ(shown->body, kPage);
}

TEST_F(HeadlessReaderTest, ASplashTimeThatDoesNotDecodeEndsWithTheLastResortReport) {
  const std::string book = WriteBook({{"XSE1.MOXE", Settings("111", "INDEX.HTM", "Broken")}, {"INDEX.HTM", kPage}},
                                     archive::RawEntry("XSEI.MOXE", "not zlib data"));
  std::optional<int> exit;
  EXPECT_FALSE(RunToFirstPage(book, &exit).has_value());
  EXPECT_EQ(exit, std::optional<int>(1));
  EXPECT_EQ(Errors().rfind("Application Error: Exception EZDecompressionError in module book" + kProgramSuffix + " at ",
                           0),
            0u)
      << Errors();
}

TEST_F(HeadlessReaderTest, ACloseRequestFromOutsideEndsItCleanly) {
  const std::string book =
      WriteBook({{"XSE1.MOXE", Settings(kFolderMode, "INDEX.HTM", "Folder Book")}, {"INDEX.HTM", kPage}});
  e2etest::TReaderRun run(book, m_dir / "errors");
  // Running: its folder holds the pages.
  bool extracted = false;
  for (int waited = 0; waited < kStartLimitMs && !extracted; waited += 50) {
    const auto folders = TempFolders();
    extracted = folders.size() == 1 && fs::exists(folders[0] / "INDEX.HTM");
    if (!extracted) {
      ASSERT_FALSE(run.WaitExit(50).has_value()) << "it ended by itself: " << Errors();
    }
  }
  ASSERT_TRUE(extracted);
  // It keeps running until asked.
  EXPECT_FALSE(run.WaitExit(500).has_value());
  if (!run.RequestClose()) {
    // Wine without a display has no console that carries the event.
    GTEST_SKIP() << "the system refused to send the close request";
  }
  EXPECT_EQ(run.WaitExit(20000), std::optional<int>(0)) << Errors();
  EXPECT_TRUE(TempFolders().empty());
}

}  // namespace
