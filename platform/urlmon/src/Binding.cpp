#include "platform/urlmon/Binding.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/com/ComPtr.h"
#include "platform/com/InterfacedObject.h"
#include "platform/urlmon/BodyHandOver.h"
#include "platform/urlmon/ContentType.h"
#include "platform/urlmon/InternetSession.h"

namespace platform::urlmon {
namespace {

using platform::com::ComPtr;
using platform::com::E_FAIL;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_PENDING;
using platform::com::E_POINTER;
using platform::com::FAILED;
using platform::com::S_FALSE;
using platform::com::S_OK;

// Bytes asked for by each Read.
constexpr ULONG kReadChunk = 64 * 1024;
// Reads in a row that deliver nothing and do not say the end has come,
// after which the handler is taken to have stalled.
constexpr int kMaxIdleReads = 64;

// Our side of one request: it reads whatever the handler reports, records
// how the request ended, and tells the handler nothing about the request
// beyond its URL.
class TBindSink final : public platform::com::TInterfacedObject<IInternetProtocolSink, IInternetBindInfo> {
 public:
  explicit TBindSink(IInternetProtocol* protocol) : m_protocol(protocol) {}

  HRESULT QB_STDCALL Switch(PROTOCOLDATA* data) override {
    if (!data) return E_POINTER;
    // The handler wants Continue on its own thread, which is this one; it
    // is called once the current call into the handler has returned.
    m_switches.push_back(*data);
    return S_OK;
  }
  HRESULT QB_STDCALL ReportProgress(ULONG, const char16_t*) override { return S_OK; }
  HRESULT QB_STDCALL ReportData(DWORD, ULONG, ULONG progressMax) override {
    if (progressMax > m_announced) m_announced = progressMax;
    ReadAvailable();
    return S_OK;
  }
  HRESULT QB_STDCALL ReportResult(HRESULT result, DWORD, const char16_t*) override {
    m_resultReported = true;
    m_reportedResult = result;
    return S_OK;
  }

  HRESULT QB_STDCALL GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) override {
    if (!bindFlags || !bindInfo) return E_POINTER;
    *bindFlags = 0;
    // The handler's cbSize says how much of the structure it knows: only
    // that much is filled, so a handler built for a smaller one is safe.
    const ULONG size = bindInfo->cbSize;
    if (size < sizeof(ULONG)) return E_INVALIDARG;
    const BINDINFO empty{};
    std::memcpy(reinterpret_cast<char*>(bindInfo) + sizeof(ULONG), reinterpret_cast<const char*>(&empty) + sizeof(ULONG),
                std::min<std::size_t>(size, sizeof(BINDINFO)) - sizeof(ULONG));
    return S_OK;
  }
  HRESULT QB_STDCALL GetBindString(ULONG, char16_t**, ULONG, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    return E_NOTIMPL;
  }

  // Reads until the handler says the end has come, fails, has nothing more
  // for now, or stalls. Calls made while already reading (a handler that
  // reports data from inside Read) are taken care of by the running loop.
  void ReadAvailable() {
    if (m_reading || !m_protocol || m_ended || m_stalled) return;
    if (!m_readStarted && TakeHandedOverBody()) {
      m_ended = true;
      return;
    }
    m_readStarted = true;
    m_reading = true;
    int idleReads = 0;
    while (!m_ended) {
      // The handler reads straight into the body: room for all it announced
      // at once, else a piece at a time. Its bytes are copied once.
      const std::size_t filled = m_body.size();
      const std::size_t room = m_announced > filled ? m_announced - filled : kReadChunk;
      m_body.resize(filled + room);
      ULONG read = 0;
      const HRESULT result = m_protocol->Read(m_body.data() + filled, static_cast<ULONG>(room), &read);
      if (read > room) read = static_cast<ULONG>(room);
      m_body.resize(filled + read);
      if (result == S_FALSE) {
        m_ended = true;
      } else if (result == E_PENDING || result == INET_E_DATA_NOT_AVAILABLE) {
        break;
      } else if (FAILED(result)) {
        m_ended = true;
        m_readFailure = result;
      } else if (read == 0 && ++idleReads >= kMaxIdleReads) {
        m_stalled = true;
        break;
      } else if (read > 0) {
        idleReads = 0;
      }
    }
    m_reading = false;
  }

  // A handler of this program that holds its whole body gives the block
  // itself: the bytes it decoded are the body, with no copy.
  bool TakeHandedOverBody() {
    ComPtr<IProtocolBodyHandOver> handOver;
    if (FAILED(m_protocol->QueryInterface(IID_IProtocolBodyHandOver, handOver.ReleaseAndGetVoidAddress())) ||
        !handOver)
      return false;
    return handOver->HandOverBody(m_body) == S_OK;
  }

  // Calls Continue for every Switch that came in; each may bring more.
  void RunSwitches() {
    while (m_protocol && !m_switches.empty()) {
      PROTOCOLDATA data = m_switches.front();
      m_switches.pop_front();
      m_protocol->Continue(&data);
    }
  }

  // The handler is gone for us: nothing it calls later reaches it again.
  void Detach() { m_protocol = nullptr; }

  std::string TakeBody() { return std::move(m_body); }

  // The request's result: the handler's own failure first, then success
  // when it has said so (by the end of its data or by its result).
  HRESULT Outcome() const {
    if (FAILED(m_readFailure)) return m_readFailure;
    if (m_resultReported && FAILED(m_reportedResult)) return m_reportedResult;
    if (m_ended && !m_stalled) return S_OK;
    if (m_resultReported) return S_OK;
    return E_FAIL;
  }

  bool Stalled() const { return m_stalled; }

 private:
  IInternetProtocol* m_protocol;
  std::deque<PROTOCOLDATA> m_switches;
  std::string m_body;
  // The size the handler's data reports announced.
  std::size_t m_announced = 0;
  bool m_reading = false;
  // Once a Read has been made, the body is only read.
  bool m_readStarted = false;
  bool m_ended = false;
  bool m_stalled = false;
  HRESULT m_readFailure = S_OK;
  bool m_resultReported = false;
  HRESULT m_reportedResult = S_OK;
};

bool IsSchemeCharacter(char16_t c, bool first) {
  const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (first) return letter;
  return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The URL as 8-bit text for sniffing its name; characters beyond ASCII do
// not matter for an extension.
std::string AsciiName(const std::u16string& url) {
  std::string name;
  name.reserve(url.size());
  for (char16_t c : url) name.push_back(c < 0x80 ? static_cast<char>(c) : '_');
  return name;
}

}  // namespace

std::u16string UrlScheme(const std::u16string& url) {
  const std::size_t colon = url.find(u':');
  if (colon == std::u16string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsSchemeCharacter(url[i], i == 0)) return {};
  return url.substr(0, colon);
}

BindResult BindUrl(const std::u16string& url) {
  BindResult answer;
  const std::u16string scheme = UrlScheme(url);
  std::optional<NameSpaceHandler> handler = scheme.empty() ? std::nullopt : FindNameSpaceHandler(scheme);
  if (!handler) return answer;

  ComPtr<IInternetProtocol> protocol;
  HRESULT result =
      handler->factory->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&protocol));
  if (FAILED(result) || !protocol) {
    answer.outcome = BindResult::Outcome::Failed;
    answer.result = FAILED(result) ? result : E_FAIL;
    return answer;
  }

  ComPtr<TBindSink> sink(new TBindSink(protocol.Get()));
  result = protocol->Start(url.c_str(), sink.Get(), sink.Get(), 0, 0);
  if (result == INET_E_USE_DEFAULT_PROTOCOLHANDLER) {
    sink->Detach();
    return answer;
  }
  if (FAILED(result) && result != E_PENDING) {
    sink->Detach();
    answer.outcome = BindResult::Outcome::Failed;
    answer.result = result;
    return answer;
  }
  sink->RunSwitches();
  // A handler may also have its data ready without reporting them.
  sink->ReadAvailable();
  sink->RunSwitches();
  protocol->Terminate(0);
  sink->Detach();
  protocol.Reset();

  answer.result = sink->Outcome();
  answer.outcome = FAILED(answer.result) ? BindResult::Outcome::Failed : BindResult::Outcome::Served;
  answer.body = sink->TakeBody();
  if (answer.outcome == BindResult::Outcome::Served) answer.contentType = SniffContentType(answer.body, AsciiName(url));
  return answer;
}

}  // namespace platform::urlmon
