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

// No entry inflates past this: far above any real page or picture, and
// refused as zlib refuses what it has no memory for.
constexpr std::size_t kLargestEntry = std::size_t{1} << 30;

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

// The whole output of a stream whose size zlib has counted already. One
// byte more than needed is offered, so that the stream's end is read with
// room to spare.
std::string InflateToKnownSize(std::string_view data, std::size_t total) {
  std::string output;
  output.resize(total + 1);
  std::size_t produced = 0;
  if (!ZlibRun(data).Fill(output.data(), output.size(), produced) || produced != total) RaiseZlib(Z_DATA_ERROR);
  output.resize(total);
  return output;
}

libdeflate_result FastInflate(libdeflate_decompressor* decompressor, std::string_view data, char* out,
                              std::size_t room, std::size_t& produced) {
  std::size_t consumed = 0;
  return libdeflate_zlib_decompress_ex(decompressor, data.data(), data.size(), out, room, &consumed, &produced);
}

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
  ZlibRun run(data);
  std::string output;
  output.resize(std::min(step, kGrowingLimit));
  std::size_t produced = 0;
  for (;;) {
    if (run.Fill(output.data() + produced, output.size() - produced, produced)) {
      output.resize(produced);
      return output;
    }
    if (output.size() >= kGrowingLimit) break;
    output.resize(std::min(kGrowingLimit, output.size() + std::max(step, output.size())));
  }
  // Growing further would copy the output with its old copy still held:
  // the rest is only counted, and the stream is inflated once more into a
  // buffer of its final size.
  const std::size_t total = run.CountRest(produced);
  std::string().swap(output);  // a move from an empty string would keep the buffer
  return InflateToKnownSize(data, total);
}

std::string Inflate(std::string_view data) {
  if (!FastDecoderAgrees(data)) return ZlibInflate(data);
  thread_local FastDecoder decoder;
  // Pages of books are typically compressed three to five times; start at
  // eight times the input and widen when that is not enough.
  std::size_t room = std::clamp<std::size_t>(data.size() * 8, 4096, kGrowingLimit);
  for (;;) {
    decoder.scratch.Reserve(room);
    std::size_t produced = 0;
    const libdeflate_result result = FastInflate(decoder.decompressor, data, decoder.scratch.bytes.get(), room, produced);
    if (result == LIBDEFLATE_SUCCESS) {
      std::string output(decoder.scratch.bytes.get(), produced);
      if (decoder.scratch.size > kKeptScratch) decoder.scratch = RawBuffer{};
      return output;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) break;
    if (room >= kGrowingLimit) {
      // A large entry: zlib counts its bytes (and refuses one past the
      // limit) before the one buffer of the final size is made.
      decoder.scratch = RawBuffer{};
      const std::size_t total = ZlibRun(data).CountRest(0);
      std::string output;
      output.resize(total);
      if (FastInflate(decoder.decompressor, data, output.data(), total, produced) == LIBDEFLATE_SUCCESS &&
          produced == total)
        return output;
      std::string().swap(output);  // a move from an empty string would keep the buffer
      return InflateToKnownSize(data, total);
    }
    room = std::min(room * 4, kGrowingLimit);
  }
  if (decoder.scratch.size > kKeptScratch) decoder.scratch = RawBuffer{};
  // The fast decoder gave up: zlib decides what the data are and which of
  // its messages describes the fault.
  return ZlibInflate(data);
}

}  // namespace SimExe
