#include "platform/system/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/system/Exception.h"
#include "posix/FileDescriptor.h"

namespace platform::system {

using posix::FileDescriptor;

std::string LoadBytesFromFile(const std::string& path) {
  if (path.empty()) throw EFOpenError(path);
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) throw EFOpenError(path);
  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  // Read to the end rather than to the size seen at open: the file may grow
  // meanwhile, and some files report no size at all.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

namespace {

mode_t ModeOf(FileKind kind) { return kind == FileKind::Program ? 0777 : 0666; }

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void SaveBytesToFile(const std::string& path, std::string_view bytes, FileKind kind) {
  if (path.empty()) throw EFCreateError(path);
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ModeOf(kind)));
  if (file.Get() < 0 || !WriteAll(file.Get(), bytes)) throw EFCreateError(path);
  if (!file.Close()) throw EFCreateError(path);
}

void SaveBytesToNewFile(const std::string& path, std::string_view bytes, FileKind kind) {
#ifdef O_TMPFILE
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // Made unnamed, the file's inode is found without holding the folder, which
  // is held only for the name; a folder that many threads fill at once then
  // serialises far less of each file's making.
  FileDescriptor file(path.empty() ? -1
                                   : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, ModeOf(kind)));
  if (file.Get() >= 0 && WriteAll(file.Get(), bytes)) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file.Get());
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (!file.Close()) throw EFCreateError(path);
      return;
    }
  }
  // No unnamed files here, no /proc, the name taken or the write failed:
  // the plain way, which also gives the plain way's error.
#endif
  SaveBytesToFile(path, bytes, kind);
}

}  // namespace platform::system
