#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Unknown.h"

namespace platform::com {

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STGTY_STREAM = 2;

// What Stat tells about a stream; memory streams have no name.
struct STATSTG {
  DWORD type = 0;
  std::uint64_t cbSize = 0;
};

// A byte stream with a 64-bit position.
class IStream : public IUnknown {
 public:
  static constexpr IID kIid{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using Parent = IUnknown;

  // Reads up to count bytes from the position; *read (when given) is how many.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  // Writes at the position, extending the stream (with zero bytes over any
  // gap) as needed.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  // Moves the position relative to the origin; a position before the start
  // fails with STG_E_INVALIDFUNCTION and leaves it where it was.
  virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
  // Cuts or extends (with zero bytes) the stream; the position stays.
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;

 protected:
  ~IStream() = default;
};

inline constexpr IID IID_IStream = IStream::kIid;

// A block of memory that a memory stream can be made on. The block holds
// its bytes by value, so handing a large buffer to a stream moves it
// instead of copying it.
struct TGlobalMemory {
  std::string bytes;
};
using HGLOBAL = TGlobalMemory*;

// A new block holding the given bytes (moved in).
HGLOBAL GlobalAllocBytes(std::string bytes);
// Frees a block that no stream owns.
void GlobalFree(HGLOBAL memory);

// A memory stream at position 0. With memory null it starts empty and its
// memory goes with its last release. With a block it reads and writes that
// block's bytes; deleteOnRelease makes the stream the block's owner (it is
// freed with the stream's last release), otherwise the caller keeps the
// block and must keep it alive for as long as the stream lives.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, bool deleteOnRelease, IStream** stream);

}  // namespace platform::com
