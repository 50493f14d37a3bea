/*
 * Answers questions about paths and makes small changes to them through POSIX calls, reporting
 * failure by return value. Nothing is cached, so an answer may be stale by the time the caller
 * acts on it. Checks built on stat follow symbolic links; removal and the ownership test use lstat
 * and see the link itself.
 */
#include "platform/system/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

namespace {

// Only the last component counts: "/a/.b" is hidden, "/.a/b" is not, nor is a path that ends in a
// slash.
bool IsHiddenName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
  return nameStart < path.size() && path[nameStart] == '.';
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDir(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool RemoveFile(const std::string& path) {
  struct stat info {};
  // A symbolic link to a folder passes this test, as lstat reports the link; unlink then removes
  // it and leaves the target.
  if (path.empty() || ::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool IsOwnRealFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool FileIsRunningProgram(const std::string& path) {
  // The kernel refuses to open a running program for writing. The probe
  // never waits: a named pipe without a reader answers at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == ETXTBSY;
}

bool FileIsReadOnly(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // A write bit may be set for somebody else, so the system is asked about this process; access
  // judges by the real user, not the effective one.
  return ::access(path.c_str(), W_OK) != 0;
}

int FileGetAttr(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return -1;
  int attr = S_ISDIR(info.st_mode) ? faDirectory : faArchive;
  if (FileIsReadOnly(path)) attr |= faReadOnly;
  if (IsHiddenName(path)) attr |= faHidden;
  return attr;
}

int FileSetAttr(const std::string& path, int attr) {
  struct stat info {};
  if (path.empty()) return ENOENT;
  if (::stat(path.c_str(), &info) != 0) return errno;
  const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
  const mode_t mode = info.st_mode & 07777;
  // Clearing read-only gives write permission back to the owner alone: 0664 turns into 0444 and
  // comes back as 0644.
  const mode_t wanted = (attr & faReadOnly) ? (mode & ~writeBits) : (mode | S_IWUSR);
  if (wanted != mode && ::chmod(path.c_str(), wanted) != 0) return errno;
  return 0;
}

TPrivateDirResult CreatePrivateDir(const std::string& path) {
  // c_str() would end at an embedded null, and a folder with a shorter name would be created.
  if (path.empty() || path.find('\0') != std::string::npos) return TPrivateDirResult::Failed;
  if (::mkdir(path.c_str(), 0700) != 0)
    return errno == EEXIST ? TPrivateDirResult::Taken : TPrivateDirResult::Failed;
  // The umask can only take bits away; an unusual one may have taken the
  // owner's own, so the mode is set once more now that the folder is ours.
  if (::chmod(path.c_str(), 0700) != 0) return TPrivateDirResult::Failed;
  return TPrivateDirResult::Created;
}

}  // namespace platform::system
