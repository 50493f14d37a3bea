// The mark of folder mode's folders and the removal of leftovers, in a
// temporary folder of the test's own.
#include "archive/FolderOwnership.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "FolderTestSupport.h"
#include "archive/ArchiveWriter.h"
#include "archive/ExtractPagesWithSeed.h"
#include "archive/FolderMode.h"
#include "platform/system/Exception.h"
#include "platform/system/CodePage.h"
#include "platform/system/HeldFile.h"
#include "platform/system/Paths.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Marker(const fs::path& folder) { return (folder / SimExe::kFolderMarkName).string(); }

// A leftover as a killed reader leaves it: its pages and a mark nobody holds.
fs::path Leftover(const fs::path& tmp, const std::string& name) {
  testsupport::WriteFile(tmp / name / "PAGE.HTM", "page");
  testsupport::WriteFile(Marker(tmp / name), "");
  return tmp / name;
}

class FolderOwnershipTest : public foldertest::FolderFixture {};

TEST_F(FolderOwnershipTest, OnlyUnheldMarkedFoldersOfTheUserAreRemoved) {
  const fs::path tmp = m_tmp.Path();
  const fs::path elsewhere = m_tmp.Path() / "elsewhere";
  struct Case {
    const char* what;
    fs::path path;
    bool removed;
  };
  std::vector<Case> cases = {
      {"a leftover", Leftover(tmp, "TMP1234-567"), true},
      {"another leftover", Leftover(tmp, "TMP0-0"), true},
      {"an unmarked folder", tmp / "TMP1-2", false},
      {"a name folder mode does not draw", Leftover(tmp, "TMP1-2a"), false},
      {"a name without its dash", Leftover(tmp, "TMP12"), false},
      {"a name of another kind", Leftover(tmp, "tmp3-4"), false},
      {"a mark that is a folder", tmp / "TMP7-8", false},
      {"a folder whose mark is held", Leftover(tmp, "TMP11-12"), false},
  };
  testsupport::WriteFile(tmp / "TMP1-2" / "PAGE.HTM", "page");
  testsupport::WriteFile(elsewhere / "file", "not ours to lock");
  fs::create_directories(Marker(tmp / "TMP7-8"));
  fs::path linked;
  if (testsupport::CanMakeSymlinks()) {
    testsupport::WriteFile(tmp / "TMP5-6" / "PAGE.HTM", "page");
    fs::create_symlink(elsewhere / "file", Marker(tmp / "TMP5-6"));
    linked = Leftover(elsewhere, "TMP13-14");
    fs::create_directory_symlink(linked, tmp / "TMP9-10");
    cases.push_back({"a mark that is a link", tmp / "TMP5-6", false});
    cases.push_back({"a link to a leftover", tmp / "TMP9-10", false});
  }
  // Another reader's hold on its marker; one of this process is refused in
  // the same way.
  auto held = platform::system::THeldFile::TakeFree(Marker(tmp / "TMP11-12"));
  ASSERT_NE(held, nullptr);
#if !defined(_WIN32)
  if (::geteuid() == 0) {
    const fs::path theirs = Leftover(tmp, "TMP15-16");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(Marker(theirs).c_str(), 65534, 65534), 0);
    cases.push_back({"another user's leftover", theirs, false});
  }
#endif

  EXPECT_EQ(SimExe::RemoveStaleFolders(tmp.string() + "/"), 2);
  held.reset();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.what;
  if (!linked.empty()) {
    EXPECT_TRUE(fs::exists(linked / "PAGE.HTM"));
  }
  EXPECT_TRUE(fs::exists(elsewhere / "file"));
  // Once nobody holds it, the held folder is a leftover too.
  EXPECT_EQ(SimExe::RemoveStaleFolders(tmp.string()), 1);
  EXPECT_FALSE(fs::exists(tmp / "TMP11-12"));
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "the rows with links: " << testsupport::kNoSymlinksReason;
}

TEST_F(FolderOwnershipTest, TheExtractedFolderIsMarkedUntilItIsDeleted) {
  SimExe::SetSelfImage(archive::ArchiveWriter("program #1!#" + std::string(1, '\0')).Finish());
  const fs::path stale = Leftover(m_tmp.Path(), "TMP3-4");
  platform::system::WideString variable;
  SimExe::ExtractPagesWithSeed(variable, 42);
  std::string folder = platform::system::WideToPath(variable);
  ASSERT_TRUE(foldertest::IsRunFolderIn(folder, m_tmp.Path()));
  folder.pop_back();
  EXPECT_FALSE(fs::exists(stale)) << "a folder-mode start removes the leftovers";
  ASSERT_TRUE(fs::is_regular_file(Marker(folder)));

  // Held while the folder is ours: another start leaves it.
  EXPECT_EQ(SimExe::RemoveStaleFolders(m_tmp.Path().string()), 0);
  EXPECT_TRUE(fs::exists(folder));
  EXPECT_TRUE(SimExe::DeleteFolder(folder));
  EXPECT_FALSE(fs::exists(folder));
}

// A folder the close cannot remove stays a leftover that a later start
// removes: its mark goes before the removal and comes back after it fails.
TEST_F(FolderOwnershipTest, AFolderTheCloseCannotRemoveIsLeftMarked) {
  SimExe::SetSelfImage(archive::ArchiveWriter("program #1!#" + std::string(1, '\0')).Finish() +
                       archive::RawEntry("PAGE.HTM", archive::Compress("page")));
  platform::system::WideString variable;
  SimExe::ExtractPagesWithSeed(variable, 11);
  std::string folder = platform::system::WideToPath(variable);
  ASSERT_TRUE(foldertest::IsRunFolderIn(folder, m_tmp.Path()));
  folder.pop_back();
  {
    // The shell refuses to remove a folder that holds the home folder.
    testsupport::WriteFile(fs::path(folder) / "home" / "notes.txt", "notes");
#if defined(_WIN32)
    testsupport::ScopedEnv home("USERPROFILE", folder + "/home");
#else
    testsupport::ScopedEnv home("HOME", folder + "/home");
#endif
    EXPECT_FALSE(SimExe::DeleteFolder(folder));
  }
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_regular_file(Marker(folder)));
  EXPECT_EQ(SimExe::RemoveStaleFolders(m_tmp.Path().string()), 1);
  EXPECT_FALSE(fs::exists(folder));
}

// A folder path that the close could not remove is refused before anything
// is made; the longest that fits still works and is removed at the close.
TEST_F(FolderOwnershipTest, ATemporaryFolderTooLongToRemoveIsRefused) {
  SimExe::SetSelfImage(
      archive::ArchiveWriter("program #1!#" + std::string(1, '\0')).Finish() +
      archive::RawEntry("PAGE.HTM", archive::Compress("page")));
  for (const std::size_t length : {240u, 241u, 300u}) {
    SCOPED_TRACE(length);
#if defined(_WIN32)
    // The system gives no temporary folder past its MAX_PATH of 260
    // characters, and finds no page whose path is longer: only the refusal
    // below that length can be seen there.
    if (length != 241) continue;
#endif
    // The temporary folder's path with its closing "/" is length long,
    // inside a folder of the test's own.
    const fs::path top = m_tmp.Path() / "long";
    const char separator = platform::system::PathSeparator();
    std::string tmp = top.string() + separator;
    if (tmp.size() + 2 > length) continue;  // a clone this deep has no room for the case
    while (tmp.size() + 1 < length) tmp += tmp.size() % 64 == 0 && tmp.back() != separator ? separator : 'd';
    if (tmp.back() == separator) tmp.back() = 'd';
    ASSERT_EQ(tmp.size() + 1, length);
    fs::create_directories(tmp);
    testsupport::ScopedEnv env(testsupport::kTempFolderVariable, tmp);
    platform::system::WideString variable;
    if (length > 240) {
      try {
        SimExe::ExtractPagesWithSeed(variable, 7);
        ADD_FAILURE() << "no error";
      } catch (const platform::system::Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create a temporary folder in " + tmp + separator +
                      ": its path is longer than 240 characters");
      }
      EXPECT_TRUE(variable.empty());
      EXPECT_TRUE(fs::is_empty(tmp));
    } else {
      SimExe::ExtractPagesWithSeed(variable, 7);
      std::string folder = platform::system::WideToPath(variable);
      ASSERT_TRUE(foldertest::IsRunFolderIn(folder, tmp));
      folder.pop_back();
      EXPECT_EQ(testsupport::ReadFile(folder + "/PAGE.HTM"), "page");
      EXPECT_TRUE(SimExe::DeleteFolder(folder));
      EXPECT_TRUE(fs::is_empty(tmp));
    }
    fs::remove_all(top);
  }
#if defined(_WIN32)
  GTEST_SKIP() << "only the refused 241 characters: a folder of 240 holds paths past MAX_PATH (260), and 300 is past it";
#endif
}

}  // namespace
