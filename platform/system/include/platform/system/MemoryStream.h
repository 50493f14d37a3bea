#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::system {

// A growable in-memory byte stream with a position, as the framework's
// memory stream: writing past the end extends it, reading stops at the end.
class TMemoryStream {
 public:
  std::int64_t Position() const { return m_position; }
  void SetPosition(std::int64_t position);
  std::int64_t Size() const { return static_cast<std::int64_t>(m_bytes.size()); }
  // Writes count bytes at the position, extending the stream as needed.
  std::size_t Write(const void* data, std::size_t count);
  // Reads up to count bytes from the position; returns how many were read.
  std::size_t Read(void* data, std::size_t count);
  // Reads exactly count bytes or raises EReadError.
  void ReadBuffer(void* data, std::size_t count);
  const std::string& Bytes() const { return m_bytes; }
  void Clear();

 private:
  std::string m_bytes;
  std::int64_t m_position = 0;
};

}  // namespace platform::system
