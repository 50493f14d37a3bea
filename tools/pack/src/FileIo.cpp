#include "pack/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pack/PackError.h"

namespace pack {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Closes the descriptor when the scope ends, whatever happened.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Closes now and reports the result, which can carry a late write error.
  int Close() {
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
  }

 private:
  int m_fd;
};

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) throw PackError("cannot read " + path + ": " + Reason(errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw PackError("cannot read " + path + ": " + Reason(errno));
  if (!S_ISREG(info.st_mode)) throw PackError("cannot read " + path + ": not a regular file");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw PackError("cannot read " + path + ": " + Reason(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string tempName = std::string(".").append(target.filename().string()).append(".tmp-XXXXXX");
  const std::string pattern = (folder / tempName).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor file(::mkstemp(name.data()));
  if (file.Get() < 0) throw PackError("cannot create " + path + ": " + Reason(errno));
  const std::string tempPath(name.data());

  const auto fail = [&](const std::string& what, int error) {
    ::unlink(tempPath.c_str());
    throw PackError(what + " " + path + ": " + Reason(error));
  };
  if (::fchmod(file.Get(), static_cast<mode_t>(mode)) != 0) fail("cannot create", errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
    }
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(file.Get()) != 0) fail("cannot write", errno);
  if (file.Close() != 0) fail("cannot write", errno);
  if (::rename(tempPath.c_str(), path.c_str()) != 0) fail("cannot create", errno);
}

}  // namespace pack
