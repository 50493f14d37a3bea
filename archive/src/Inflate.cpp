#include "archive/Inflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>

#include "archive/SimExe.h"

namespace SimExe {
namespace {

[[noreturn]] void RaiseZlib(int code) { throw EZDecompressionError(zError(code)); }

// A buffer whose bytes are never zero-filled; output is written over them.
struct RawBuffer {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;

  void Reserve(std::size_t wanted) {
    if (wanted <= size) return;
    bytes.reset(new char[wanted]);
    size = wanted;
  }
};

// The fast decoder keeps its decompressor and its scratch output between
// calls, so that large entries decode into pages that are already mapped.
struct FastDecoder {
  libdeflate_decompressor* decompressor = nullptr;
  RawBuffer scratch;

  FastDecoder() : decompressor(libdeflate_alloc_decompressor()) {
    if (decompressor == nullptr) throw std::bad_alloc();
  }
  ~FastDecoder() { libdeflate_free_decompressor(decompressor); }
  FastDecoder(const FastDecoder&) = delete;
  FastDecoder& operator=(const FastDecoder&) = delete;
};

// Scratch kept for later calls is capped so one huge entry does not pin its
// memory for the rest of the program.
constexpr std::size_t kKeptScratch = std::size_t{64} << 20;

// zlib honours the window size the header declares and refuses distances
// beyond it; the fast decoder always allows 32 KiB. Only streams declaring
// the full window, and asking for no preset dictionary, go the fast way.
bool FastDecoderAgrees(std::string_view data) {
  if (data.size() < 2) return false;
  const auto cmf = static_cast<unsigned char>(data[0]);
  const auto flg = static_cast<unsigned char>(data[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) == 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

std::string ZlibInflate(std::string_view data) {
  // Each step is at least the input's length, and the output grows by at
  // least that step and at least doubles, so that highly compressed entries
  // are not copied over and over while small ones take one allocation.
  const std::size_t step = std::max<std::size_t>(256, (data.size() + 255) / 256 * 256);
  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  // zlib counts input in 32 bits; longer data are fed in pieces.
  std::size_t inputLeft = data.size();
  auto feedInput = [&] {
    if (stream.avail_in == 0 && inputLeft > 0) {
      stream.avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
      inputLeft -= stream.avail_in;
    }
  };
  feedInput();
  int result = inflateInit(&stream);
  if (result < 0) RaiseZlib(result);

  std::string output;
  output.resize(step);
  std::size_t produced = 0;
  for (;;) {
    feedInput();
    const std::size_t room = std::min<std::size_t>(output.size() - produced, UINT_MAX);
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    result = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    // A stream that needs a preset dictionary can never be finished here.
    if (result == Z_NEED_DICT) result = Z_STREAM_ERROR;
    if (result < 0) {
      inflateEnd(&stream);
      RaiseZlib(result);
    }
    if (result == Z_STREAM_END) break;
    if (produced == output.size()) output.resize(output.size() + std::max(step, output.size()));
  }
  result = inflateEnd(&stream);
  if (result < 0) RaiseZlib(result);
  output.resize(produced);
  return output;
}

std::string Inflate(std::string_view data) {
  if (!FastDecoderAgrees(data)) return ZlibInflate(data);
  thread_local FastDecoder decoder;
  // Pages of books are typically compressed three to five times; start at
  // eight times the input and widen when that is not enough.
  std::size_t room = std::max<std::size_t>(4096, data.size() * 8);
  for (;;) {
    decoder.scratch.Reserve(room);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decoder.decompressor, data.data(), data.size(), decoder.scratch.bytes.get(), room, &consumed, &produced);
    if (result == LIBDEFLATE_SUCCESS) {
      std::string output(decoder.scratch.bytes.get(), produced);
      if (decoder.scratch.size > kKeptScratch) decoder.scratch = RawBuffer{};
      return output;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) break;
    room *= 4;
  }
  if (decoder.scratch.size > kKeptScratch) decoder.scratch = RawBuffer{};
  // The fast decoder gave up: zlib decides what the data are and which of
  // its messages describes the fault.
  return ZlibInflate(data);
}

}  // namespace SimExe
