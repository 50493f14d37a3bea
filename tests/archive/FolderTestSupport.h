#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "archive/FolderOwnership.h"
#include "archive/SimExe.h"
#include "platform/system/Folders.h"
#include "platform/system/Paths.h"
#include "testsupport/TempDir.h"

namespace foldertest {

// Everything below a folder: "A/" for a folder, "A/B.GIF" mapped to its
// content for a file, "L@" for a symbolic link.
using Tree = std::map<std::string, std::string>;

inline Tree ReadTree(const std::filesystem::path& root) {
  Tree tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    // The reader's mark of its own folder is not part of the book.
    if (item.path().filename() == SimExe::kFolderMarkName) continue;
    const std::string relative = std::filesystem::relative(item.path(), root).generic_string();
    if (item.is_symlink()) {
      tree[relative + "@"] = "";
    } else if (item.is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = testsupport::ReadFile(item.path());
    }
  }
  return tree;
}

// A folder as ExtractPages hands it out: "/" separators and a closing "/".
inline std::string HandedOut(const std::filesystem::path& folder) {
  return platform::system::WithForwardSlashes(platform::system::Utf8FromPath(folder)) + "/";
}

// A folder as the messages name it: the system's form, a closing separator.
inline std::string InMessage(const std::filesystem::path& folder) {
  return platform::system::WithClosingSeparator(platform::system::Utf8FromPath(folder));
}

// Whether folder (a closing separator allowed) is a run folder ("TMP...")
// right inside root. Checked before a test removes a folder the code under
// test handed out, so that a wrong answer stops the test instead of sending
// the removal anywhere else.
inline ::testing::AssertionResult IsRunFolderIn(std::string folder, const std::filesystem::path& root) {
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::filesystem::path path = platform::system::PathFromUtf8(folder);
  if (!folder.empty() && path.filename().string().rfind("TMP", 0) == 0 &&
      std::filesystem::weakly_canonical(path.parent_path()) == std::filesystem::weakly_canonical(root))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << folder << "' is no run folder inside " << root;
}

// A fresh temporary folder for the test, made the user's temporary folder
// for its duration; the working folder and the self image are put back
// afterwards.
class FolderFixture : public ::testing::Test {
 protected:
  FolderFixture()
      : m_tmpEnv(testsupport::kTempFolderVariable, m_tmp.Path().string()),
        m_savedDir(platform::system::GetCurrentDir()) {}
  ~FolderFixture() override {
    platform::system::SetCurrentDir(m_savedDir);
    SimExe::ReleaseSelfImage();
  }

  testsupport::TempDir m_tmp;
  testsupport::ScopedEnv m_tmpEnv;
  std::string m_savedDir;
};

}  // namespace foldertest
