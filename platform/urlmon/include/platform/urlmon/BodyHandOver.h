#pragma once

#include <string>

#include "platform/urlmon/Protocol.h"

namespace platform::urlmon {

// This program's own way from a handler to its binding: a handler that holds
// its whole body in memory hands the block over instead of copying it out
// through Read. The interface and its id are ours alone; a browser that
// knows only the interfaces of the URL moniker service never asks for it,
// and for such a browser the handler behaves as before.
class IProtocolBodyHandOver : public IUnknown {
 public:
  static constexpr IID kIid{0x0C241C78, 0x3962, 0x480F, {0x92, 0xCA, 0xCC, 0xF1, 0x31, 0x60, 0xEB, 0xA2}};
  using Parent = IUnknown;

  // S_OK: body now holds every byte of the response, and the response
  // counts as read to its end (Read answers S_FALSE with nothing). S_FALSE,
  // body untouched: the caller reads as usual (nothing to hand over yet, or
  // some bytes have been read already).
  virtual HRESULT QB_STDCALL HandOverBody(std::string& body) = 0;

 protected:
  ~IProtocolBodyHandOver() = default;
};

inline constexpr IID IID_IProtocolBodyHandOver = IProtocolBodyHandOver::kIid;

}  // namespace platform::urlmon
