#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Unknown.h"

// Byte streams as the system's structured storage declares them. The 64-bit
// positions and counts (LARGE_INTEGER and ULARGE_INTEGER there, unions of
// one 64-bit integer) are passed as the 64-bit integers they are.
namespace platform::com {

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;

inline constexpr DWORD STGTY_STREAM = 2;

// A point in time in 100-nanosecond steps since 1601, in two halves.
struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

// What Stat tells about a stream or storage. Memory streams have no name,
// no times and no class.
struct STATSTG {
  // Allocated with the task allocator when asked for; null here.
  char16_t* pwcsName = nullptr;
  DWORD type = 0;
  std::uint64_t cbSize = 0;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode = 0;
  DWORD grfLocksSupported = 0;
  CLSID clsid;
  DWORD grfStateBits = 0;
  DWORD reserved = 0;
};

// Reading and writing in sequence.
class ISequentialStream : public IUnknown {
 public:
  static constexpr IID kIid{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
  using Parent = IUnknown;

  // Reads up to count bytes from the position; *read (when given) is how many.
  virtual HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) = 0;
  // Writes at the position, extending the stream (with zero bytes over any
  // gap) as needed.
  virtual HRESULT QB_STDCALL Write(const void* buffer, ULONG count, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

// A byte stream with a 64-bit position.
class IStream : public ISequentialStream {
 public:
  static constexpr IID kIid{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using Parent = ISequentialStream;

  // Moves the position relative to the origin; a position before the start
  // fails with STG_E_INVALIDFUNCTION and leaves it where it was.
  virtual HRESULT QB_STDCALL Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
  // Cuts or extends (with zero bytes) the stream; the position stays.
  virtual HRESULT QB_STDCALL SetSize(std::uint64_t size) = 0;
  // Copies up to count bytes from the position into target at its position.
  virtual HRESULT QB_STDCALL CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read,
                                    std::uint64_t* written) = 0;
  virtual HRESULT QB_STDCALL Commit(DWORD flags) = 0;
  virtual HRESULT QB_STDCALL Revert() = 0;
  virtual HRESULT QB_STDCALL LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT QB_STDCALL UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) = 0;
  virtual HRESULT QB_STDCALL Stat(STATSTG* stat, DWORD flags) = 0;
  // A second stream on the same bytes with a position of its own.
  virtual HRESULT QB_STDCALL Clone(IStream** clone) = 0;

 protected:
  ~IStream() = default;
};

inline constexpr IID IID_ISequentialStream = ISequentialStream::kIid;
inline constexpr IID IID_IStream = IStream::kIid;

// A block of memory that a memory stream can be made on. The block holds
// its bytes by value, so handing a large buffer to a stream moves it
// instead of copying it. It is this program's own block, not a handle of
// the system's global memory: only this program's streams read it.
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
// freed with the last release of the stream and its clones), otherwise the
// caller keeps the block and must keep it alive for as long as the stream
// lives.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, bool deleteOnRelease, IStream** stream);

}  // namespace platform::com
