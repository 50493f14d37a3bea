/*
 * Finds the home, current, temporary and data folders from the environment, the user database and
 * the process. Each call looks again, so a changed variable or directory shows at once.
 * SystemDriveRoot builds on HomeFolders and may create the folder it names.
 */
#include "platform/system/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/system/Paths.h"

namespace platform::system {

namespace {

std::string WithClosingSlash(std::string path) { return path.empty() ? "/" : WithClosingSeparator(path); }

}  // namespace

std::vector<std::string> HomeFolders() {
  std::vector<std::string> homes;
  const char* home = std::getenv("HOME");
  if (home != nullptr && IsAbsolutePath(home)) homes.emplace_back(home);
  // The account's folder comes after HOME and is left out when both are spelled the same, so the
  // list holds at most two entries and may be empty.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                      IsAbsolutePath(entry->pw_dir) &&
                                                      (homes.empty() || homes[0] != entry->pw_dir))
    homes.emplace_back(entry->pw_dir);
  return homes;
}

std::string GetCurrentDir() {
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means the buffer is too small, so it doubles and asks again; any other error gives an
  // empty string.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDir(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::string TempFolderPath() {
  // The same rule as g_get_tmp_dir(), which would keep the first answer for
  // the rest of the process.
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] != '\0') return WithClosingSlash(tmp);
  return "/tmp/";
}

std::string SystemDriveRoot() {
  const std::vector<std::string> homes = HomeFolders();
  const std::string home = homes.empty() ? std::string("/") : homes.front();
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is invalid and ignored, as the base-directory rules say.
  std::string root = (data != nullptr && IsAbsolutePath(data)) ? std::string(data) : JoinPath(home, ".local/share");
  std::error_code ignored;
  // A folder that already exists keeps its mode; a new one is narrowed to its owner. Errors are
  // dropped, so the path comes back even when nothing could be created.
  if (!std::filesystem::is_directory(root, ignored)) {
    std::filesystem::create_directories(root, ignored);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ignored);
  }
  return WithClosingSlash(root);
}

}  // namespace platform::system
