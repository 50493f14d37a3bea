#include <libdeflate.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "ZlibRun.h"
#include "archive/Inflate.h"

// Inflate with the fast decoder, where the build has libdeflate; zlib gives
// the answer wherever the two could differ.
namespace SimExe {
namespace {

using detail::InflateToKnownSize;
using detail::kGrowingLimit;
using detail::ZlibRun;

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

libdeflate_result FastInflate(libdeflate_decompressor* decompressor, std::string_view data, char* out,
                              std::size_t room, std::size_t& produced) {
  std::size_t consumed = 0;
  return libdeflate_zlib_decompress_ex(decompressor, data.data(), data.size(), out, room, &consumed,
                                       &produced);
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

namespace {

// The fast decoder's answer for data, handed to take: lent from its scratch
// memory (a string_view), or given whole (a std::string of the final size)
// for a large entry. False when it gave up and zlib must decide.
template <typename Take>
bool FastInflateInto(std::string_view data, Take&& take) {
  thread_local FastDecoder decoder;
  // Scratch kept beyond the cap goes once the call is over, however it ends.
  struct CapScratch {
    FastDecoder& decoder;
    ~CapScratch() {
      if (decoder.scratch.size > kKeptScratch) decoder.scratch = RawBuffer{};
    }
  } cap{decoder};
  // Pages of books are typically compressed three to five times; start at
  // eight times the input and widen when that is not enough.
  std::size_t room = std::clamp<std::size_t>(data.size() * 8, 4096, kGrowingLimit);
  for (;;) {
    decoder.scratch.Reserve(room);
    std::size_t produced = 0;
    const libdeflate_result result =
        FastInflate(decoder.decompressor, data, decoder.scratch.bytes.get(), room, produced);
    if (result == LIBDEFLATE_SUCCESS) {
      take(std::string_view(decoder.scratch.bytes.get(), produced));
      return true;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return false;
    if (room >= kGrowingLimit) {
      // A large entry: zlib counts its bytes (and refuses one past the
      // limit) before the one buffer of the final size is made.
      decoder.scratch = RawBuffer{};
      const std::size_t total = ZlibRun(data).CountRest(0);
      std::string output;
      output.resize(total);
      if (FastInflate(decoder.decompressor, data, output.data(), total, produced) != LIBDEFLATE_SUCCESS ||
          produced != total) {
        std::string().swap(output);  // a move from an empty string would keep the buffer
        output = InflateToKnownSize(data, total);
      }
      take(std::move(output));
      return true;
    }
    room = std::min(room * 4, kGrowingLimit);
  }
}

// One callable for both of take's forms.
template <typename... Forms>
struct Either : Forms... {
  using Forms::operator()...;
};
template <typename... Forms>
Either(Forms...) -> Either<Forms...>;

}  // namespace

std::string Inflate(std::string_view data) {
  std::string output;
  const bool decoded = FastDecoderAgrees(data) &&
                       FastInflateInto(data, Either{[&output](std::string_view lent) { output.assign(lent); },
                                                    [&output](std::string&& whole) { output = std::move(whole); }});
  if (decoded) return output;
  // The fast decoder gave up: zlib decides what the data are and which of
  // its messages describes the fault.
  return ZlibInflate(data);
}

void InflateInto(std::string_view data, const std::function<void(std::string_view)>& use) {
  const bool decoded = FastDecoderAgrees(data) &&
                       FastInflateInto(data, Either{[&use](std::string_view lent) { use(lent); },
                                                    [&use](std::string&& whole) { use(whole); }});
  if (!decoded) use(ZlibInflate(data));
}

}  // namespace SimExe
