/*
 * Reads and writes a growable byte buffer at one shared position, which each transfer moves on by
 * the bytes it handled.
 */
#include "platform/system/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "platform/system/Exception.h"

namespace platform::system {

void TMemoryStream::SetPosition(std::int64_t position) { m_position = std::max<std::int64_t>(0, position); }

std::size_t TMemoryStream::Write(const void* data, std::size_t count) {
  // An empty write never grows the buffer, even with the position past the end.
  if (count == 0) return 0;
  const auto end = static_cast<std::size_t>(m_position) + count;
  if (end > m_bytes.size()) m_bytes.resize(end);
  std::memcpy(m_bytes.data() + m_position, data, count);
  m_position = static_cast<std::int64_t>(end);
  return count;
}

std::size_t TMemoryStream::Read(void* data, std::size_t count) {
  // The position may lie past the end; returning here keeps the subtraction below from going
  // negative.
  if (m_position >= Size()) return 0;
  const auto available = static_cast<std::size_t>(Size() - m_position);
  const auto n = std::min(count, available);
  std::memcpy(data, m_bytes.data() + m_position, n);
  m_position += static_cast<std::int64_t>(n);
  return n;
}

// On a short read the bytes available are already copied and the position moved when this throws.
void TMemoryStream::ReadBuffer(void* data, std::size_t count) {
  if (Read(data, count) != count) throw EReadError();
}

void TMemoryStream::Clear() {
  m_bytes.clear();
  m_position = 0;
}

}  // namespace platform::system
