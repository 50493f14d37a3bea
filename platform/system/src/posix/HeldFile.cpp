#include "platform/system/HeldFile.h"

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

std::unique_ptr<THeldFile> THeldFile::CreateNew(const std::string& path) {
  if (path.empty()) return nullptr;
  // Opening and locking are two steps here: the file is made and locked
  // under a name nobody looks for, then given its own. The new name is a
  // hard link, which is refused when anything has that name already.
  const std::string unlocked = path + ".new";
  posix::FileDescriptor file(::open(unlocked.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.Get() < 0) return nullptr;
  const bool named = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && ::link(unlocked.c_str(), path.c_str()) == 0;
  ::unlink(unlocked.c_str());
  if (!named) return nullptr;
  const int fd = file.Get();
  file.Release();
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
  const int fd = file.Get();
  file.Release();
  return std::make_unique<LockedFile>(fd, path);
}

}  // namespace platform::system
