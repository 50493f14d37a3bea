/*
 * Implements IStream over a string of bytes in memory, held either in a block the caller passes in
 * or in the stream's own storage. Clones share the bytes and see each other's writes, but each
 * keeps its own position. That position may lie past the end: a read there gives nothing, and a
 * write first fills the gap with zeros. Nothing here locks, so streams over the same bytes must
 * not be used from several threads at once.
 */
#include "platform/com/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfacedObject.h"

namespace platform::com {
namespace {

// The bytes a stream and its clones share. An owned block is freed when the
// last of them goes.
class TStreamStorage {
 public:
  // Without a block the storage points at its own member, and ownership is dropped whatever the
  // caller asked, because the destructor must not free a member.
  TStreamStorage(HGLOBAL memory, bool ownsMemory)
      : m_memory(memory ? memory : &m_ownMemory), m_ownsMemory(memory && ownsMemory) {}
  ~TStreamStorage() {
    if (m_ownsMemory) GlobalFree(m_memory);
  }
  // A copy would free an owned block twice, or point into the other object's member.
  TStreamStorage(const TStreamStorage&) = delete;
  TStreamStorage& operator=(const TStreamStorage&) = delete;

  std::string& Bytes() { return m_memory->bytes; }

 private:
  TGlobalMemory m_ownMemory;
  HGLOBAL m_memory;
  bool m_ownsMemory;
};

class TMemoryStreamObject final : public TInterfacedObject<IStream> {
 public:
  // Without a block the stream keeps its own bytes.
  TMemoryStreamObject(std::shared_ptr<TStreamStorage> storage, std::uint64_t position = 0)
      : m_storage(std::move(storage)), m_bytes(m_storage->Bytes()), m_position(position) {}

  HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (count > 0 && !buffer) return E_POINTER;
    ULONG copied = 0;
    // Reaching the end is not an error, so callers must look at the count: with 10 bytes and
    // position 8, a read of 5 copies 2 and returns S_OK.
    if (m_position < m_bytes.size()) {
      const std::uint64_t available = m_bytes.size() - m_position;
      copied = static_cast<ULONG>(available < count ? available : count);
      if (copied > 0) std::memcpy(buffer, m_bytes.data() + m_position, copied);
      m_position += copied;
    }
    if (read) *read = copied;
    return S_OK;
  }

  HRESULT QB_STDCALL Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (count == 0) return S_OK;
    if (!buffer) return E_POINTER;
    const std::uint64_t end = m_position + count;
    const auto* bytes = static_cast<const char*>(buffer);
    try {
      // A write past the end appends its tail instead of growing the buffer
      // first: a large body is then copied once, never zero-filled before.
      if (m_position > m_bytes.size()) m_bytes.resize(static_cast<std::size_t>(m_position));
      // The part that covers existing bytes is overwritten and the rest appended: with 10 bytes,
      // position 8 and count 5, overlap is 2 and 3 bytes are added. The resize above keeps the
      // position within the size, so the subtraction cannot wrap.
      const std::size_t overlap =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bytes.size() - m_position));
      if (overlap > 0) std::memcpy(m_bytes.data() + m_position, bytes, overlap);
      m_bytes.append(bytes + overlap, count - overlap);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
      return E_OUTOFMEMORY;
    }
    // Moved only when all the bytes are in, so a failed write leaves the position where it was.
    m_position = end;
    if (written) *written = count;
    return S_OK;
  }

  HRESULT QB_STDCALL Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(m_position); break;
      // With 10 bytes, a move of -3 from the end gives 7, and a move of 5 gives 15, which is
      // allowed.
      case STREAM_SEEK_END: base = static_cast<std::int64_t>(m_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    // Position plus move, refusing both a result before the start and an overflow.
    if ((move < 0 && base < -move) || (move > 0 && base > std::numeric_limits<std::int64_t>::max() - move))
      return STG_E_INVALIDFUNCTION;
    m_position = static_cast<std::uint64_t>(base + move);
    if (newPosition) *newPosition = m_position;
    return S_OK;
  }

  HRESULT QB_STDCALL SetSize(std::uint64_t size) override {
    try {
      // Growing adds zero bytes and shrinking drops the tail. The position is left alone, even
      // when it now lies past the end.
      m_bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT QB_STDCALL CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read,
                            std::uint64_t* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (!target) return E_POINTER;
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // end.
    const std::uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    std::uint64_t left = std::min(count, available);
    std::uint64_t copied = 0;
    std::uint64_t taken = 0;
    HRESULT result = S_OK;
    // Pieces below 4 GiB each, since one Write counts in 32 bits.
    while (left > 0) {
      // At most 1 GiB a piece: 2.5 GiB goes out as 1, 1 and 0.5 GiB.
      const auto piece = static_cast<ULONG>(std::min<std::uint64_t>(left, 0x40000000u));
      ULONG pieceWritten = 0;
      result = target->Write(m_bytes.data() + m_position, piece, &pieceWritten);
      m_position += piece;
      taken += piece;
      copied += pieceWritten;
      left -= piece;
      if (FAILED(result)) break;
    }
    // Counts the bytes handed to the target, while written counts those the target reported, so
    // the two can differ.
    if (read) *read = taken;
    if (written) *written = copied;
    return result;
  }

  // Memory has nothing to commit or revert, and no regions to lock.
  HRESULT QB_STDCALL Commit(DWORD) override { return S_OK; }
  HRESULT QB_STDCALL Revert() override { return S_OK; }
  HRESULT QB_STDCALL LockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT QB_STDCALL UnlockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT QB_STDCALL Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = m_bytes.size();
    return S_OK;
  }

  HRESULT QB_STDCALL Clone(IStream** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    try {
      // The clone starts at this stream's position and moves on its own from there. Detach passes
      // the reference on to the caller.
      ComPtr<IStream> made(new TMemoryStreamObject(m_storage, m_position));
      *clone = made.Detach();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  // Must stay declared before m_bytes, which is initialized from it and refers into the storage it
  // keeps alive.
  std::shared_ptr<TStreamStorage> m_storage;
  std::string& m_bytes;
  std::uint64_t m_position;
};

}  // namespace

// The block needs exactly one release: by GlobalFree, or by a stream created with deleteOnRelease.
HGLOBAL GlobalAllocBytes(std::string bytes) { return new TGlobalMemory{std::move(bytes)}; }

// A null block is accepted, since delete does nothing with it.
void GlobalFree(HGLOBAL memory) { delete memory; }

// With deleteOnRelease the block belongs to the stream and its clones, and the caller must not
// free it. Without it, a block passed in must outlive them all.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, bool deleteOnRelease, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  ComPtr<IStream> created(new TMemoryStreamObject(std::make_shared<TStreamStorage>(memory, deleteOnRelease)));
  *stream = created.Detach();
  return S_OK;
}

}  // namespace platform::com
