#include "archive/FolderOwnership.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/shell/FileOperation.h"

namespace SimExe {
namespace {

namespace fs = std::filesystem;
namespace shell = platform::shell;

// The marks this process holds: folder (as made) to the marker's open file.
std::map<std::string, int>& HeldMarks() {
  static std::map<std::string, int> held;
  return held;
}

std::string Normal(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path.string();
}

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

bool OwnedRealFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The folder is a leftover when its marker is a plain file of ours whose
// lock can be taken now. The lock is then held by fd until the caller lets
// go, so that no other start removes the same folder at the same time.
bool TakeLeftoverMark(const std::string& folder, int& fd) {
  const std::string marker = folder + "/" + kFolderMarkName;
  fd = ::open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
    return false;
  }
  return true;
}

bool RemoveFolder(const std::string& folder) {
  const std::string from = shell::PathList({folder});
  shell::SHFILEOPSTRUCTUTF8 request;
  request.wFunc = shell::kFoDelete;
  request.pFrom = from.c_str();
  request.fFlags = shell::kFofSilent | shell::kFofNoConfirmation;
  return shell::SHFileOperationUtf8(&request) == 0;
}

}  // namespace

bool MarkFolderAsOurs(const std::string& folder) {
  const std::string marker = folder + "/" + kFolderMarkName;
  // Made and locked under a name nobody looks for, then given its own.
  const std::string unlocked = marker + ".new";
  const int fd = ::open(unlocked.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(unlocked.c_str(), marker.c_str()) != 0) {
    ::unlink(unlocked.c_str());
    ::close(fd);
    return false;
  }
  HeldMarks()[Normal(folder)] = fd;
  return true;
}

void ReleaseFolderMark(const std::string& folder) {
  auto& held = HeldMarks();
  const auto found = held.find(Normal(folder));
  if (found == held.end()) return;
  ::close(found->second);
  held.erase(found);
}

int RemoveStaleFolders(const std::string& tempPath) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(tempPath, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::string folder = it->path().string();
    if (!IsFolderModeName(name) || !OwnedRealFolder(folder) || HeldMarks().count(Normal(folder))) continue;
    int fd = -1;
    if (!TakeLeftoverMark(folder, fd)) continue;
    if (RemoveFolder(folder)) ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace SimExe
