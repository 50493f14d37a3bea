// What the shell's file operation does on every system. The cases below are
// the platform's own behaviour; what only Linux does, where this layer
// does the work itself, is in FileOperationPosixTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileOperationSupport.h"
#include "platform/system/Folders.h"
#include "platform/system/ProgramFile.h"
#include "testsupport/Wine.h"

using namespace shelltest;

namespace {

// Each path closes with one zero byte and the list with one more: "/a" takes 3 bytes, "/b c" takes
// 5, and the final zero makes 9. The length is passed explicitly because a std::string built from
// the bare literal would stop at the first zero. A null pointer reads as an empty list.
TEST(PathList, BuffersEndWithAnEmptyPath) {
  const std::string list = PathList({"/a", "/b c"});
  EXPECT_EQ(list, std::string("/a\0/b c\0\0", 9));
  EXPECT_EQ(ParsePathList(list.c_str()), (std::vector<std::string>{"/a", "/b c"}));
  EXPECT_TRUE(ParsePathList(PathList({}).c_str()).empty());
  EXPECT_TRUE(ParsePathList(nullptr).empty());
}

TEST(FileOperation, DeleteRemovesTheWholeTree) {
  Tree tree;
  EXPECT_EQ(RunOperation(kFoDelete, tree.book, "", kQuietDelete), 0);
  // symlink_status looks at the name itself, so a link left behind with a missing target would
  // still count as existing; a plain exists would follow it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.book)));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

// The request is filled by hand because Ask passes on one source path only. pFrom points into
// from, which therefore has to outlive the call.
TEST(FileOperation, DeleteOfSeveralSourcesAndOfFiles) {
  testsupport::TempDir dir;
  WriteFile(dir / "a/x", "x");
  WriteFile(dir / "b", "b");
  const std::string from = PathList({dir / "a", dir / "b"});
  SHFILEOPSTRUCTUTF8 request;
  request.wFunc = kFoDelete;
  request.pFrom = from.c_str();
  request.fFlags = kQuietDelete;
  EXPECT_EQ(SHFileOperationUtf8(&request), 0);
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_FALSE(fs::exists(dir / "b"));
}

// The cases share one tree, so both of its files are read again after every request: a refusal
// that had already removed or moved something would show up at the case that caused it.
TEST(FileOperation, RefusedRequestsChangeNothing) {
  Tree tree;
  struct Case {
    const char* what;
    std::uint32_t operation;
    std::string source;
    int expected;
  };
  const Case cases[] = {
      {"operation 0", 0, tree.book, kErrorInvalidParameter},
      {"operation past the table", 5, tree.book, kErrorInvalidParameter},
      {"delete of a missing folder", kFoDelete, tree.dir / "TMP1-2", kDeInvalidFiles},
      {"move of a missing folder", kFoMove, tree.dir / "TMP1-2", kDeInvalidFiles},
      {"empty source list", kFoDelete, "", kDeInvalidFiles},
  };
  for (const auto& c : cases) {
    // A delete gets no target, while the other operations get a folder that exists, so that the
    // refusal comes from the operation number or the source and not from a missing target.
    EXPECT_EQ(RunOperation(c.operation, c.source, c.operation == kFoDelete ? "" : tree.outside, kQuietDelete),
              c.expected)
        << c.what;
    EXPECT_EQ(ReadFile(tree.book + "/IMG/A/B.GIF"), "gif") << c.what;
    EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep") << c.what;
  }
}

// The spellings of the root, the home folder and the program's folder that
// each system has. Only the decision is asked for: nothing is run.
TEST(FileOperation, TheRootHomeAndProgramFoldersAreRefusedHoweverSpelt) {
  Tree tree;
  // weakly_canonical resolves links in the part of the path that exists and accepts a missing
  // rest. With no home folder at all, at(0) throws and the test fails instead of passing on an
  // empty path.
  const std::string home = fs::weakly_canonical(platform::system::HomeFolders().at(0)).string();
  const std::string programFolder = fs::path(platform::system::ProgramFilePath()).parent_path().string();
  struct Case {
    const char* what;
    std::uint32_t operation;
    std::string source;
    int expected;
  };
  // RootFrom adds one ".." per path element and one more; on Linux "/tmp/x" counts as "/", "tmp"
  // and "x", so it gets four. Steps beyond the root stay at the root. The refusal depends on the
  // operation as well: the program's folder may be copied but not deleted or renamed, whereas the
  // root may not even be copied. The two rows expecting 0 catch a check that refuses everything.
  std::vector<Case> cases = {
      {"the root by \"..\" steps", kFoDelete, RootFrom(tree.dir.Path()), kDeRootDir},
      {"one step above the program's folder", kFoDelete, programFolder + "/..", kDeRootDir},
      {"a copy of the root", kFoCopy, RootFrom(tree.dir.Path()), kDeRootDir},
      {"the home folder", kFoDelete, home + "/missing/../.", kDeRootDir},
      {"a folder above the home folder", kFoMove, home + "/..", kDeRootDir},
      {"the program's folder", kFoDelete, programFolder + "/", kDeRootDir},
      {"the program's folder renamed", kFoRename, programFolder, kDeRootDir},
      {"a copy of the program's folder", kFoCopy, programFolder, 0},
      {"a folder of our own", kFoDelete, tree.book, 0},
  };
#if defined(_WIN32)
  const std::string drive = home.substr(0, 2);  // "C:"
  std::string upperHome = home;
  // The inner cast keeps bytes above 0x7F from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : upperHome) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The "." that the table appends touches the last folder name without a separator. Windows drops
  // such a closing dot, so the path still names the same folder.
  std::string slashedProgramFolder = programFolder;
  for (char& c : slashedProgramFolder) c = c == '\\' ? '/' : c;
  const std::vector<Case> windowsCases = {
      {"the home folder's drive", kFoDelete, drive + "\\", kDeRootDir},
      {"the drive with a closing dot", kFoDelete, drive + "/.", kDeRootDir},
      {"the root of the working folder's drive", kFoDelete, "\\", kDeRootDir},
      {"the system drive", kFoDelete, "C:\\", kDeRootDir},
      {"a share", kFoDelete, "\\\\server\\share", kDeRootDir},
      {"a share through the long-path prefix", kFoDelete, "\\\\?\\UNC\\server\\share\\", kDeRootDir},
      {"the home folder in capitals", kFoDelete, upperHome, kDeRootDir},
      {"the program's folder with \"/\" and a closing dot", kFoDelete, slashedProgramFolder + ".", kDeRootDir},
  };
  cases.insert(cases.end(), windowsCases.begin(), windowsCases.end());
#else
  const std::vector<Case> posixCases = {
      {"the root", kFoDelete, "/", kDeRootDir},
      {"the root with a closing dot", kFoDelete, "/./.", kDeRootDir},
  };
  cases.insert(cases.end(), posixCases.begin(), posixCases.end());
#endif
  // Copies, moves and renames are given a target name that nothing has created, so an existing
  // folder there plays no part in the decision.
  for (const auto& c : cases) {
    EXPECT_EQ(Decision(c.operation, c.source, c.operation == kFoDelete ? "" : tree.dir / "elsewhere"), c.expected)
        << c.what << ": " << c.source;
  }
}

TEST(FileOperation, ARefusedHomeFolderKeepsItsFiles) {
  // A home folder of the test's own, so that a regression could only cost
  // the test its fixture.
  Tree tree;
  WriteFile(tree.dir / "home/notes.txt", "notes");
#if defined(_WIN32)
  testsupport::ScopedEnv home("USERPROFILE", tree.dir / "home");
#else
  testsupport::ScopedEnv home("HOME", tree.dir / "home");
#endif
  // "sub" is never created, yet "home/sub/.." still has to be recognised as the home folder.
  EXPECT_EQ(RunOperation(kFoDelete, tree.dir / "home/sub/..", "", kQuietDelete), kDeRootDir);
  // This is the parent of the home folder; deleting it would take the home folder along, so it is
  // refused too.
  EXPECT_EQ(RunOperation(kFoDelete, tree.dir.Path().string(), "", kQuietDelete), kDeRootDir);
  EXPECT_EQ(ReadFile(tree.dir / "home/notes.txt"), "notes");
}

#if defined(_WIN32)
// C3 BC is "ü" and C3 9C is "Ü" in UTF-8, so a comparison that folds only the ASCII letters would
// take these spellings for different folders and let the delete through. The second request mixes
// the cases and adds a closing "/.".
TEST(FileOperation, AHomeFolderWrittenInOtherLettersIsTheSameFolderOnWindows) {
  Tree tree;
  // "Jürgen", and the same name in capitals: one folder to the system.
  WriteFile(fs::path(tree.dir / "J\xC3\xBCrgen") / "notes.txt", "notes");
  testsupport::ScopedEnv home("USERPROFILE", tree.dir / "J\xC3\xBCrgen");
  EXPECT_EQ(RunOperation(kFoDelete, tree.dir / "J\xC3\x9CRGEN", "", kQuietDelete), kDeRootDir);
  EXPECT_EQ(RunOperation(kFoMove, tree.dir / "j\xC3\xBCRGEN/.", tree.dir / "moved", kQuietDelete), kDeRootDir);
  EXPECT_EQ(ReadFile(fs::path(tree.dir / "J\xC3\xBCrgen") / "notes.txt"), "notes");
}
#endif

// An existing target folder receives the source under its own name: "book" onto "shelf" gives
// "shelf/book". Each operation starts in a fresh folder, otherwise the move would collide with
// what the copy had left.
TEST(FileOperation, CopyAndMoveIntoAnExistingFolderPutTheSourceInside) {
  for (const std::uint32_t operation : {kFoCopy, kFoMove}) {
    testsupport::TempDir dir;
    WriteFile(dir / "book/PAGE.HTM", "page");
    // Without this folder "shelf" would be the new name of the source, and the page would land in
    // "shelf/PAGE.HTM".
    fs::create_directory(dir / "shelf");
    ASSERT_EQ(RunOperation(operation, dir / "book", dir / "shelf", kQuiet | kFofNoConfirmation), 0) << operation;
    EXPECT_EQ(ReadFile(dir / "shelf/book/PAGE.HTM"), "page") << operation;
    EXPECT_EQ(fs::exists(dir / "book"), operation == kFoCopy) << operation;
  }
}

// Here the target does not exist, so its last part becomes the new name and a move does the same
// as a rename. Nothing collides, which is why kQuiet suffices without kFofNoConfirmation.
TEST(FileOperation, MoveAndRenameToANewName) {
  for (const std::uint32_t operation : {kFoMove, kFoRename}) {
    testsupport::TempDir dir;
    WriteFile(dir / "old/PAGE.HTM", "page");
    ASSERT_EQ(RunOperation(operation, dir / "old", dir / "new", kQuiet), 0) << operation;
    EXPECT_EQ(ReadFile(dir / "new/PAGE.HTM"), "page") << operation;
    EXPECT_FALSE(fs::exists(dir / "old")) << operation;
  }
}

TEST(FileOperation, WithoutConfirmationACollisionReplacesOrMerges) {
  struct Case {
    const char* what;
    std::uint32_t operation;
    const char* source;  // inside the folder, copied or moved into "shelf"
    const char* checkPath;  // inside the folder
    const char* checkContent;
    // Defaults to false, so that only a row with a known difference has to mention it.
    bool wineDiffers = false;  // Wine's shell is known to do otherwise
  };
  // The source "img" holds only a.gif, while "shelf/img" holds a.gif and b.gif. A merge must
  // overwrite the first with "new" and leave the second "old"; replacing the folder as a whole
  // would lose b.gif.
  const Case cases[] = {
      {"a file is replaced", kFoCopy, "page.htm", "shelf/page.htm", "new"},
      {"folders merge", kFoCopy, "img", "shelf/img/a.gif", "new"},
      {"merge keeps other files", kFoCopy, "img", "shelf/img/b.gif", "old"},
      {"move replaces", kFoMove, "page.htm", "shelf/page.htm", "new"},
      {"move merges folders", kFoMove, "img", "shelf/img/a.gif", "new", true},
  };
  std::string notRun;
  for (const auto& c : cases) {
    if (c.wineDiffers && testsupport::RunningUnderWine()) {
      notRun += std::string(" \"") + c.what + "\"";
      continue;
    }
    // Built anew for every row, since a row changes the shelf and a move also takes its source
    // away.
    testsupport::TempDir dir;
    WriteFile(dir / "page.htm", "new");
    WriteFile(dir / "img/a.gif", "new");
    WriteFile(dir / "shelf/page.htm", "old");
    WriteFile(dir / "shelf/img/a.gif", "old");
    WriteFile(dir / "shelf/img/b.gif", "old");
    EXPECT_EQ(RunOperation(c.operation, dir / c.source, dir / "shelf", kQuiet | kFofNoConfirmation), 0) << c.what;
    EXPECT_EQ(ReadFile(dir / c.checkPath), c.checkContent) << c.what;
  }
  // GTEST_SKIP leaves the test at once, so it has to come after the loop; inside it, the rows
  // still to come would be dropped. The names collected above tell which rows were left out.
  if (!notRun.empty()) GTEST_SKIP() << "not run under Wine, whose shell does not merge a moved folder:" << notRun;
}

TEST(FileOperation, NonAsciiNamesAreTheNamesOnDisk) {
  testsupport::TempDir dir;
  const std::string name = "J\xC3\xBCrgen \xE2\x82\xAC";  // UTF-8
  // Going through u8string marks the bytes as UTF-8. A path built from the plain string would be
  // read in the ANSI code page on Windows, and the fixture could get a different name from the one
  // under test.
  const fs::path folder = dir.Path() / fs::path(std::u8string(name.begin(), name.end()));
  WriteFile(folder / "PAGE.HTM", "page");
  const std::string utf8 = dir.Path().string() + "/" + name;
  ASSERT_EQ(RunOperation(kFoRename, utf8, utf8 + " 2", kQuiet), 0);
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(RunOperation(kFoDelete, utf8 + " 2", "", kQuietDelete), 0);
  // An empty folder shows that the rename and the delete meant the same entry and that nothing
  // stays behind under a wrongly converted name.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
