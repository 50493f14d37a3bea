/*
 * Runs folder operations, the saving of a string to a file and the opening of a document against
 * real files, then compares what is left on disk with what is expected. The fixture supplies a
 * temporary folder, in which tests create a source S and a target T as needed; the tables of verbs
 * and flags remove both after each case so that the next one starts clean. Tests about relative
 * names or the working folder first move into the temporary folder, and the fixture moves back at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FolderTestSupport.h"
#include "archive/FolderMode.h"
#include "platform/system/Exception.h"
#include "platform/system/Folders.h"
#include "platform/system/ProgramFile.h"
#include "testsupport/TempDir.h"
#include "testsupport/Wine.h"

namespace {

namespace fs = std::filesystem;
using foldertest::ReadTree;
using foldertest::Tree;

class ShellOperationsTest : public foldertest::FolderFixture {
 protected:
  // A source folder "S" holding one file, and an empty place for a target.
  void MakeSource() { testsupport::WriteFile(m_tmp.Path() / "S" / "f.txt", "source"); }
  std::string Source() const { return m_tmp / "S"; }
  // Only a path; whether T exists decides where a copy lands. With T missing, the content of S
  // goes straight into it (T/f.txt); with T present, S itself goes inside (T/S/f.txt).
  std::string Target() const { return m_tmp / "T"; }
};

TEST_F(ShellOperationsTest, TheVerbChoosesTheOperation) {
  struct Case {
    const char* verb;
    bool result;
    Tree expected;  // the test folder afterwards
  };
  const Tree untouched = {{"S/", ""}, {"S/f.txt", "source"}};
  const Tree moved = {{"T/", ""}, {"T/f.txt", "source"}};
  // A verb matches in any mix of cases but only as a whole, so a trailing blank is enough to make
  // it unknown. An unknown verb answers false and touches nothing, while "move" and "Rename" leave
  // the same tree.
  const std::vector<Case> cases = {
      {"DELETE", true, {}},
      {"delete", true, {}},
      {"DeLeTe", true, {}},
      {"ERASE", false, untouched},
      {"", false, untouched},
      {"DELETE ", false, untouched},
      {"COPY", true, {{"S/", ""}, {"S/f.txt", "source"}, {"T/", ""}, {"T/f.txt", "source"}}},
      {"move", true, moved},
      {"Rename", true, moved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb);
    MakeSource();
    EXPECT_EQ(SimExe::ShellFileOp(c.verb, false, true, true, false, Source(), Target()), c.result);
    EXPECT_EQ(ReadTree(m_tmp.Path()), c.expected);
    // Removing a missing path is no error, so these two lines clear up after a delete, a copy and
    // a move alike.
    fs::remove_all(Source());
    fs::remove_all(Target());
  }
}

TEST_F(ShellOperationsTest, TheFlagsDecideWhatACollisionDoes) {
  struct Case {
    const char* label;
    bool renameOnCollision;
    bool noConfirmation;
    bool result;
    Tree expectedTarget;
  };
  // The one case expected to come out the same on each platform; the rest are added below or named
  // in notRun.
  std::vector<Case> cases = {
      {"no confirmation replaces", false, true, true, {{"S/", ""}, {"S/f.txt", "source"}}},
  };
  std::string notRun;
#if defined(_WIN32)
  // The system's shell would ask, and wait for an answer nobody gives.
  notRun += " \"no flags\" (the shell asks)";
  // The system's shell names the copy itself ("S - Copy"); Wine's refuses.
  if (testsupport::RunningUnderWine()) notRun += " \"rename on collision\" (Wine's shell refuses it)";
#else
  // Nobody can confirm the replacement, so it is refused.
  cases.push_back({"no flags", false, false, false, {{"S/", ""}, {"S/f.txt", "theirs"}}});
  // The incoming folder takes the new name; the one already there keeps its name and its content.
  cases.push_back({"rename on collision keeps both",
                   true,
                   false,
                   true,
                   {{"S/", ""}, {"S/f.txt", "theirs"}, {"S (2)/", ""}, {"S (2)/f.txt", "source"}}});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MakeSource();
    // This file makes T exist, so the copy of S is aimed at T/S and collides there. The two
    // contents tell afterwards which file survived.
    testsupport::WriteFile(fs::path(Target()) / "S" / "f.txt", "theirs");
    EXPECT_EQ(SimExe::ShellFileOp("COPY", c.renameOnCollision, c.noConfirmation, true, false, Source(), Target()),
              c.result);
    EXPECT_EQ(ReadTree(Target()), c.expectedTarget);
    fs::remove_all(Source());
    fs::remove_all(Target());
  }
#if defined(_WIN32)
  if (!testsupport::RunningUnderWine()) {
    MakeSource();
    testsupport::WriteFile(fs::path(Target()) / "S" / "f.txt", "theirs");
    EXPECT_TRUE(SimExe::ShellFileOp("COPY", true, false, true, false, Source(), Target()));
    const Tree after = ReadTree(Target());
    EXPECT_EQ(after.at("S/f.txt"), "theirs");
    // The shell picks the name of the copy, so the copy is found by its content: exactly one file
    // must hold "source" beside the untouched "theirs".
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto& item) { return item.second == "source"; }), 1);
  }
#endif
  // The skip comes last so that the cases which can run are still checked; a failure recorded
  // above still makes the test fail.
  if (!notRun.empty()) GTEST_SKIP() << "not run here:" << notRun;
}

TEST_F(ShellOperationsTest, TheSourceMustBeAnExistingFolder) {
  testsupport::WriteFile(m_tmp.Path() / "file.txt", "file");
  // A plain file, a path that does not exist and an empty path. The file must survive, although
  // the verb is a delete and the path is real.
  const std::vector<std::string> sources = {m_tmp / "file.txt", m_tmp / "missing", ""};
  for (const auto& source : sources) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(SimExe::ShellFileOp("DELETE", false, true, true, false, source, ""));
    EXPECT_FALSE(SimExe::DeleteFolder(source));
    EXPECT_EQ(ReadTree(m_tmp.Path()), (Tree{{"file.txt", "file"}}));
  }
}

#if defined(_WIN32)
constexpr std::size_t kMaxPath = 260;
#else
constexpr std::size_t kMaxPath = 0;  // no such limit
#endif

// A folder whose full path is exactly length characters long.
std::string FolderOfLength(const fs::path& base, std::size_t length) {
  // The length must be the base's own or at least two more, since each added level needs a "/" and
  // a character. Levels stay at or below 103 characters, well within the usual limit of 255 for
  // one name.
  std::string path = base.string();
  while (path.size() < length) {
    // For a base of 52 and a length of 255, room is 202, so 100 are added and the path is 153
    // long. Room is then 101; another 100 would leave a single character, so 90 are taken (244),
    // and the last level of 10 ends at 255.
    const std::size_t room = length - path.size() - 1;
    // Whatever is left after a level must hold a "/" and one character.
    const std::size_t level = room <= 100 ? room : (room - 100 >= 2 ? 100 : 90);
    path.push_back('/');
    path.append(level, 'd');
  }
  fs::create_directories(path);
  return path;
}

TEST_F(ShellOperationsTest, APathLongerThanItsBufferIsRefused) {
  // A very long temporary folder would leave FolderOfLength no room to reach the exact lengths
  // below.
  ASSERT_LT(m_tmp.Path().string().size(), 200u);
  struct Case {
    std::size_t sourceLength;
    std::size_t targetLength;  // 0: a short target
    bool result;
  };
  // 254 characters and the two zero bytes fill the 256-byte buffer.
  const std::vector<Case> cases = {{254, 0, true}, {255, 0, false}, {300, 0, false}, {254, 254, true}, {254, 255, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceLength) + "/" + std::to_string(c.targetLength));
    // New roots for each case, so that no case meets folders made by an earlier one.
    testsupport::TempDir sourceRoot;
    testsupport::TempDir targetRoot;
    const std::string source = FolderOfLength(sourceRoot.Path(), c.sourceLength);
    testsupport::WriteFile(fs::path(source) / "f", "f");
    const std::string target =
        c.targetLength == 0 ? targetRoot / "t" : FolderOfLength(targetRoot.Path(), c.targetLength) + "/";
    ASSERT_EQ(source.size(), c.sourceLength);
    if (c.targetLength != 0) {
      // The target itself ends with "/": one more character than the folder.
      ASSERT_EQ(target.size(), c.targetLength + 1);
    }
    // Without the closing "/" the operation gets exactly targetLength characters, the number the
    // limit is tested with.
    const std::string checkedTarget = c.targetLength == 0 ? target : target.substr(0, target.size() - 1);
    EXPECT_EQ(SimExe::ShellFileOp("COPY", false, true, true, false, source, checkedTarget), c.result);
    // The short target does not exist yet, so f lands directly in it. The long one was created
    // above, so the source's last level appears inside it, with f below.
    const fs::path copied = fs::path(checkedTarget) / (c.targetLength == 0 ? "f" : fs::path(source).filename() / "f");
    // Windows looks for no file whose path is longer than its MAX_PATH of
    // 260 characters; the copy's answer is all there is to check then.
    if (kMaxPath == 0 || copied.string().size() < kMaxPath) {
      EXPECT_EQ(fs::exists(copied), c.result);
    }
    EXPECT_TRUE(fs::exists(fs::path(source) / "f"));
  }
}

TEST_F(ShellOperationsTest, DeleteFolderOnALongPathIsRefusedAndLeavesIt) {
  // One character more than the longest path accepted, 254.
  const std::string folder = FolderOfLength(m_tmp.Path(), 255);
  EXPECT_FALSE(SimExe::DeleteFolder(folder));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ShellOperationsTest, SaveStringToFileWritesFromTheProgramsFolder) {
  const fs::path programFolder = fs::path(platform::system::ProgramFilePath()).parent_path();
  // The test folder's own name is unique to this run.
  const std::string name = "folder-mode-test-" + m_tmp.Path().filename().string() + ".txt";
  // The file is removed afterwards, so it must be the test's own.
  ASSERT_FALSE(fs::exists(programFolder / name));
  // With the working folder moved away from the program's, a relative name resolved against the
  // wrong one would show up in the test folder, which is checked below.
  ASSERT_TRUE(platform::system::SetCurrentDir(m_tmp.Path().string()));

  SimExe::SaveStringToFile("relative", name);
  // Read and removed before the checks, because this file lies outside the temporary folder and
  // the fixture would not clear it up.
  const bool written = fs::exists(programFolder / name);
  const std::string content = written ? testsupport::ReadFile(programFolder / name) : "";
  fs::remove(programFolder / name);
  EXPECT_TRUE(written);
  EXPECT_EQ(content, "relative");
  EXPECT_FALSE(fs::exists(m_tmp.Path() / name));
  // Saving under a relative name leaves the program's folder as the working folder; the fixture's
  // destructor puts the earlier one back.
  EXPECT_EQ(fs::path(platform::system::GetCurrentDir()), programFolder);
}

TEST_F(ShellOperationsTest, SaveStringToFileWithNothingDoesNothing) {
  ASSERT_TRUE(platform::system::SetCurrentDir(m_tmp.Path().string()));
  // Empty content ends the call before a file is created or the working folder changes, for a full
  // path and a relative one alike.
  SimExe::SaveStringToFile("", m_tmp / "empty.txt");
  SimExe::SaveStringToFile("", "relative.txt");
  EXPECT_TRUE(ReadTree(m_tmp.Path()).empty());
  EXPECT_EQ(fs::path(platform::system::GetCurrentDir()), m_tmp.Path());
}

TEST_F(ShellOperationsTest, SaveStringToFileReplacesTheWholeContent) {
  // The earlier content is longer than the new one, so a file overwritten without being cut short
  // would show its old tail.
  testsupport::WriteFile(m_tmp.Path() / "page.htm", "a much longer earlier content");
  SimExe::SaveStringToFile("new", m_tmp / "page.htm");
  EXPECT_EQ(testsupport::ReadFile(m_tmp.Path() / "page.htm"), "new");
}

TEST_F(ShellOperationsTest, SaveStringToFileReportsAFileItCannotCreate) {
  fs::create_directory(m_tmp.Path() / "folder");
  // A missing parent folder, a folder standing where the file should go, and no name at all. The
  // content is not empty, since empty content would return without trying to create anything.
  const std::vector<std::string> paths = {m_tmp / "missing/page.htm", m_tmp / "folder", ""};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    try {
      SimExe::SaveStringToFile("bytes", path);
      ADD_FAILURE() << "no error";
    } catch (const platform::system::EFCreateError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file " + path);
    }
  }
  // The failed calls leave nothing behind, not even the missing parent folder.
  EXPECT_EQ(ReadTree(m_tmp.Path()), (Tree{{"folder/", ""}}));
}

bool WaitForFile(const fs::path& path) {
  // Looks up to 200 times, 50 ms apart, so it gives up after about ten seconds. The check after
  // the loop decides, so a file that appears during the last sleep still counts.
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::exists(path);
}

TEST_F(ShellOperationsTest, OpenDocumentStartsAProgramWithoutParameters) {
  const fs::path marker = m_tmp.Path() / "opened";
  // The program writes how many parameters it got. The marker is written
  // under another name first and renamed, so that it is whole as soon as it
  // is seen.
#if defined(_WIN32)
  const fs::path script = m_tmp.Path() / "open-me.bat";
  testsupport::WriteFile(script, "@echo off\r\nset n=0\r\nfor %%a in (%*) do set /a n+=1\r\necho %n%> \"" +
                                     marker.string() + ".part\"\r\nmove /y \"" + marker.string() + ".part\" \"" +
                                     marker.string() + "\" >nul\r\n");
  const std::string expected = "0\r\n";
#else
  const fs::path script = m_tmp.Path() / "open-me.sh";
  testsupport::WriteFile(script, "#!/bin/sh\necho \"$#\" > \"" + marker.string() + ".part\"\nmv \"" +
                                     marker.string() + ".part\" \"" + marker.string() + "\"\n");
  // The script is started as a program, so it needs the right to execute, which a newly written
  // file does not normally have.
  fs::permissions(script, fs::perms::owner_all);
  const std::string expected = "0\n";
#endif

  SimExe::OpenDocument(script.string());
  // The script runs in a process of its own, so its marker may appear only after OpenDocument has
  // returned.
  ASSERT_TRUE(WaitForFile(marker));
  EXPECT_EQ(testsupport::ReadFile(marker), expected);
}

TEST_F(ShellOperationsTest, OpenDocumentWithNothingDoesNothing) {
  ASSERT_TRUE(platform::system::SetCurrentDir(m_tmp.Path().string()));
  // An empty name is ignored quietly: no exception, no new file and no change of the working
  // folder.
  EXPECT_NO_THROW(SimExe::OpenDocument(""));
  EXPECT_TRUE(ReadTree(m_tmp.Path()).empty());
  EXPECT_EQ(fs::path(platform::system::GetCurrentDir()), m_tmp.Path());
}

}  // namespace
