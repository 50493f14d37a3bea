#pragma once

#include "platform/com/Unknown.h"

namespace platform::com {

// Makes instances of one class.
class IClassFactory : public IUnknown {
 public:
  static constexpr IID kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using Parent = IUnknown;

  // outer: the controlling object when the new instance is aggregated; it
  // may then ask only for IUnknown.
  virtual HRESULT QB_STDCALL CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  // A lock (lock not 0) keeps the server alive as a live object does.
  virtual HRESULT QB_STDCALL LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

}  // namespace platform::com
