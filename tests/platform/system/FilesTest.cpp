/*
 * Checks the calls that look up, create, remove and describe files and folders on the real file
 * system, including the recognition of a running program's file and the making of private folders.
 * Make builds one kind of Thing in a fresh TempDir, and the tables in the existence and deletion
 * tests pair each kind with the expected answers. Where symbolic links cannot be made, the rows
 * that need them are passed over and the test ends as skipped after the other rows have run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/Files.h"
#include "platform/system/ProgramFile.h"
#include "testsupport/ChildProgram.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::system;

namespace {

// The kinds of entry a path can name. The three link kinds are kept apart because the answer
// depends on what the link points to.
enum class Thing { Missing, File, Folder, LinkToFile, LinkToFolder, DanglingLink };

// Tells which rows need symbolic links, so that a system without them can still run the others.
bool IsLink(Thing thing) {
  return thing == Thing::LinkToFile || thing == Thing::LinkToFolder || thing == Thing::DanglingLink;
}

// Makes the thing at dir/"it" and answers its path.
std::string Make(const testsupport::TempDir& dir, Thing thing) {
  // "file" and "folder" are made whatever the kind, so the links have targets and the deletion
  // test can check that "file" is still there. Only "it" differs between rows.
  const std::string path = dir / "it";
  testsupport::WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  switch (thing) {
    case Thing::Missing: break;
    case Thing::File: testsupport::WriteFile(path, "x"); break;
    case Thing::Folder: fs::create_directory(path); break;
    case Thing::LinkToFile: fs::create_symlink(dir / "file", path); break;
    case Thing::LinkToFolder: fs::create_directory_symlink(dir / "folder", path); break;
    // Nothing is made at "nowhere", so the link itself exists while following it finds nothing.
    case Thing::DanglingLink: fs::create_symlink(dir / "nowhere", path); break;
  }
  return path;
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
    // Passes over one row only; GTEST_SKIP here would return from the test and lose the rows after
    // it.
    if (IsLink(c.thing) && !testsupport::CanMakeSymlinks()) continue;
    testsupport::TempDir dir;
    const auto path = Make(dir, c.thing);
    EXPECT_EQ(FileExists(path), c.file) << c.what;
    EXPECT_EQ(DirectoryExists(path), c.folder) << c.what;
  }
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
  // Comes last because it returns at once; the checks above have already counted by then.
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "the rows with links: " << testsupport::kNoSymlinksReason;
}

TEST(Files, CreateDirMakesOneLevelOnly) {
  testsupport::TempDir dir;
  EXPECT_TRUE(CreateDir(dir / "a"));
  EXPECT_TRUE(fs::is_directory(dir / "a"));
  EXPECT_FALSE(CreateDir(dir / "a")) << "already there";
  EXPECT_FALSE(CreateDir(dir / "b/c")) << "parent missing";
  // The failed call must not leave the missing parent behind as a half-done result.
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
    if (IsLink(c.thing) && !testsupport::CanMakeSymlinks()) continue;
    testsupport::TempDir dir;
    const auto path = Make(dir, c.thing);
    EXPECT_EQ(RemoveFile(path), c.deleted) << c.what;
    if (c.deleted) {
      // symlink_status looks at the link itself. Plain exists follows it, and for the dangling
      // link would answer false even if the link were still there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.what;
    }
    EXPECT_TRUE(fs::exists(dir / "file")) << c.what << ": a link's target stays";
  }
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "the rows with links: " << testsupport::kNoSymlinksReason;
}

TEST(Files, AttributesDescribeWhatIsThere) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "page.htm", "x");
  testsupport::WriteFile(dir / ".hidden", "x");
  fs::create_directory(dir / "sub");
  // Compared whole rather than by mask, so an unexpected extra flag fails too.
  EXPECT_EQ(FileGetAttr(dir / "page.htm"), faArchive);
#if !defined(_WIN32)
  // On Windows hiding is an attribute of its own, not a kind of name.
  EXPECT_EQ(FileGetAttr(dir / ".hidden"), faArchive | faHidden);
#endif
  EXPECT_EQ(FileGetAttr(dir / "sub"), faDirectory);
  // -1 has all bits set, so a caller that masks the answer without first testing for -1 would see
  // each flag as present.
  EXPECT_EQ(FileGetAttr(dir / "missing"), -1);
}

TEST(Files, TheRunningProgramsFileIsKnownAsSuchAndACopyIsNot) {
  testsupport::TempDir dir;
  const std::string program = platform::system::ProgramFilePath();
  // The copy has the same bytes as the running program, so the answer cannot rest on comparing
  // content.
  fs::copy_file(program, dir / "copy");
  EXPECT_TRUE(FileIsRunningProgram(program));
  EXPECT_FALSE(FileIsRunningProgram(dir / "copy"));
  EXPECT_FALSE(FileIsRunningProgram(dir / "missing"));
}

TEST(Files, ARunningProgramFileIsKnownAsSuchUntilItsProcessEnds) {
  testsupport::TempDir dir;
  // A copy of the tests' waiting program, so the test owns the file.
  const std::string program = dir / "waiter.exe";
  fs::copy_file(testsupport::WaitingProgramPath(), program);
  // Asked before the start as well, so that the later true can only come from the process.
  EXPECT_FALSE(FileIsRunningProgram(program));
  testsupport::TChildProgram child(program, "30000");
  // A loaded machine may take a while to start the copy.
  bool running = false;
  // Asks up to 1000 times and stops at the first true. Between tries WaitForEnd(10) gives the
  // child time, and the test stops if the child has already ended.
  for (int i = 0; i < 1000 && !running; ++i) {
    running = FileIsRunningProgram(program);
    if (!running) {
      ASSERT_FALSE(child.WaitForEnd(10)) << "the copy did not start";
    }
  }
  // The loop can also end because its tries ran out, so the result is checked again here.
  EXPECT_TRUE(running);
  child.Kill();
  // Asked with no wait in between, so Kill must not return before the process has let go of its
  // file.
  EXPECT_FALSE(FileIsRunningProgram(program));
  EXPECT_TRUE(FileExists(program)) << "nothing about the file itself changed";
}

TEST(Files, APrivateFolderIsMadeOnlyWhereNothingWas) {
  testsupport::TempDir dir;
  EXPECT_EQ(CreatePrivateDir(dir / "mine"), TPrivateDirResult::Created);
  EXPECT_TRUE(fs::is_directory(dir / "mine"));
  EXPECT_TRUE(IsOwnRealFolder(dir / "mine"));
  // The folder is the user's own, yet a second call answers Taken, so Created tells the caller
  // that this very call made it.
  EXPECT_EQ(CreatePrivateDir(dir / "mine"), TPrivateDirResult::Taken);
  testsupport::WriteFile(dir / "file", "x");
  EXPECT_EQ(CreatePrivateDir(dir / "file"), TPrivateDirResult::Taken);
  // Failed is kept apart from Taken: here nothing stands at the path, but the folder cannot be
  // made because its parent is missing.
  EXPECT_EQ(CreatePrivateDir(dir / "missing/mine"), TPrivateDirResult::Failed);
  EXPECT_EQ(CreatePrivateDir(""), TPrivateDirResult::Failed);
  EXPECT_FALSE(IsOwnRealFolder(dir / "file"));
  EXPECT_FALSE(IsOwnRealFolder(dir / "missing"));
  if (!testsupport::CanMakeSymlinks()) GTEST_SKIP() << "a link to the folder: " << testsupport::kNoSymlinksReason;
  fs::create_directory_symlink(dir / "mine", dir / "link");
  // The link leads to the folder that passed above, so the refusal is about the link and not about
  // its target.
  EXPECT_FALSE(IsOwnRealFolder(dir / "link"));
}

TEST(Files, AttributesOfMissingFile) {
  testsupport::TempDir dir;
  // FileGetAttr answers -1 for a missing file, which contains the read-only bit, so this call must
  // not mask that value blindly.
  EXPECT_FALSE(FileIsReadOnly(dir / "missing"));
  EXPECT_NE(FileSetAttr(dir / "missing", 0), 0);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

