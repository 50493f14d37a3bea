#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>

#include <csignal>

#include <filesystem>
#include <sys/stat.h>

#include "platform/system/Files.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

namespace {

enum class Thing { Missing, File, Folder, LinkToFile, LinkToFolder, DanglingLink };

// Makes the thing at dir/"it" and answers its path.
std::string Make(const testsupport::TempDir& dir, Thing thing) {
  const std::string path = dir / "it";
  testsupport::WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  switch (thing) {
    case Thing::Missing: break;
    case Thing::File: testsupport::WriteFile(path, "x"); break;
    case Thing::Folder: fs::create_directory(path); break;
    case Thing::LinkToFile: fs::create_symlink(dir / "file", path); break;
    case Thing::LinkToFolder: fs::create_directory_symlink(dir / "folder", path); break;
    case Thing::DanglingLink: fs::create_symlink(dir / "nowhere", path); break;
  }
  return path;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

}  // namespace

TEST(Files, ExistenceFollowsLinks) {
  struct Case {
    const char* what;
    Thing thing;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"missing", Thing::Missing, false, false},
      {"file", Thing::File, true, false},
      {"folder", Thing::Folder, false, true},
      {"link to a file counts as the file", Thing::LinkToFile, true, false},
      {"link to a folder counts as the folder", Thing::LinkToFolder, false, true},
      {"a dangling link is nothing", Thing::DanglingLink, false, false},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const auto path = Make(dir, c.thing);
    EXPECT_EQ(FileExists(path), c.file) << c.what;
    EXPECT_EQ(DirectoryExists(path), c.folder) << c.what;
  }
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
}

TEST(Files, CreateDirMakesOneLevelOnly) {
  testsupport::TempDir dir;
  EXPECT_TRUE(CreateDir(dir / "a"));
  EXPECT_TRUE(fs::is_directory(dir / "a"));
  EXPECT_FALSE(CreateDir(dir / "a")) << "already there";
  EXPECT_FALSE(CreateDir(dir / "b/c")) << "parent missing";
  EXPECT_FALSE(fs::exists(dir / "b"));
}

TEST(Files, DeleteFileRemovesFilesAndLinksButNotFolders) {
  struct Case {
    const char* what;
    Thing thing;
    bool deleted;
  };
  const Case cases[] = {
      {"file", Thing::File, true},
      {"link to a file", Thing::LinkToFile, true},
      {"dangling link", Thing::DanglingLink, true},
      {"folder", Thing::Folder, false},
      {"missing", Thing::Missing, false},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    const auto path = Make(dir, c.thing);
    EXPECT_EQ(RemoveFile(path), c.deleted) << c.what;
    if (c.deleted) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.what;
    }
    EXPECT_TRUE(fs::exists(dir / "file")) << c.what << ": a link's target stays";
  }
}

TEST(Files, AttributesDescribeWhatIsThere) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "page.htm", "x");
  testsupport::WriteFile(dir / ".hidden", "x");
  fs::create_directory(dir / "sub");
  EXPECT_EQ(FileGetAttr(dir / "page.htm"), faArchive);
  EXPECT_EQ(FileGetAttr(dir / ".hidden"), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(dir / "sub"), faDirectory);
  EXPECT_EQ(FileGetAttr(dir / "missing"), -1);
}

TEST(Files, ReadOnlyByModeBitsIsSeenAndCleared) {
  testsupport::TempDir dir;
  const auto path = dir / "book";
  testsupport::WriteFile(path, "x");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(FileIsReadOnly(path));
  const int attr = FileGetAttr(path);
  ASSERT_NE(attr & faReadOnly, 0);

  EXPECT_EQ(FileSetAttr(path, attr & ~faReadOnly), 0);
  EXPECT_FALSE(FileIsReadOnly(path));
  EXPECT_EQ(FileGetAttr(path) & faReadOnly, 0);
  EXPECT_EQ(ModeOf(path), 0644u) << "only the owner's write bit is added";
}

TEST(Files, SettingReadOnlyRemovesEveryWriteBit) {
  testsupport::TempDir dir;
  const auto path = dir / "book";
  testsupport::WriteFile(path, "x");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_write | fs::perms::others_write);
  EXPECT_EQ(FileSetAttr(path, FileGetAttr(path) | faReadOnly), 0);
  EXPECT_EQ(ModeOf(path), 0500u);
  EXPECT_TRUE(FileIsReadOnly(path));
}

TEST(Files, AttributesOfMissingFile) {
  testsupport::TempDir dir;
  EXPECT_FALSE(FileIsReadOnly(dir / "missing"));
  EXPECT_NE(FileSetAttr(dir / "missing", 0), 0);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(Files, ARunningProgramFileIsKnownAsSuchUntilItsProcessEnds) {
  testsupport::TempDir dir;
  const std::string program = dir / "waiter";
  // A copy of a small program of the system, so the test owns the file.
  std::filesystem::copy_file("/bin/sleep", program);
  EXPECT_FALSE(platform::system::FileIsRunningProgram(program));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), "waiter", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The child runs the copy once its exec is done; a loaded machine may take
  // a while to get there, so the wait is bounded but generous, and a child
  // whose exec failed is told apart from a probe that cannot see it.
  bool running = false;
  bool exited = false;
  int status = 0;
  for (int i = 0; i < 1000 && !running && !exited; ++i) {
    running = platform::system::FileIsRunningProgram(program);
    if (!running) {
      exited = waitpid(child, &status, WNOHANG) == child;
      usleep(10000);
    }
  }
  ASSERT_FALSE(exited) << "the copy did not start (status " << status << ")";
  EXPECT_TRUE(running);
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  EXPECT_FALSE(platform::system::FileIsRunningProgram(program));
  // Nothing about the file itself changed.
  EXPECT_TRUE(platform::system::FileExists(program));
}
