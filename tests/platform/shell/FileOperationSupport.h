#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/shell/FileOperation.h"
#include "testsupport/TempDir.h"

namespace shelltest {

namespace fs = std::filesystem;
using namespace platform::shell;
using testsupport::ReadFile;
using testsupport::WriteFile;

// No window of the shell may wait for an answer in a test: no confirmation,
// no progress, no error box. On Linux there is none to begin with.
constexpr FILEOP_FLAGS kQuiet = kFofSilent | kFofNoErrorUi;
constexpr FILEOP_FLAGS kQuietDelete = kQuiet | kFofNoConfirmation;

// One request built from single paths, as the reader fills it, handed to
// answer (SHFileOperationUtf8 or CheckFileOperation).
template <typename Answer>
int Ask(Answer answer, std::uint32_t operation, const std::string& source, const std::string& target,
        FILEOP_FLAGS flags) {
  const std::string from = PathList({source});
  const std::string to = target.empty() ? PathList({}) : PathList({target});
  SHFILEOPSTRUCTUTF8 request;
  request.wFunc = operation;
  request.pFrom = from.c_str();
  request.pTo = to.c_str();
  request.fFlags = flags;
  return answer(request);
}

inline int RunOperation(std::uint32_t operation, const std::string& source, const std::string& target,
                        FILEOP_FLAGS flags) {
  return Ask([](SHFILEOPSTRUCTUTF8& request) { return SHFileOperationUtf8(&request); }, operation, source, target,
             flags);
}

// The answer the operation would give, without running it: the only safe
// way to ask about the root, the home folder or the program's folder.
inline int Decision(std::uint32_t operation, const std::string& source, const std::string& target = "") {
  return Ask([](const SHFILEOPSTRUCTUTF8& request) { return CheckFileOperation(request); }, operation, source,
             target, kQuietDelete);
}

// A book folder with pages and a sub-folder, and a folder beside it.
struct Tree {
  testsupport::TempDir dir;
  std::string book = dir / "TMP1234-567";
  std::string outside = dir / "outside";

  Tree() {
    WriteFile(book + "/INDEX.HTM", "index");
    WriteFile(book + "/IMG/A/B.GIF", "gif");
    WriteFile(outside + "/keep.txt", "keep");
  }
};

// Enough ".." steps from inside folder to reach the root, however deep it lies.
inline std::string RootFrom(const fs::path& folder) {
  std::string path = folder.string();
  for (auto it = folder.begin(); it != folder.end(); ++it) path += "/..";
  return path + "/..";
}

}  // namespace shelltest
