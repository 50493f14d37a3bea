// What the file operation does on Linux, where this layer does the work
// itself: links, the trash, collisions without confirmation, and the checks
// the Windows shell makes for itself there.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileOperationSupport.h"
#include "platform/system/Folders.h"
#include "platform/system/ProgramFile.h"

using namespace shelltest;

namespace {

// The book folder with links that lead out of it.
struct LinkedTree : Tree {
  // One link leads to a folder and one to a file, so both kinds are met when an operation walks
  // the book folder.
  LinkedTree() {
    fs::create_directory_symlink(outside, book + "/IMG/out");
    fs::create_symlink(outside + "/keep.txt", book + "/keep-link.txt");
  }
};

TEST(FileOperation, DeleteRemovesTheTreeButNothingItsLinksLeadTo) {
  LinkedTree tree;
  EXPECT_EQ(RunOperation(kFoDelete, tree.book, "", kQuietDelete), 0);
  // symlink_status looks at the name itself. Plain exists would follow a link and call a dangling
  // one absent, hiding an entry that was left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.book)));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
  // Counts the entries of the outside folder: keep.txt must be there and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.outside), fs::directory_iterator()), 1);
}

TEST(FileOperation, DeleteOfALinkRemovesOnlyTheLink) {
  LinkedTree tree;
  const std::string link = tree.dir / "link-to-outside";
  fs::create_directory_symlink(tree.outside, link);
  EXPECT_EQ(RunOperation(kFoDelete, link, "", kQuietDelete), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

TEST(FileOperation, RequestsThatTheTargetsRefuseChangeNothing) {
  LinkedTree tree;
  struct Case {
    const char* what;
    std::uint32_t operation;
    std::string source;
    std::string target;
    int expected;
  };
  // The sub-folder rows cover a target that exists, IMG, and one that does not, IMG/new; both lie
  // inside the source and are refused. The rename rows differ in the reason: the first names a
  // place in another folder, the second a name already taken by the outside folder. All rows share
  // one tree, so the checks after each row also guard the start of the next.
  const Case cases[] = {
      {"copy without a target", kFoCopy, tree.book, "", kErrorInvalidParameter},
      {"copy into its own sub-folder", kFoCopy, tree.book, tree.book + "/IMG", kDeDestSubtree},
      {"move into its own sub-folder", kFoMove, tree.book, tree.book + "/IMG/new", kDeDestSubtree},
      {"rename into another folder", kFoRename, tree.book, tree.outside + "/moved", kErrorInvalidParameter},
      {"rename over an existing name", kFoRename, tree.book, tree.outside, kDeFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunOperation(c.operation, c.source, c.target, kQuietDelete), c.expected) << c.what;
    EXPECT_EQ(ReadFile(tree.book + "/IMG/A/B.GIF"), "gif") << c.what;
    EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep") << c.what;
    EXPECT_FALSE(fs::exists(tree.book + "/IMG/TMP1234-567")) << c.what;
    EXPECT_FALSE(fs::exists(tree.outside + "/moved")) << c.what;
  }
}

TEST(FileOperation, TheRootAndTheProgramFolderThroughLinks) {
  LinkedTree tree;
  const fs::path programFolder = fs::path(platform::system::ProgramFilePath()).parent_path();
  fs::create_directory_symlink("/", tree.dir / "root-link");
  fs::create_directory_symlink(programFolder, tree.dir / "program-link");
  struct Case {
    const char* what;
    std::string source;
    int expected;
  };
  // The ending decides what a path means. In "root-link/.." the link is followed before the "..",
  // and the parent of the root is the root again; shortening the text first would wrongly give the
  // test's own folder. In the same way "program-link/.." is the parent of the program's folder. A
  // path ending at the link, even with "/.", means the link itself and may go.
  const Case cases[] = {
      {"the root through a link", tree.dir / "root-link/..", kDeRootDir},
      {"a folder above the program's folder", tree.dir / "program-link/..", kDeRootDir},
      {"a link to the program's folder goes as a link", tree.dir / "program-link/.", 0},
      {"a link to the root goes as a link", tree.dir / "root-link", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Decision(kFoDelete, c.source), c.expected) << c.what;
}

TEST(FileOperation, TheFolderWeWorkInCanBeRemoved) {
  Tree tree;
  const fs::path before = fs::current_path();
  fs::current_path(tree.book + "/IMG");
  // The result is kept and checked after the old working folder is back, so that neither the
  // checks nor later tests run from a folder that no longer exists.
  const int result = RunOperation(kFoDelete, tree.book, "", kQuietDelete);
  fs::current_path(before);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(tree.book));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

TEST(FileOperation, CopyOfAFolderCopiesLinksAsLinks) {
  LinkedTree tree;
  const std::string copy = tree.dir / "copy";
  ASSERT_EQ(RunOperation(kFoCopy, tree.book, copy, kFofNoConfirmation), 0);
  EXPECT_EQ(ReadFile(copy + "/INDEX.HTM"), "index");
  EXPECT_EQ(ReadFile(copy + "/IMG/A/B.GIF"), "gif");
  ASSERT_TRUE(fs::is_symlink(copy + "/IMG/out"));
  // Compares the target stored in the link, so a copy that rewrote it or followed it into a real
  // folder would fail.
  EXPECT_EQ(fs::read_symlink(copy + "/IMG/out"), tree.outside);
  ASSERT_TRUE(fs::is_symlink(copy + "/keep-link.txt"));
  EXPECT_EQ(ReadFile(tree.book + "/INDEX.HTM"), "index") << "the source stays";
}

TEST(FileOperation, CollisionsAskedAboutOrRenamed) {
  struct Case {
    const char* what;
    std::uint32_t operation;
    const char* source;  // inside the folder, copied or moved into "shelf"
    FILEOP_FLAGS flags;
    int expected;
    const char* checkPath;  // inside the folder
    const char* checkContent;
  };
  // With flags 0 a collision needs an answer that nobody can give, so the operation is cancelled
  // and both sides stay. Renaming puts the number before a file's extension, "page (2).htm", and
  // at the end of a folder's name, "img (2)". The shelf already holds "taken.htm" and "taken
  // (2).htm", so the next copy becomes "taken (3).htm". In the last row, skipping confirmation
  // still does not let the file clash replace the folder clash.
  const Case cases[] = {
      {"nobody can confirm", kFoCopy, "page.htm", 0, kDeOpCancelled, "shelf/page.htm", "old"},
      {"renamed copy of a file", kFoCopy, "page.htm", kFofRenameOnCollision, 0, "shelf/page (2).htm", "new"},
      {"renamed copy keeps the old", kFoCopy, "page.htm", kFofRenameOnCollision, 0, "shelf/page.htm", "old"},
      {"next free number", kFoCopy, "taken.htm", kFofRenameOnCollision, 0, "shelf/taken (3).htm", "new"},
      {"renamed copy of a folder", kFoCopy, "img", kFofRenameOnCollision, 0, "shelf/img (2)/a.gif", "new"},
      {"move refused", kFoMove, "page.htm", 0, kDeOpCancelled, "page.htm", "new"},
      {"a file never replaces a folder", kFoCopy, "clash", kFofNoConfirmation, kDeFailed, "shelf/clash/x", "old"},
  };
  for (const auto& c : cases) {
    // A new folder per row keeps the numbers predictable: a "page (2).htm" left by one row would
    // push the next renamed copy to "page (3).htm".
    testsupport::TempDir dir;
    WriteFile(dir / "page.htm", "new");
    WriteFile(dir / "taken.htm", "new");
    WriteFile(dir / "img/a.gif", "new");
    WriteFile(dir / "clash", "new");
    WriteFile(dir / "shelf/page.htm", "old");
    WriteFile(dir / "shelf/taken.htm", "old");
    WriteFile(dir / "shelf/taken (2).htm", "old");
    WriteFile(dir / "shelf/img/a.gif", "old");
    WriteFile(dir / "shelf/clash/x", "old");
    EXPECT_EQ(RunOperation(c.operation, dir / c.source, dir / "shelf", c.flags), c.expected) << c.what;
    EXPECT_EQ(ReadFile(dir / c.checkPath), c.checkContent) << c.what;
  }
}

TEST(FileOperation, CopyOntoItselfNeedsANewName) {
  testsupport::TempDir dir;
  WriteFile(dir / "page.htm", "page");
  // The target is the folder the file is already in, so source and destination are one file. Doing
  // without confirmation does not help here; a new name does.
  EXPECT_EQ(RunOperation(kFoCopy, dir / "page.htm", dir.Path().string(), kFofNoConfirmation), kDeSameFile);
  EXPECT_EQ(RunOperation(kFoCopy, dir / "page.htm", dir.Path().string(), kFofRenameOnCollision), 0);
  EXPECT_EQ(ReadFile(dir / "page (2).htm"), "page");
  EXPECT_EQ(ReadFile(dir / "page.htm"), "page");
}

TEST(FileOperation, ReplacingNeverWritesThroughALinkAtTheDestination) {
  LinkedTree tree;
  // The new file has the same name as the link in the book folder. Writing through that link would
  // change keep.txt outside, so the link itself has to give way to a regular file.
  WriteFile(tree.dir / "new/keep-link.txt", "new");
  ASSERT_EQ(RunOperation(kFoCopy, tree.dir / "new/keep-link.txt", tree.book, kFofNoConfirmation), 0);
  EXPECT_FALSE(fs::is_symlink(tree.book + "/keep-link.txt"));
  EXPECT_EQ(ReadFile(tree.book + "/keep-link.txt"), "new");
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

TEST(FileOperation, AllowUndoMovesToTheTrash) {
  // The trash lives under the user's data folder; point it into the test's
  // own folder before anything asks for it (GLib keeps the first answer).
  testsupport::TempDir home;
  testsupport::ScopedEnv data("XDG_DATA_HOME", home / "data");
  testsupport::TempDir dir;  // its name is unique, so the trash holds it under that name
  WriteFile(dir / "PAGE.HTM", "page");
  // The folder is trashed as a whole, so PAGE.HTM is found one level down, under the folder's own
  // name.
  const fs::path trashed = home.Path() / "data/Trash/files" / dir.Path().filename() / "PAGE.HTM";
  ASSERT_EQ(RunOperation(kFoDelete, dir.Path().string(), "", kQuietDelete | kFofAllowUndo), 0);
  EXPECT_FALSE(fs::exists(dir.Path()));
  EXPECT_EQ(ReadFile(trashed), "page");
}

}  // namespace
