#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Stream.h"
#include "platform/system/Text.h"
#include "platform/urlmon/BodyHandOver.h"
#include "platform/urlmon/Protocol.h"

// The book page protocol handler: answers every http request under the page
// URL prefix from the book's archive, and declines every other URL.
namespace eProtocol {

using platform::com::CLSID;
using platform::com::DWORD;
using platform::com::HRESULT;
using platform::com::ULONG;

// The host of the book's pages: a single label in lower case.
inline constexpr std::string_view kBookHost = "quillbook";
// "http://" + book host + "/": every page URL of the book begins with it.
inline constexpr std::string_view kPageUrlPrefix = "http://quillbook/";
inline constexpr std::u16string_view kPageUrlPrefixWide = u"http://quillbook/";

// The handler's class id, ours alone.
inline constexpr CLSID CLASS_eProtocol{0x5B0C7E21, 0x3A94, 0x4D6F, {0x9E, 0x18, 0x64, 0xC2, 0x0B, 0xD7, 0x41, 0xA3}};

inline constexpr std::string_view kClassName = "eProtocol";
inline constexpr std::string_view kDescription = "eProtocol";

// Flags of the one data report: first, last, and everything available.
inline constexpr DWORD kReportDataFlags = platform::urlmon::BSCF_FIRSTDATANOTIFICATION |
                                          platform::urlmon::BSCF_LASTDATANOTIFICATION |
                                          platform::urlmon::BSCF_DATAFULLYAVAILABLE;

// One request: Start builds the whole body and reports it at once, Read
// hands it out (or the program's own binding takes it whole), Terminate
// lets go of the body and the browser's sink.
class TeProtocol final
    : public platform::com::TComObjectImpl<platform::urlmon::IInternetProtocol, platform::urlmon::IProtocolBodyHandOver> {
 public:
  // With an outer object, the handler's IUnknown operations go to it.
  explicit TeProtocol(platform::com::IUnknown* outer = nullptr);

  HRESULT QB_STDCALL Start(const char16_t* url, platform::urlmon::IInternetProtocolSink* sink,
                platform::urlmon::IInternetBindInfo* bindInfo, DWORD flags, std::uintptr_t reserved) override;
  HRESULT QB_STDCALL Continue(platform::urlmon::PROTOCOLDATA* data) override;
  HRESULT QB_STDCALL Abort(HRESULT reason, DWORD options) override;
  HRESULT QB_STDCALL Terminate(DWORD options) override;
  HRESULT QB_STDCALL Suspend() override;
  HRESULT QB_STDCALL Resume() override;

  HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT QB_STDCALL Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) override;
  HRESULT QB_STDCALL LockRequest(DWORD options) override;
  HRESULT QB_STDCALL UnlockRequest() override;

  HRESULT QB_STDCALL HandOverBody(std::string& body) override;

  // The URL as Start received it, in 8-bit text.
  const platform::system::AnsiString& RequestedUrl() const { return m_requestedUrl; }
  std::uint32_t BytesDelivered() const { return m_bytesDelivered; }
  std::uint32_t BodySize() const { return m_bodySize; }

 private:
  ~TeProtocol() override;

  void ServeEntry(const platform::system::AnsiString& url);
  void ServeEmpty(const platform::system::AnsiString& url);
  void DropRequest();

  platform::system::AnsiString m_requestedUrl;
  // The same URL in UTF-8, the text of the names the builder stores.
  std::string m_requestedUtf8;
  std::uint32_t m_bytesDelivered = 0;
  std::uint32_t m_bodySize = 0;
  platform::com::ComPtr<platform::urlmon::IInternetProtocolSink> m_sink;
  platform::com::ComPtr<platform::com::IStream> m_bodyStream;
  // The block the body stream reads, owned by the stream; null without one.
  platform::com::HGLOBAL m_bodyMemory = nullptr;
};

// True when url, its ASCII letters lower-cased, begins with the page URL prefix.
bool IsBookUrl(const platform::system::AnsiString& url);

// The entry name a book URL asks for: what follows the first exact
// occurrence of the book host and the character after it, with every "%20"
// made a blank and nothing else decoded. Empty when the host does not occur.
std::string EntryNameFromUrl(std::string_view url);

// The handler factory, with the class registration record of TeProtocol.
platform::com::ComPtr<platform::com::TComObjectFactory> MakeHandlerFactory();

// Module initialisation: creates the handler factory once and enters it in
// the program's table of COM classes, where application initialisation
// writes its class registration and registers its class object.
void InitializeModule();
// Module finalisation: the factory leaves the table, its class object revoked.
void FinalizeModule();

}  // namespace eProtocol
