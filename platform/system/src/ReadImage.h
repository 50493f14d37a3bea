#pragma once

#include <cstring>
#include <memory>

#include "platform/system/FileImage.h"

namespace platform::system::detail {

// The bytes of a file that could not be mapped, read into memory.
class TReadImage : public TFileImage {
 public:
  TReadImage(std::unique_ptr<char[]> bytes, std::size_t length)
      : m_bytes(std::move(bytes)), m_length(length) {}
  std::string_view Bytes() const override { return {m_bytes.get(), m_length}; }

 private:
  std::unique_ptr<char[]> m_bytes;
  std::size_t m_length;
};

// Reads a file of the given size into a buffer that is never zero-filled
// first. A file that grew since its size was read, or one that reports no
// size, is read on to its end. readFully(buffer, count) reads up to count
// bytes, fewer only at the end of the file.
template <typename ReadFully>
std::unique_ptr<TFileImage> ReadToEnd(std::size_t capacity, ReadFully readFully) {
  std::unique_ptr<char[]> bytes(new char[capacity > 0 ? capacity : 1]);
  std::size_t length = readFully(bytes.get(), capacity);
  if (length == capacity) {
    char probe[65536];
    for (std::size_t got; (got = readFully(probe, sizeof probe)) > 0;) {
      std::unique_ptr<char[]> wider(new char[length + got]);
      std::memcpy(wider.get(), bytes.get(), length);
      std::memcpy(wider.get() + length, probe, got);
      bytes = std::move(wider);
      length += got;
    }
  }
  return std::make_unique<TReadImage>(std::move(bytes), length);
}

}  // namespace platform::system::detail
