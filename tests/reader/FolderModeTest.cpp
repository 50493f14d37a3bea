// Folder mode: the pages extracted into a temporary folder, the browser
// opening them as files, and the folder removed when the window goes.
#include <gtest/gtest.h>

#include <filesystem>

#include "ReaderFixture.h"
#include "platform/browser/BrowserUrl.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "platform/system/CodePage.h"
#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "reader/ReaderState.h"

namespace readertest {
namespace {

namespace fs = std::filesystem;
using platform::system::WideToAnsi;

const std::string kFolderMode = "000000000000000001";

// The temporary folder as the page address prefix writes it: "/" separators.
std::string TempRoot() { return platform::system::WithForwardSlashes(platform::system::TempFolderPath()); }

struct FolderCase {
  const char* name;
  std::string home;
  std::string page;   // the file the start URL names, relative to the folder
  std::string body;   // what the browser shows
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class FolderStartTest : public ReaderTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderStartTest, OpensTheHomeFileAndWorksOutTheLocationPrefix) {
  const FolderCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + kFolderMode, "home=" + c.home})},
            {"INDEX.HTM", "<p>home</p>"},
            {"START PAGE.HTM", "<p>start</p>"},
            {"PICS/A.GIF", "GIF89a"}});
  CreateReader();

  const auto& state = Unit1::ReaderState();
  const std::string prefix = WideToAnsi(state.pageUrlPrefix);
  ASSERT_EQ(prefix.rfind(TempRoot() + "TMP", 0), 0u) << prefix;
  ASSERT_EQ(prefix.back(), '/');
  EXPECT_TRUE(fs::is_regular_file(prefix + "INDEX.HTM"));
  EXPECT_TRUE(fs::is_regular_file(prefix + "PICS/A.GIF"));
  EXPECT_FALSE(fs::exists(prefix + "XSE1.MOXE"));

  // The start waits for the page, so it is on screen when the window opens.
  EXPECT_FALSE(View().Busy());
  EXPECT_EQ(View().DocumentBody(), c.body);
  const std::string location = WideToAnsi(View().LocationURL());
  EXPECT_NE(location.find(prefix + c.page), std::string::npos) << location;

  // The browser reports a blank as %20, so a home entry with a blank is not
  // found in the location: the prefix is then the folder's own address
  // (the whole location would match no other page).
  std::string expected = location;
  const std::size_t home = c.home.empty() ? std::string::npos : expected.rfind(c.home);
  if (home != std::string::npos) expected.erase(home, c.home.size());
  if (home == std::string::npos) expected = platform::browser::UrlFromText(prefix);
  EXPECT_EQ(WideToAnsi(state.locationPrefix), expected);
  EXPECT_FALSE(NamespaceRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    Folder, FolderStartTest,
    ::testing::Values(FolderCase{"Home", "INDEX.HTM", "INDEX.HTM", "<p>home</p>"},
                      // Entries are stored in capitals; pages and settings name
                      // them in any case, and the location keeps the case asked for.
                      FolderCase{"LowerCaseHome", "index.htm", "index.htm", "<p>home</p>"},
                      FolderCase{"HomeWithABlank", "start page.htm", "start%20page.htm", "<p>start</p>"},
                      // An empty home: the location prefix is the whole location.
                      FolderCase{"EmptyHome", "", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, FolderModeRemovesEveryOccurrenceOfTheHomeEntry) {
  // "TMP" occurs in the folder's own name, so the prefix loses it there too.
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + kFolderMode, "home=TMP"})}, {"TMP", "<p>t</p>"}});
  CreateReader();
  const std::string location = WideToAnsi(View().LocationURL());
  std::string expected;
  for (std::size_t from = 0;;) {
    const std::size_t at = location.find("TMP", from);
    expected.append(location, from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) break;
    from = at + 3;
  }
  EXPECT_EQ(WideToAnsi(Unit1::ReaderState().locationPrefix), expected);
  EXPECT_EQ(expected.find("TMP"), std::string::npos);
}

TEST_F(ReaderTest, FolderModeRemovesTheFolderAtClose) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + kFolderMode, "home=INDEX.HTM"})},
            {"INDEX.HTM", "<p>home</p>"},
            {"PICS/A.GIF", "GIF89a"}});
  CreateReader();
  std::string folder = WideToAnsi(Unit1::ReaderState().pageUrlPrefix);
  ASSERT_TRUE(fs::is_directory(folder));
  DestroyReader();
  EXPECT_FALSE(fs::exists(folder));
  for (const auto& entry : fs::directory_iterator(TempRoot()))
    EXPECT_NE(entry.path().filename().string().rfind("TMP", 0), 0u) << entry.path();
}

TEST_F(ReaderTest, FolderModeWithABrokenEntryStillRemovesTheFolderAtClose) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + kFolderMode, "[cInfo]", "title=Stars"})},
            {"A.HTM", "<p>a</p>"}});
  // An entry whose data do not inflate stops the extraction half way.
  SimExe::SetSelfImage(std::string(SimExe::SelfImage()) + archive::RawEntry("B.HTM", "not zlib data"));
  CreateReader();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Kind, platform::ui::TMsgKind::Error);
  const std::string folder = WideToAnsi(Unit1::ReaderState().pageUrlPrefix);
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_regular_file(folder + "A.HTM"));
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::None);
  DestroyReader();
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace readertest
