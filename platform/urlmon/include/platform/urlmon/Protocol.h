#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

// <urlmon.h> defines the URL moniker service's result codes as macros; see
// platform/com/Result.h for why they are set aside here.
#pragma push_macro("INET_E_USE_DEFAULT_PROTOCOLHANDLER")
#pragma push_macro("INET_E_DATA_NOT_AVAILABLE")
#undef INET_E_USE_DEFAULT_PROTOCOLHANDLER
#undef INET_E_DATA_NOT_AVAILABLE

// The interfaces between the URL moniker service and the handler of one
// request, with the system's slot order, structure layouts and calling
// convention, so that the same objects serve the system's service on
// Windows and this program's own binding on Linux. Wide texts are UTF-16,
// null-terminated.
namespace platform::urlmon {

using platform::com::BOOL;
using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::IID;
using platform::com::IUnknown;
using platform::com::ULONG;

inline constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = platform::com::MakeResult(0x800C0011u);
inline constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = platform::com::MakeResult(0x800C0007u);

// Flags of IInternetProtocolSink::ReportData.
inline constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 1;
inline constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 2;
inline constexpr DWORD BSCF_LASTDATANOTIFICATION = 4;
inline constexpr DWORD BSCF_DATAFULLYAVAILABLE = 8;
inline constexpr DWORD BSCF_AVAILABLEDATASIZEUNKNOWN = 16;

// Data a handler passes back to itself through Switch and Continue.
struct PROTOCOLDATA {
  DWORD grfFlags = 0;
  DWORD dwState = 0;
  void* pData = nullptr;
  ULONG cbData = 0;
};

// A medium that data travel in: a memory block, a file, a stream...
struct STGMEDIUM {
  DWORD tymed = 0;
  // The handle, file name or interface the medium type names.
  void* handle = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

struct SECURITY_ATTRIBUTES {
  DWORD nLength = 0;
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = 0;
};

// What the caller tells a handler about the request. The caller's cbSize
// says how much of it the caller knows; a handler fills no more than that.
struct BINDINFO {
  ULONG cbSize = sizeof(BINDINFO);
  char16_t* szExtraInfo = nullptr;
  STGMEDIUM stgmedData;
  DWORD grfBindInfoF = 0;
  DWORD dwBindVerb = 0;
  char16_t* szCustomVerb = nullptr;
  DWORD cbstgmedData = 0;
  DWORD dwOptions = 0;
  DWORD dwOptionsFlags = 0;
  DWORD dwCodePage = 0;
  SECURITY_ATTRIBUTES securityAttributes;
  IID iid;
  IUnknown* pUnk = nullptr;
  DWORD dwReserved = 0;
};

class IInternetBindInfo : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT QB_STDCALL GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) = 0;
  // strings receives up to count texts of the kind asked for, each owned by the caller.
  virtual HRESULT QB_STDCALL GetBindString(ULONG stringType, char16_t** strings, ULONG count, ULONG* fetched) = 0;

 protected:
  ~IInternetBindInfo() = default;
};

class IInternetProtocolSink : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E5, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT QB_STDCALL Switch(PROTOCOLDATA* data) = 0;
  virtual HRESULT QB_STDCALL ReportProgress(ULONG statusCode, const char16_t* statusText) = 0;
  // Data are ready to be read; progress of progressMax bytes so far.
  virtual HRESULT QB_STDCALL ReportData(DWORD flags, ULONG progress, ULONG progressMax) = 0;
  // The request has ended with result; error and resultText may say more.
  virtual HRESULT QB_STDCALL ReportResult(HRESULT result, DWORD error, const char16_t* resultText) = 0;

 protected:
  ~IInternetProtocolSink() = default;
};

class IInternetProtocolRoot : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E3, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT QB_STDCALL Start(const char16_t* url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                        DWORD flags, std::uintptr_t reserved) = 0;
  virtual HRESULT QB_STDCALL Continue(PROTOCOLDATA* data) = 0;
  virtual HRESULT QB_STDCALL Abort(HRESULT reason, DWORD options) = 0;
  virtual HRESULT QB_STDCALL Terminate(DWORD options) = 0;
  virtual HRESULT QB_STDCALL Suspend() = 0;
  virtual HRESULT QB_STDCALL Resume() = 0;

 protected:
  ~IInternetProtocolRoot() = default;
};

class IInternetProtocol : public IInternetProtocolRoot {
 public:
  static constexpr IID kIid{0x79EAC9E4, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IInternetProtocolRoot;

  // S_FALSE once all data have been read; S_OK while more may follow.
  virtual HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT QB_STDCALL Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
  virtual HRESULT QB_STDCALL LockRequest(DWORD options) = 0;
  virtual HRESULT QB_STDCALL UnlockRequest() = 0;

 protected:
  ~IInternetProtocol() = default;
};

inline constexpr IID IID_IInternetBindInfo = IInternetBindInfo::kIid;
inline constexpr IID IID_IInternetProtocolSink = IInternetProtocolSink::kIid;
inline constexpr IID IID_IInternetProtocolRoot = IInternetProtocolRoot::kIid;
inline constexpr IID IID_IInternetProtocol = IInternetProtocol::kIid;

}  // namespace platform::urlmon

#pragma pop_macro("INET_E_USE_DEFAULT_PROTOCOLHANDLER")
#pragma pop_macro("INET_E_DATA_NOT_AVAILABLE")
