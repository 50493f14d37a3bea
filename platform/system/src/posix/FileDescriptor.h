#pragma once

#include <unistd.h>

#include <cstddef>
#include <utility>

namespace platform::system::posix {

// Closes the descriptor when the scope ends, whatever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }
  // Closes now and answers whether the close succeeded (a write can still
  // fail there on some file systems).
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }
  // Gives the descriptor up without closing it, and answers it.
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

}  // namespace platform::system::posix
