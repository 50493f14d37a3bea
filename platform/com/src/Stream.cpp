#include "platform/com/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfacedObject.h"

namespace platform::com {
namespace {

class TMemoryStreamObject final : public TInterfacedObject<IStream> {
 public:
  // Without a block the stream keeps its own bytes.
  TMemoryStreamObject(HGLOBAL memory, bool ownsMemory)
      : m_memory(memory ? memory : &m_ownMemory), m_ownsMemory(memory && ownsMemory), m_bytes(m_memory->bytes) {}
  ~TMemoryStreamObject() {
    if (m_ownsMemory) GlobalFree(m_memory);
  }
  TMemoryStreamObject(const TMemoryStreamObject&) = delete;
  TMemoryStreamObject& operator=(const TMemoryStreamObject&) = delete;

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (count > 0 && !buffer) return E_POINTER;
    ULONG copied = 0;
    if (m_position < m_bytes.size()) {
      const std::uint64_t available = m_bytes.size() - m_position;
      copied = static_cast<ULONG>(available < count ? available : count);
      if (copied > 0) std::memcpy(buffer, m_bytes.data() + m_position, copied);
      m_position += copied;
    }
    if (read) *read = copied;
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (count == 0) return S_OK;
    if (!buffer) return E_POINTER;
    const std::uint64_t end = m_position + count;
    const auto* bytes = static_cast<const char*>(buffer);
    try {
      // A write past the end appends its tail instead of growing the buffer
      // first: a large body is then copied once, never zero-filled before.
      if (m_position > m_bytes.size()) m_bytes.resize(static_cast<std::size_t>(m_position));
      const std::size_t overlap =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, m_bytes.size() - m_position));
      if (overlap > 0) std::memcpy(m_bytes.data() + m_position, bytes, overlap);
      m_bytes.append(bytes + overlap, count - overlap);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
      return E_OUTOFMEMORY;
    }
    m_position = end;
    if (written) *written = count;
    return S_OK;
  }

  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<std::int64_t>(m_position); break;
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

  HRESULT SetSize(std::uint64_t size) override {
    try {
      m_bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::length_error&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return E_POINTER;
    stat->type = STGTY_STREAM;
    stat->cbSize = m_bytes.size();
    return S_OK;
  }

 private:
  TGlobalMemory m_ownMemory;
  HGLOBAL m_memory;
  bool m_ownsMemory;
  std::string& m_bytes;
  std::uint64_t m_position = 0;
};

}  // namespace

HGLOBAL GlobalAllocBytes(std::string bytes) { return new TGlobalMemory{std::move(bytes)}; }

void GlobalFree(HGLOBAL memory) { delete memory; }

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, bool deleteOnRelease, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  ComPtr<IStream> created(new TMemoryStreamObject(memory, deleteOnRelease));
  *stream = created.Detach();
  return S_OK;
}

}  // namespace platform::com
