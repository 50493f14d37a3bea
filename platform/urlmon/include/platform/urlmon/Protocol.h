#pragma once

#include <cstdint>

#include "platform/com/Unknown.h"

// The interfaces between the URL moniker service and the handler of one
// request. Wide texts are UTF-16, null-terminated.
namespace platform::urlmon {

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

// What the caller tells a handler about the request.
struct BINDINFO {
  ULONG cbSize = sizeof(BINDINFO);
  DWORD dwBindVerb = 0;
};

class IInternetBindInfo : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) = 0;
  // strings receives up to count texts of the kind asked for, each owned by the caller.
  virtual HRESULT GetBindString(ULONG stringType, char16_t** strings, ULONG count, ULONG* fetched) = 0;

 protected:
  ~IInternetBindInfo() = default;
};

class IInternetProtocolSink : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E5, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT Switch(PROTOCOLDATA* data) = 0;
  virtual HRESULT ReportProgress(ULONG statusCode, const char16_t* statusText) = 0;
  // Data are ready to be read; progress of progressMax bytes so far.
  virtual HRESULT ReportData(DWORD flags, ULONG progress, ULONG progressMax) = 0;
  // The request has ended with result; error and resultText may say more.
  virtual HRESULT ReportResult(HRESULT result, DWORD error, const char16_t* resultText) = 0;

 protected:
  ~IInternetProtocolSink() = default;
};

class IInternetProtocolRoot : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E3, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  virtual HRESULT Start(const char16_t* url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                        DWORD flags, DWORD reserved) = 0;
  virtual HRESULT Continue(PROTOCOLDATA* data) = 0;
  virtual HRESULT Abort(HRESULT reason, DWORD options) = 0;
  virtual HRESULT Terminate(DWORD options) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;

 protected:
  ~IInternetProtocolRoot() = default;
};

class IInternetProtocol : public IInternetProtocolRoot {
 public:
  static constexpr IID kIid{0x79EAC9E4, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IInternetProtocolRoot;

  // S_FALSE once all data have been read; S_OK while more may follow.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) = 0;
  virtual HRESULT LockRequest(DWORD options) = 0;
  virtual HRESULT UnlockRequest() = 0;

 protected:
  ~IInternetProtocol() = default;
};

inline constexpr IID IID_IInternetBindInfo = IInternetBindInfo::kIid;
inline constexpr IID IID_IInternetProtocolSink = IInternetProtocolSink::kIid;
inline constexpr IID IID_IInternetProtocolRoot = IInternetProtocolRoot::kIid;
inline constexpr IID IID_IInternetProtocol = IInternetProtocol::kIid;

}  // namespace platform::urlmon
