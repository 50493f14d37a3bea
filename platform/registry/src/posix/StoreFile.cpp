/*
 * Decides where the key store lives and creates it with private permissions. RegistryFilePath
 * tries its own variable first, then the configuration folder, then .config in the home folder;
 * PrepareStoreFile makes whatever is missing on the chosen path.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StoreFile.h"
#include "platform/registry/Registry.h"

namespace platform::registry {

namespace {

// An unset variable and an empty one mean the same.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  // The entry lies in storage that later calls may overwrite; returning a string copies it at
  // once.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  throw ERegistryException("Cannot find the key store: neither $HOME nor a home folder is set");
}

}  // namespace

std::string RegistryFilePath() {
  std::string path = Environment("QUILLBOOK_REGISTRY");
  if (!path.empty()) return path;
  // A relative XDG_CONFIG_HOME is to be ignored, like an unset one.
  std::string config = Environment("XDG_CONFIG_HOME");
  // With HOME=/home/u and no usable variable the result is
  // /home/u/.config/quillbook/registry.sqlite3.
  if (config.empty() || config.front() != '/') config = HomeFolder() + "/.config";
  return config + "/quillbook/registry.sqlite3";
}

void PrepareStoreFile(const std::string& path) {
  const std::filesystem::path file(path);
  std::filesystem::path folder;
  for (const auto& part : file.parent_path()) {
    // For /a/b/store this tries "/", "/a" and "/a/b" in turn. A folder that exists answers EEXIST
    // and keeps its mode.
    folder /= part;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw ERegistryException("Cannot create the folder " + folder.string() +
                               " of the key store: " + std::strerror(errno));
  }
  // O_EXCL lets only a new file be created, so an existing store is neither opened nor changed and
  // EEXIST counts as success. SQLite accepts the empty file as a new database.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
  } else if (errno != EEXIST) {
    throw ERegistryException("Cannot create the key store " + path + ": " + std::strerror(errno));
  }
}

}  // namespace platform::registry
