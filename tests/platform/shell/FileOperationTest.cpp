#include <gtest/gtest.h>

#include <filesystem>

#include "platform/shell/FileOperation.h"
#include "platform/system/Folders.h"
#include "platform/system/ProgramFile.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using namespace platform::shell;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr FILEOP_FLAGS kQuietDelete = FOF_SILENT | FOF_NOCONFIRMATION;

// One request built from single paths, as the reader fills it, handed to
// answer (SHFileOperation or CheckFileOperation).
template <typename Answer>
int Ask(Answer answer, std::uint32_t operation, const std::string& source, const std::string& target,
        FILEOP_FLAGS flags) {
  const std::string from = PathList({source});
  const std::string to = target.empty() ? PathList({}) : PathList({target});
  SHFILEOPSTRUCT request;
  request.wFunc = operation;
  request.pFrom = from.c_str();
  request.pTo = to.c_str();
  request.fFlags = flags;
  return answer(request);
}

int RunOperation(std::uint32_t operation, const std::string& source, const std::string& target, FILEOP_FLAGS flags) {
  return Ask([](SHFILEOPSTRUCT& request) { return SHFileOperation(&request); }, operation, source, target, flags);
}

// The answer the operation would give, without running it: the only safe
// way to ask about the root, the home folder or the program's folder.
int Decision(std::uint32_t operation, const std::string& source, const std::string& target = "") {
  return Ask([](const SHFILEOPSTRUCT& request) { return CheckFileOperation(request); }, operation, source, target,
             kQuietDelete);
}

// A book folder with pages, a sub-folder and links that lead out of it.
struct Tree {
  testsupport::TempDir dir;
  std::string book = dir / "TMP1234-567";
  std::string outside = dir / "outside";

  Tree() {
    WriteFile(book + "/INDEX.HTM", "index");
    WriteFile(book + "/IMG/A/B.GIF", "gif");
    WriteFile(outside + "/keep.txt", "keep");
    fs::create_directory_symlink(outside, book + "/IMG/out");
    fs::create_symlink(outside + "/keep.txt", book + "/keep-link.txt");
  }
};

}  // namespace

TEST(PathList, BuffersEndWithAnEmptyPath) {
  const std::string list = PathList({"/a", "/b c"});
  EXPECT_EQ(list, std::string("/a\0/b c\0\0", 9));
  EXPECT_EQ(ParsePathList(list.c_str()), (std::vector<std::string>{"/a", "/b c"}));
  EXPECT_TRUE(ParsePathList(PathList({}).c_str()).empty());
  EXPECT_TRUE(ParsePathList(nullptr).empty());
}

TEST(FileOperation, DeleteRemovesTheTreeButNothingItsLinksLeadTo) {
  Tree tree;
  EXPECT_EQ(RunOperation(FO_DELETE, tree.book, "", kQuietDelete), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree.book)));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.outside), fs::directory_iterator()), 1);
}

TEST(FileOperation, DeleteOfALinkRemovesOnlyTheLink) {
  Tree tree;
  const std::string link = tree.dir / "link-to-outside";
  fs::create_directory_symlink(tree.outside, link);
  EXPECT_EQ(RunOperation(FO_DELETE, link, "", kQuietDelete), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

TEST(FileOperation, DeleteOfSeveralSourcesAndOfFiles) {
  testsupport::TempDir dir;
  WriteFile(dir / "a/x", "x");
  WriteFile(dir / "b", "b");
  const std::string from = PathList({dir / "a", dir / "b"});
  SHFILEOPSTRUCT request;
  request.wFunc = FO_DELETE;
  request.pFrom = from.c_str();
  request.fFlags = kQuietDelete;
  EXPECT_EQ(SHFileOperation(&request), 0);
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_FALSE(fs::exists(dir / "b"));
}

TEST(FileOperation, RefusedRequestsChangeNothing) {
  Tree tree;
  struct Case {
    const char* what;
    std::uint32_t operation;
    std::string source;
    std::string target;
    int expected;
  };
  const Case cases[] = {
      {"operation 0", 0, tree.book, "", ERROR_INVALID_PARAMETER},
      {"operation past the table", 5, tree.book, "", ERROR_INVALID_PARAMETER},
      {"delete of a missing folder", FO_DELETE, tree.dir / "TMP1-2", "", DE_INVALIDFILES},
      {"empty source list", FO_DELETE, "", "", DE_INVALIDFILES},
      {"copy without a target", FO_COPY, tree.book, "", ERROR_INVALID_PARAMETER},
      {"copy into its own sub-folder", FO_COPY, tree.book, tree.book + "/IMG", DE_DESTSUBTREE},
      {"move into its own sub-folder", FO_MOVE, tree.book, tree.book + "/IMG/new", DE_DESTSUBTREE},
      {"rename into another folder", FO_RENAME, tree.book, tree.outside + "/moved", ERROR_INVALID_PARAMETER},
      {"rename over an existing name", FO_RENAME, tree.book, tree.outside, DE_FAILED},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunOperation(c.operation, c.source, c.target, kQuietDelete), c.expected) << c.what;
    EXPECT_EQ(ReadFile(tree.book + "/IMG/A/B.GIF"), "gif") << c.what;
    EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep") << c.what;
    EXPECT_FALSE(fs::exists(tree.book + "/IMG/TMP1234-567")) << c.what;
    EXPECT_FALSE(fs::exists(tree.outside + "/moved")) << c.what;
  }
}

// Enough ".." steps from inside folder to reach the root, however deep it lies.
std::string RootFrom(const fs::path& folder) {
  std::string path = folder.string();
  for (auto it = folder.begin(); it != folder.end(); ++it) path += "/..";
  return path + "/..";
}

TEST(FileOperation, TheRootHomeAndProgramFoldersAreRefusedHoweverSpelt) {
  Tree tree;
  const fs::path home = fs::weakly_canonical(platform::system::HomeFolders().at(0));
  const fs::path programFolder = fs::path(platform::system::ProgramFilePath()).parent_path();
  fs::create_directory_symlink("/", tree.dir / "root-link");
  fs::create_directory_symlink(programFolder, tree.dir / "program-link");
  struct Case {
    const char* what;
    std::uint32_t operation;
    std::string source;
    int expected;
  };
  const Case cases[] = {
      {"the root", FO_DELETE, "/", DE_ROOTDIR},
      {"the root with a closing dot", FO_DELETE, "/./.", DE_ROOTDIR},
      {"the root by \"..\" steps", FO_DELETE, RootFrom(tree.dir.Path()), DE_ROOTDIR},
      {"one step above the program's folder", FO_DELETE, programFolder.string() + "/..", DE_ROOTDIR},
      {"the root through a link", FO_DELETE, tree.dir / "root-link/..", DE_ROOTDIR},
      {"a copy of the root", FO_COPY, RootFrom(tree.dir.Path()), DE_ROOTDIR},
      {"the home folder", FO_DELETE, home.string() + "/missing/../.", DE_ROOTDIR},
      {"a folder above the home folder", FO_MOVE, home.string() + "/..", DE_ROOTDIR},
      {"the program's folder", FO_DELETE, programFolder.string() + "/", DE_ROOTDIR},
      {"the program's folder renamed", FO_RENAME, programFolder.string(), DE_ROOTDIR},
      {"a folder above the program's folder", FO_DELETE, tree.dir / "program-link/..", DE_ROOTDIR},
      {"a link to the program's folder goes as a link", FO_DELETE, tree.dir / "program-link/.", 0},
      {"a link to the root goes as a link", FO_DELETE, tree.dir / "root-link", 0},
      {"a copy of the program's folder", FO_COPY, programFolder.string(), 0},
      {"a folder of our own", FO_DELETE, tree.book, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decision(c.operation, c.source, c.operation == FO_DELETE ? "" : tree.dir / "elsewhere"), c.expected)
        << c.what;
  }
}

TEST(FileOperation, ARefusedHomeFolderKeepsItsFiles) {
  // A home folder of the test's own, so that a regression could only cost
  // the test its fixture.
  Tree tree;
  WriteFile(tree.dir / "home/notes.txt", "notes");
  testsupport::ScopedEnv home("HOME", tree.dir / "home");
  EXPECT_EQ(RunOperation(FO_DELETE, tree.dir / "home/sub/..", "", kQuietDelete), DE_ROOTDIR);
  EXPECT_EQ(RunOperation(FO_DELETE, tree.dir.Path().string(), "", kQuietDelete), DE_ROOTDIR);
  EXPECT_EQ(ReadFile(tree.dir / "home/notes.txt"), "notes");
}

TEST(FileOperation, TheFolderWeWorkInCanBeRemoved) {
  Tree tree;
  const fs::path before = fs::current_path();
  fs::current_path(tree.book + "/IMG");
  const int result = RunOperation(FO_DELETE, tree.book, "", kQuietDelete);
  fs::current_path(before);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(tree.book));
  EXPECT_EQ(ReadFile(tree.outside + "/keep.txt"), "keep");
}

TEST(FileOperation, CopyOfAFolderCopiesLinksAsLinks) {
  Tree tree;
  const std::string copy = tree.dir / "copy";
  ASSERT_EQ(RunOperation(FO_COPY, tree.book, copy, FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(ReadFile(copy + "/INDEX.HTM"), "index");
  EXPECT_EQ(ReadFile(copy + "/IMG/A/B.GIF"), "gif");
  ASSERT_TRUE(fs::is_symlink(copy + "/IMG/out"));
  EXPECT_EQ(fs::read_symlink(copy + "/IMG/out"), tree.outside);
  ASSERT_TRUE(fs::is_symlink(copy + "/keep-link.txt"));
  EXPECT_EQ(ReadFile(tree.book + "/INDEX.HTM"), "index") << "the source stays";
}

TEST(FileOperation, CopyAndMoveIntoAnExistingFolderPutTheSourceInside) {
  for (const std::uint32_t operation : {FO_COPY, FO_MOVE}) {
    testsupport::TempDir dir;
    WriteFile(dir / "book/PAGE.HTM", "page");
    fs::create_directory(dir / "shelf");
    ASSERT_EQ(RunOperation(operation, dir / "book", dir / "shelf", FOF_NOCONFIRMATION), 0) << operation;
    EXPECT_EQ(ReadFile(dir / "shelf/book/PAGE.HTM"), "page") << operation;
    EXPECT_EQ(fs::exists(dir / "book"), operation == FO_COPY) << operation;
  }
}

TEST(FileOperation, MoveAndRenameToANewName) {
  for (const std::uint32_t operation : {FO_MOVE, FO_RENAME}) {
    testsupport::TempDir dir;
    WriteFile(dir / "old/PAGE.HTM", "page");
    ASSERT_EQ(RunOperation(operation, dir / "old", dir / "new", 0), 0) << operation;
    EXPECT_EQ(ReadFile(dir / "new/PAGE.HTM"), "page") << operation;
    EXPECT_FALSE(fs::exists(dir / "old")) << operation;
  }
}

TEST(FileOperation, Collisions) {
  struct Case {
    const char* what;
    std::uint32_t operation;
    const char* source;  // inside the folder, copied or moved into "shelf"
    FILEOP_FLAGS flags;
    int expected;
    const char* checkPath;  // inside the folder
    const char* checkContent;
  };
  const Case cases[] = {
      {"nobody can confirm", FO_COPY, "page.htm", 0, DE_OPCANCELLED, "shelf/page.htm", "old"},
      {"no confirmation replaces", FO_COPY, "page.htm", FOF_NOCONFIRMATION, 0, "shelf/page.htm", "new"},
      {"renamed copy of a file", FO_COPY, "page.htm", FOF_RENAMEONCOLLISION, 0, "shelf/page (2).htm", "new"},
      {"renamed copy keeps the old", FO_COPY, "page.htm", FOF_RENAMEONCOLLISION, 0, "shelf/page.htm", "old"},
      {"next free number", FO_COPY, "taken.htm", FOF_RENAMEONCOLLISION, 0, "shelf/taken (3).htm", "new"},
      {"renamed copy of a folder", FO_COPY, "img", FOF_RENAMEONCOLLISION, 0, "shelf/img (2)/a.gif", "new"},
      {"folders merge", FO_COPY, "img", FOF_NOCONFIRMATION, 0, "shelf/img/a.gif", "new"},
      {"merge keeps other files", FO_COPY, "img", FOF_NOCONFIRMATION, 0, "shelf/img/b.gif", "old"},
      {"move replaces", FO_MOVE, "page.htm", FOF_NOCONFIRMATION, 0, "shelf/page.htm", "new"},
      {"move merges folders", FO_MOVE, "img", FOF_NOCONFIRMATION, 0, "shelf/img/a.gif", "new"},
      {"move refused", FO_MOVE, "page.htm", 0, DE_OPCANCELLED, "page.htm", "new"},
      {"a file never replaces a folder", FO_COPY, "clash", FOF_NOCONFIRMATION, DE_FAILED, "shelf/clash/x", "old"},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    WriteFile(dir / "page.htm", "new");
    WriteFile(dir / "taken.htm", "new");
    WriteFile(dir / "img/a.gif", "new");
    WriteFile(dir / "clash", "new");
    WriteFile(dir / "shelf/page.htm", "old");
    WriteFile(dir / "shelf/taken.htm", "old");
    WriteFile(dir / "shelf/taken (2).htm", "old");
    WriteFile(dir / "shelf/img/a.gif", "old");
    WriteFile(dir / "shelf/img/b.gif", "old");
    WriteFile(dir / "shelf/clash/x", "old");
    EXPECT_EQ(RunOperation(c.operation, dir / c.source, dir / "shelf", c.flags), c.expected) << c.what;
    EXPECT_EQ(ReadFile(dir / c.checkPath), c.checkContent) << c.what;
  }
}

TEST(FileOperation, CopyOntoItselfNeedsANewName) {
  testsupport::TempDir dir;
  WriteFile(dir / "page.htm", "page");
  EXPECT_EQ(RunOperation(FO_COPY, dir / "page.htm", dir.Path().string(), FOF_NOCONFIRMATION), DE_SAMEFILE);
  EXPECT_EQ(RunOperation(FO_COPY, dir / "page.htm", dir.Path().string(), FOF_RENAMEONCOLLISION), 0);
  EXPECT_EQ(ReadFile(dir / "page (2).htm"), "page");
  EXPECT_EQ(ReadFile(dir / "page.htm"), "page");
}

TEST(FileOperation, ReplacingNeverWritesThroughALinkAtTheDestination) {
  Tree tree;
  WriteFile(tree.dir / "new/keep-link.txt", "new");
  ASSERT_EQ(RunOperation(FO_COPY, tree.dir / "new/keep-link.txt", tree.book, FOF_NOCONFIRMATION), 0);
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
  const fs::path trashed = home.Path() / "data/Trash/files" / dir.Path().filename() / "PAGE.HTM";
  ASSERT_EQ(RunOperation(FO_DELETE, dir.Path().string(), "", kQuietDelete | FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(fs::exists(dir.Path()));
  EXPECT_EQ(ReadFile(trashed), "page");
}
