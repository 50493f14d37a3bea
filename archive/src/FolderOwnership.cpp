#include "archive/FolderOwnership.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "platform/shell/FileOperation.h"
#include "platform/system/Files.h"
#include "platform/system/HeldFile.h"
#include "platform/system/Paths.h"

namespace SimExe {
namespace {

namespace fs = std::filesystem;
namespace shell = platform::shell;
namespace sys = platform::system;

// The marks this process holds, by folder.
std::map<std::string, std::unique_ptr<sys::THeldFile>>& HeldMarks() {
  static std::map<std::string, std::unique_ptr<sys::THeldFile>> held;
  return held;
}

// The same folder however it is written: separators, "." levels and a
// closing separator do not count.
std::string Normal(const std::string& folder) {
  fs::path path = sys::PathFromUtf8(folder).lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return sys::Utf8FromPath(path);
}

std::string MarkerOf(const std::string& folder) { return sys::JoinPath(folder, kFolderMarkName); }

// "TMP" + digits + "-" + digits: the names folder mode draws.
bool IsFolderModeName(const std::string& name) {
  if (name.rfind("TMP", 0) != 0) return false;
  const std::size_t dash = name.find('-', 3);
  if (dash == std::string::npos || dash == 3 || dash + 1 == name.size()) return false;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (i != dash && !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

bool RemoveFolder(const std::string& folder) {
  const std::string from = shell::PathList({folder});
  shell::SHFILEOPSTRUCTUTF8 request;
  request.wFunc = shell::kFoDelete;
  request.pFrom = from.c_str();
  request.fFlags = shell::kFofSilent | shell::kFofNoConfirmation | shell::kFofNoErrorUi;
  return shell::SHFileOperationUtf8(&request) == 0;
}

}  // namespace

bool MarkFolderAsOurs(const std::string& folder) {
  std::unique_ptr<sys::THeldFile> mark = sys::THeldFile::CreateNew(MarkerOf(folder));
  if (!mark) return false;
  HeldMarks()[Normal(folder)] = std::move(mark);
  return true;
}

bool RemoveFolderMark(const std::string& folder) {
  auto& held = HeldMarks();
  const auto found = held.find(Normal(folder));
  if (found == held.end()) return false;
  found->second->RemoveAndLetGo();
  held.erase(found);
  return true;
}

void LeaveFolderMark(const std::string& folder) { sys::THeldFile::CreateNew(MarkerOf(folder)); }

int RemoveStaleFolders(const std::string& tempPath) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(sys::PathFromUtf8(tempPath), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = sys::Utf8FromPath(it->path().filename());
    const std::string folder = sys::Utf8FromPath(it->path());
    if (!IsFolderModeName(name) || !sys::IsOwnRealFolder(folder) || HeldMarks().count(Normal(folder))) continue;
    // Held from here on, the mark is removed before the folder: no other
    // start can take the folder in between, nor find a mark to take after.
    std::unique_ptr<sys::THeldFile> mark = sys::THeldFile::TakeFree(MarkerOf(folder));
    if (!mark || !mark->RemoveAndLetGo()) continue;
    if (RemoveFolder(folder))
      ++removed;
    else
      LeaveFolderMark(folder);
  }
  return removed;
}

}  // namespace SimExe
