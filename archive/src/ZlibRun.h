#pragma once

// The zlib side of inflating an entry, shared by the ways Inflate can take.

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "archive/EntryLimits.h"
#include "archive/SimExe.h"

namespace SimExe::detail {

[[noreturn]] inline void RaiseZlib(int code) { throw EZDecompressionError(zError(code)); }

// No entry inflates past the reader's limit, refused as zlib refuses what
// it has no memory for.
constexpr std::size_t kLargestEntry = static_cast<std::size_t>(kLargestEntrySize);

// Output grows in place up to this size; a larger entry is sized first and
// inflated once into a buffer of its final size, so that it never needs the
// memory of two copies.
constexpr std::size_t kGrowingLimit = std::size_t{64} << 20;

// One zlib inflation of a whole stream, filled piece by piece.
class ZlibRun {
 public:
  explicit ZlibRun(std::string_view data) : m_inputLeft(data.size()) {
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    FeedInput();
    const int result = inflateInit(&m_stream);
    if (result < 0) RaiseZlib(result);
  }
  ~ZlibRun() { inflateEnd(&m_stream); }
  ZlibRun(const ZlibRun&) = delete;
  ZlibRun& operator=(const ZlibRun&) = delete;

  // Inflates into out[0, room) and adds what it wrote to produced. True once
  // the stream has ended; false when the room is full first. Raises
  // EZDecompressionError with zlib's text for a negative result, and
  // "insufficient memory" once the whole output passes the largest entry.
  bool Fill(char* out, std::size_t room, std::size_t& produced) {
    while (room > 0) {
      FeedInput();
      const std::size_t piece = std::min<std::size_t>(room, UINT_MAX);
      m_stream.next_out = reinterpret_cast<Bytef*>(out);
      m_stream.avail_out = static_cast<uInt>(piece);
      int result = inflate(&m_stream, Z_NO_FLUSH);
      const std::size_t written = piece - m_stream.avail_out;
      out += written;
      room -= written;
      produced += written;
      m_total += written;
      // A stream that needs a preset dictionary can never be finished here.
      if (result == Z_NEED_DICT) result = Z_STREAM_ERROR;
      if (result < 0) RaiseZlib(result);
      if (m_total > kLargestEntry) RaiseZlib(Z_MEM_ERROR);
      if (result == Z_STREAM_END) return true;
    }
    return false;
  }

  // Inflates the rest of the stream without keeping it, and answers the
  // size of the whole output; produced is what the caller holds already.
  std::size_t CountRest(std::size_t produced) {
    char window[64 * 1024];
    while (!Fill(window, sizeof window, produced)) {
    }
    return produced;
  }

 private:
  // zlib counts input in 32 bits; longer data are fed in pieces.
  void FeedInput() {
    if (m_stream.avail_in == 0 && m_inputLeft > 0) {
      m_stream.avail_in = static_cast<uInt>(std::min<std::size_t>(m_inputLeft, UINT_MAX));
      m_inputLeft -= m_stream.avail_in;
    }
  }

  z_stream m_stream{};
  std::size_t m_inputLeft;
  std::size_t m_total = 0;
};

// The whole output of a stream whose size zlib has counted already.
std::string InflateToKnownSize(std::string_view data, std::size_t total);

}  // namespace SimExe::detail
