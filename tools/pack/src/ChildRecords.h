#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace pack {

// Writes a confined child's answer to its parent: a record is its kind,
// a 4-byte little-endian text length and the text; numbers are 8 bytes,
// little-endian. A parent that has gone ends the child.
class RecordWriter {
 public:
  explicit RecordWriter(int fd) : m_fd(fd) {}

  void Text(char kind, const std::string& text) {
    Bytes(std::string(1, kind));
    std::string length;
    for (int i = 0; i < 4; ++i) length += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    Bytes(length);
    Bytes(text);
  }

  void Length(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    Bytes(bytes);
  }

  void Bytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t put = write(m_fd, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) _exit(1);
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

 private:
  int m_fd;
};

}  // namespace pack
