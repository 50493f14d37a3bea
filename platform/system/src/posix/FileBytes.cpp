#include "platform/system/FileBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void SaveBytesToFile(const std::string& path, std::string_view bytes, FileKind kind) {
  if (path.empty()) throw EFCreateError(path);
  const mode_t mode = kind == FileKind::Program ? 0777 : 0666;
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (file.Get() < 0) throw EFCreateError(path);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFCreateError(path);
    }
    written += static_cast<std::size_t>(n);
  }
  if (!file.Close()) throw EFCreateError(path);
}

}  // namespace platform::system
