#pragma once

#include "platform/com/CallingConvention.h"
#include "platform/com/Guid.h"
#include "platform/com/Result.h"

namespace platform::com {

// The root of every interface. The three operations take the first three
// slots of every interface's table, in this order; each interface adds its
// own after those of the one it extends, in the order of its declaration,
// with the system's calling convention. Interfaces have no virtual
// destructor and no data, so that their tables are the system's tables and
// their slots stay where the system's callers expect them; objects are
// destroyed only through Release.
class IUnknown {
 public:
  static constexpr IID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  virtual HRESULT QB_STDCALL QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG QB_STDCALL AddRef() = 0;
  virtual ULONG QB_STDCALL Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Tells a caller whether an interface of the object gives error information.
class ISupportErrorInfo : public IUnknown {
 public:
  static constexpr IID kIid{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  using Parent = IUnknown;

  // S_OK when the interface supports error information, S_FALSE otherwise.
  virtual HRESULT QB_STDCALL InterfaceSupportsErrorInfo(const IID& iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

}  // namespace platform::com
