#pragma once

#include "platform/com/Guid.h"
#include "platform/com/Result.h"

namespace platform::com {

// The root of every interface. The three operations take the first three
// slots of every interface's table, in this order. Interfaces have no virtual
// destructor, so that their slots stay where callers expect them; objects are
// destroyed only through Release.
class IUnknown {
 public:
  static constexpr IID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Tells a caller whether an interface of the object gives error information.
class ISupportErrorInfo : public IUnknown {
 public:
  static constexpr IID kIid{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  using Parent = IUnknown;

  // S_OK when the interface supports error information, S_FALSE otherwise.
  virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::kIid;

}  // namespace platform::com
