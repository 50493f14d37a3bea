/*
 * Checks where the temporary, data, home and working folders are found and in what form their
 * paths come back. The first two depend on environment variables, which ScopedEnv sets for one
 * round or block, so each call must read the environment afresh. The tests for them differ between
 * Windows and other systems, while those for the home and working folders are shared.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

#if defined(_WIN32)
TEST(Folders, TempPathHonoursTmpAndEndsWithOneSeparator) {
  testsupport::TempDir dir;
  // The value is tried without and with its closing separator; both must give the same path, with
  // no doubled separator.
  for (const std::string& tmp : {dir.Path().string(), dir.Path().string() + "\\"}) {
    testsupport::ScopedEnv env("TMP", tmp);
    EXPECT_EQ(TempFolderPath(), dir.Path().string() + "\\") << "TMP=" << tmp;
  }
}

TEST(Folders, SystemDriveRootIsTheRootOfTheWindowsFolder) {
  const std::string root = SystemDriveRoot();
  // A drive letter, a colon and a backslash, as in "C:\"; the checks below rely on this length.
  ASSERT_EQ(root.size(), 3u) << root;
  EXPECT_EQ(root.substr(1), ":\\");
  EXPECT_TRUE(IsRootPath(root));
  EXPECT_TRUE(fs::is_directory(fs::path(root) / "windows")) << root;
}
#else
TEST(Folders, TempPathHonoursTmpdirAndEndsWithOneSlash) {
  struct Case {
    const char* tmpdir;
    const char* expected;
  };
  const Case cases[] = {
      {"/var/books", "/var/books/"},
      {"/var/books/", "/var/books/"},
      {"", "/tmp/"},  // unset and empty mean the same
  };
  for (const auto& c : cases) {
    testsupport::ScopedEnv env("TMPDIR", c.tmpdir);
    EXPECT_EQ(TempFolderPath(), c.expected) << "TMPDIR=" << c.tmpdir;
  }
}

TEST(Folders, SystemDriveRootIsTheUserDataFolderCreatedWhenMissing) {
  testsupport::TempDir dir;
  {
    testsupport::ScopedEnv data("XDG_DATA_HOME", dir / "data/share");
    // The / binds tighter than the +, so the slash is added to the finished path.
    EXPECT_EQ(SystemDriveRoot(), dir / "data/share" + "/");
    // Neither "data" nor "share" existed, so the call has to make the parents as well.
    EXPECT_TRUE(fs::is_directory(dir / "data/share"));
  }
  {
    // A relative value does not count; the home folder's default is used.
    testsupport::ScopedEnv data("XDG_DATA_HOME", "relative/share");
    testsupport::ScopedEnv home("HOME", dir / "home");
    EXPECT_EQ(SystemDriveRoot(), dir / "home/.local/share/");
    EXPECT_TRUE(fs::is_directory(dir / "home/.local/share"));
    // Had the relative value been used, the folder would have appeared under the working folder.
    EXPECT_FALSE(fs::exists("relative"));
  }
}
#endif

TEST(Folders, HomeFoldersAreAbsolute) {
  const auto homes = HomeFolders();
  ASSERT_FALSE(homes.empty());
  for (const auto& home : homes) EXPECT_TRUE(IsAbsolutePath(home)) << home;
}

TEST(Folders, WorkingFolderIsSetAndRead) {
  testsupport::TempDir dir;
  // The working folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::string before = GetCurrentDir();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(SetCurrentDir(dir.Path().string()));
  // The path of the temporary folder may run through a link, while the system reports the resolved
  // one, so the canonical forms are compared.
  EXPECT_EQ(GetCurrentDir(), fs::canonical(dir.Path()).string());
  EXPECT_FALSE(SetCurrentDir(dir / "missing"));
  EXPECT_FALSE(SetCurrentDir(""));
  EXPECT_EQ(GetCurrentDir(), fs::canonical(dir.Path()).string()) << "a failed change keeps the folder";
  ASSERT_TRUE(SetCurrentDir(before));
}
