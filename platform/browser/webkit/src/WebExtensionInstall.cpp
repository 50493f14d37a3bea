#include "platform/browser/webkit/WebExtensionInstall.h"

#include <fcntl.h>
#include <gmodule.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/browser/webkit/WebExtensionImage.h"

namespace platform::browser::webkit {

namespace {

// The module's name in its folder; WebKit loads every module it finds there.
constexpr const char* kModuleName = "quillbook-webext.so";

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// A folder of ours that no one else may enter or change: made 0700 when it
// is missing (with its parents), never a link, owned by us, and closed to
// others when it was not.
bool PrivateFolder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Asked of the nearest folder on the way that is there, before anything is
// made in a place that could not be used.
bool RunsPrograms(std::string folder) {
  struct statvfs info {};
  while (statvfs(folder.c_str(), &info) != 0) {
    if (errno != ENOENT || folder.size() <= 1) return false;
    folder.erase(folder.find_last_of('/') > 0 ? folder.find_last_of('/') : 1);
  }
  return (info.f_flag & ST_NOEXEC) == 0;
}

// True when the file at path is a plain file of ours holding exactly the
// bytes whose hash is sha256 (read no further than expectedSize).
bool HoldsModule(const std::string& path, size_t expectedSize, std::string_view sha256) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
              static_cast<size_t>(info.st_size) == expectedSize;
  if (same) {
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    char buffer[64 * 1024];
    size_t total = 0;
    ssize_t got = 0;
    while (total <= expectedSize && (got = read(fd, buffer, sizeof buffer)) > 0) {
      g_checksum_update(checksum, reinterpret_cast<const guchar*>(buffer), got);
      total += static_cast<size_t>(got);
    }
    same = got == 0 && total == expectedSize && sha256 == g_checksum_get_string(checksum);
    g_checksum_free(checksum);
  }
  close(fd);
  return same;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Writes the module beside its folder under a name of its own, then renames
// it into the folder in one step.
bool WriteModule(const std::string& place, const std::string& target, std::string_view module) {
  std::string temporary = place + "/.quillbook-webext-XXXXXX";
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0700);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, module) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The system's own loader takes the module: the file system lets it be
// mapped to run, and it is a module this system can load.
bool Loads(const std::string& path) {
  GModule* module = g_module_open(path.c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!module) {
    std::fprintf(stderr, "quillbook: the web extension at %s does not load: %s\n", path.c_str(), g_module_error());
    return false;
  }
  g_module_close(module);
  return true;
}

}  // namespace

std::vector<std::string> WebExtensionPlaces() {
  std::vector<std::string> places;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsAbsolute(runtime)) places.push_back(std::string(runtime) + "/quillbook");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (IsAbsolute(cache)) {
    places.push_back(std::string(cache) + "/quillbook");
  } else if (IsAbsolute(home)) {
    places.push_back(std::string(home) + "/.cache/quillbook");
  }
  return places;
}

std::string InstallWebExtension(const std::vector<std::string>& places, std::string_view module,
                                std::string_view sha256) {
  if (module.empty() || sha256.size() < 16) return {};
  for (const std::string& place : places) {
    if (!RunsPrograms(place) || !PrivateFolder(place)) continue;
    // One folder per build of the module: readers of other builds keep theirs.
    const std::string folder = place + "/webext-" + std::string(sha256.substr(0, 16));
    if (!PrivateFolder(folder)) continue;
    const std::string target = folder + "/" + kModuleName;
    if (!HoldsModule(target, module.size(), sha256) && !WriteModule(place, target, module)) continue;
    if (HoldsModule(target, module.size(), sha256) && Loads(target)) return folder;
  }
  return {};
}

const std::string& InstalledWebExtensionFolder() {
  static const std::string folder =
      InstallWebExtension(WebExtensionPlaces(), WebExtensionImage(), WebExtensionImageSha256());
  return folder;
}

}  // namespace platform::browser::webkit
