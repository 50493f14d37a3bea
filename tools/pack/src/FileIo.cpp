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
  // Read straight into a string of the file's size, so that a large
  // picture is held once; a file that grew meanwhile is appended to.
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  char overflow[65536];
  for (;;) {
    const bool full = done == bytes.size();
    const ssize_t got = full ? ::read(file.Get(), overflow, sizeof overflow)
                             : ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw PackError("cannot read " + path + ": " + Reason(errno));
    }
    if (got == 0) break;
    if (full) bytes.append(overflow, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

namespace {

constexpr std::size_t kWriteBuffer = 1 << 20;

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

ReplacementFile::ReplacementFile(std::string path, unsigned mode) : m_path(std::move(path)) {
  const std::filesystem::path target(m_path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string tempName = std::string(".").append(target.filename().string()).append(".tmp-XXXXXX");
  const std::string pattern = (folder / tempName).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  m_fd = ::mkstemp(name.data());
  if (m_fd < 0) throw PackError("cannot create " + m_path + ": " + Reason(errno));
  m_tempPath = name.data();
  if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) Fail("cannot create", errno);
  m_buffer.reserve(kWriteBuffer);
}

ReplacementFile::~ReplacementFile() {
  if (m_fd >= 0) {
    ::close(m_fd);
    ::unlink(m_tempPath.c_str());
  }
}

void ReplacementFile::Fail(const std::string& what, int error) {
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_tempPath.c_str());
  throw PackError(what + " " + m_path + ": " + Reason(error));
}

void ReplacementFile::Flush() {
  try {
    WriteAll(m_fd, m_buffer);
  } catch (int error) {
    Fail("cannot write", error);
  }
  m_buffer.clear();
}

void ReplacementFile::Append(std::string_view bytes) {
  if (m_buffer.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    try {
      WriteAll(m_fd, bytes);
    } catch (int error) {
      Fail("cannot write", error);
    }
    return;
  }
  m_buffer.append(bytes);
}

void ReplacementFile::Truncate(std::uint64_t size) {
  Flush();
  if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) Fail("cannot write", errno);
  if (::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0) Fail("cannot write", errno);
}

void ReplacementFile::Commit() {
  Flush();
  if (::fsync(m_fd) != 0) Fail("cannot write", errno);
  const int closed = ::close(m_fd);
  m_fd = -1;
  if (closed != 0) {
    const int error = errno;
    ::unlink(m_tempPath.c_str());
    throw PackError("cannot write " + m_path + ": " + Reason(error));
  }
  if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    const int error = errno;
    ::unlink(m_tempPath.c_str());
    throw PackError("cannot create " + m_path + ": " + Reason(error));
  }
}

void CreateNewFile(const std::string& path, const std::string& bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.Get() < 0) {
    throw PackError(errno == EEXIST ? path + ": already exists; it is left as it is"
                                    : "cannot create " + path + ": " + Reason(errno));
  }
  try {
    WriteAll(file.Get(), bytes);
  } catch (int error) {
    throw PackError("cannot write " + path + ": " + Reason(error));
  }
  if (file.Close() != 0) throw PackError("cannot write " + path + ": " + Reason(errno));
}

}  // namespace pack
