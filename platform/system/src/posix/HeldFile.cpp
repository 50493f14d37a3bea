#include "platform/system/HeldFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/FileDescriptor.h"

namespace platform::system {

namespace {

class LockedFile : public THeldFile {
 public:
  LockedFile(int fd, std::string path) : m_file(fd), m_path(std::move(path)) {}
  bool RemoveAndLetGo() override {
    const bool removed = ::unlink(m_path.c_str()) == 0;
    m_file.Close();
    return removed;
  }

 private:
  posix::FileDescriptor m_file;
  std::string m_path;
};

}  // namespace

namespace {

// Opening and locking are two steps here, so the file is made and locked
// before it has its name; the name is a hard link, which is refused when
// anything has that name already. Made unnamed where the system can, so
// that nothing is left behind whenever the program stops; otherwise under
// a name nobody looks for, removed at once.
int CreateLockedUnder(const std::string& path) {
#ifdef O_TMPFILE
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  posix::FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.Get() >= 0) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamed.Get());
    if (::flock(unnamed.Get(), LOCK_EX | LOCK_NB) == 0 &&
        ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return unnamed.Release();
    if (errno == EEXIST) return -1;
  }
#endif
  const std::string unlocked = path + ".new";
  posix::FileDescriptor file(::open(unlocked.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.Get() < 0) return -1;
  const bool named = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && ::link(unlocked.c_str(), path.c_str()) == 0;
  ::unlink(unlocked.c_str());
  return named ? file.Release() : -1;
}

}  // namespace

std::unique_ptr<THeldFile> THeldFile::CreateNew(const std::string& path) {
  if (path.empty()) return nullptr;
  const int fd = CreateLockedUnder(path);
  if (fd < 0) return nullptr;
  return std::make_unique<LockedFile>(fd, path);
}

std::unique_ptr<THeldFile> THeldFile::TakeFree(const std::string& path) {
  if (path.empty()) return nullptr;
  posix::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) return nullptr;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
    return nullptr;
  return std::make_unique<LockedFile>(file.Release(), path);
}

}  // namespace platform::system
