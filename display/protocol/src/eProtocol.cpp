#include "display/eProtocol.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "archive/EntryNameEscaping.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "platform/com/ComServer.h"
#include "platform/system/CodePage.h"
#include "platform/system/MemoryStream.h"
#include "platform/system/Text.h"

namespace eProtocol {
namespace {

using platform::com::ComPtr;
using platform::com::CreateStreamOnHGlobal;
using platform::com::E_FAIL;
using platform::com::E_NOTIMPL;
using platform::com::E_OUTOFMEMORY;
using platform::com::E_POINTER;
using platform::com::FAILED;
using platform::com::IStream;
using platform::com::S_FALSE;
using platform::com::S_OK;
using platform::com::STREAM_SEEK_SET;
using platform::com::TComObjectFactory;
using platform::com::TComServer;
using platform::system::AnsiString;
using platform::urlmon::INET_E_USE_DEFAULT_PROTOCOLHANDLER;

using platform::system::LowerAscii;

// A failure to make the body stream; Start turns it into its result code.
class EBodyStreamError {
 public:
  explicit EBodyStreamError(HRESULT result) : m_result(result) {}
  HRESULT Result() const { return m_result; }

 private:
  HRESULT m_result;
};

// A body stream on the given memory block (owned by the stream from here
// on), or an empty one.
ComPtr<IStream> NewBodyStream(platform::com::HGLOBAL memory = nullptr) {
  ComPtr<IStream> stream;
  const HRESULT result = CreateStreamOnHGlobal(memory, true, &stream);
  if (FAILED(result) || !stream) {
    if (memory) platform::com::GlobalFree(memory);
    throw EBodyStreamError(FAILED(result) ? result : E_FAIL);
  }
  return stream;
}

}  // namespace

bool IsBookUrl(const AnsiString& url) {
  if (url.size() < kPageUrlPrefix.size()) return false;
  for (std::size_t i = 0; i < kPageUrlPrefix.size(); ++i)
    if (LowerAscii(url[i]) != kPageUrlPrefix[i]) return false;
  return true;
}

std::string EntryNameFromUrl(std::string_view url) {
  const std::size_t host = url.find(kBookHost);
  if (host == std::string_view::npos) return {};
  // One character after the host: the "/" that ends it.
  const std::size_t start = host + kBookHost.size() + 1;
  if (start >= url.size()) return {};
  std::string name;
  name.reserve(url.size() - start);
  for (std::size_t i = start; i < url.size(); ++i) {
    if (url.compare(i, 3, "%20") == 0) {
      name.push_back(' ');
      i += 2;
    } else {
      name.push_back(url[i]);
    }
  }
  return name;
}

TeProtocol::TeProtocol(platform::com::IUnknown* outer) : TComObjectImpl(outer) {}

TeProtocol::~TeProtocol() = default;

HRESULT QB_STDCALL TeProtocol::Start(const char16_t* url, platform::urlmon::IInternetProtocolSink* sink,
                          platform::urlmon::IInternetBindInfo*, DWORD, std::uintptr_t) {
  if (!url) return E_POINTER;
  AnsiString requested = platform::system::WideToAnsi(url);
  if (!IsBookUrl(requested)) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  if (!sink) return E_POINTER;

  m_requestedUrl = std::move(requested);
  m_requestedUtf8 = platform::system::WideToPath(url);
  m_bytesDelivered = 0;
  m_bodySize = 0;
  m_bodyMemory = nullptr;
  m_sink = ComPtr<platform::urlmon::IInternetProtocolSink>(sink);
  // The archive reports a damaged entry by raising; nothing may escape to
  // the browser, which gets a failure code instead and no data report.
  try {
    if (ServingSwitch())
      ServeEntry(m_requestedUrl);
    else
      ServeEmpty(m_requestedUrl);
  } catch (const EBodyStreamError& error) {
    DropRequest();
    return error.Result();
  } catch (const std::bad_alloc&) {
    DropRequest();
    return E_OUTOFMEMORY;
  } catch (...) {
    DropRequest();
    return E_FAIL;
  }
  NotifyServed(m_requestedUtf8, m_bodySize);
  // The sink may read the whole body from inside this call.
  sink->ReportData(kReportDataFlags, m_bodySize, m_bodySize);
  sink->ReportResult(S_OK, 0, nullptr);
  return S_OK;
}

void TeProtocol::ServeEntry(const AnsiString& url) {
  // A page whose name the archive cannot hold is stored escaped; a link
  // may name it either way.
  // Where the 8-bit text is not UTF-8 (Windows), the builder's UTF-8
  // names are asked for as well.
  std::vector<std::string> names = archive::StoredNameCandidates(EntryNameFromUrl(url));
  if (m_requestedUtf8 != url) {
    for (std::string& name : archive::StoredNameCandidates(EntryNameFromUrl(m_requestedUtf8)))
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  std::string bytes;
  for (const std::string& name : names) {
    bytes = SimExe::GetEntry(name);
    if (!bytes.empty()) break;
  }
  if (bytes.size() > std::numeric_limits<ULONG>::max()) throw EBodyStreamError(E_OUTOFMEMORY);
  const auto size = static_cast<ULONG>(bytes.size());
  // The decoded bytes become the body stream's memory block: a page of
  // several megabytes is handed over, not copied once more.
  platform::com::HGLOBAL memory = platform::com::GlobalAllocBytes(std::move(bytes));
  ComPtr<IStream> body = NewBodyStream(memory);
  body->Seek(0, STREAM_SEEK_SET, nullptr);
  m_bodyStream = std::move(body);
  m_bodyMemory = memory;
  m_bodySize = size;
}

void TeProtocol::ServeEmpty(const AnsiString&) {
  ComPtr<IStream> body = NewBodyStream();
  body->Seek(0, STREAM_SEEK_SET, nullptr);
  m_bodyStream = std::move(body);
}

void TeProtocol::DropRequest() {
  m_bodyMemory = nullptr;
  m_bodyStream.Reset();
  m_sink.Reset();
  m_bodySize = 0;
}

HRESULT QB_STDCALL TeProtocol::Continue(platform::urlmon::PROTOCOLDATA*) { return S_OK; }

HRESULT QB_STDCALL TeProtocol::Abort(HRESULT, DWORD) { return E_NOTIMPL; }

HRESULT QB_STDCALL TeProtocol::Terminate(DWORD) {
  m_bodyMemory = nullptr;
  m_bodyStream.Reset();
  m_sink.Reset();
  return S_OK;
}

HRESULT QB_STDCALL TeProtocol::Suspend() { return E_NOTIMPL; }

HRESULT QB_STDCALL TeProtocol::Resume() { return E_NOTIMPL; }

HRESULT QB_STDCALL TeProtocol::Read(void* buffer, ULONG count, ULONG* read) {
  ULONG got = 0;
  // The stream's own result does not matter: what it delivered does.
  if (m_bodyStream) m_bodyStream->Read(buffer, count, &got);
  if (read) *read = got;
  m_bytesDelivered += got;
  return m_bytesDelivered == m_bodySize ? S_FALSE : S_OK;
}

HRESULT QB_STDCALL TeProtocol::HandOverBody(std::string& body) {
  if (!m_bodyMemory || m_bytesDelivered != 0) return S_FALSE;
  // The decoded bytes leave with the caller; the stream, left empty, goes.
  body = std::move(m_bodyMemory->bytes);
  m_bodyMemory = nullptr;
  m_bodyStream.Reset();
  m_bytesDelivered = m_bodySize;
  return S_OK;
}

HRESULT QB_STDCALL TeProtocol::Seek(std::int64_t, DWORD, std::uint64_t*) { return E_NOTIMPL; }

HRESULT QB_STDCALL TeProtocol::LockRequest(DWORD) { return S_OK; }

HRESULT QB_STDCALL TeProtocol::UnlockRequest() { return S_OK; }

ComPtr<TComObjectFactory> MakeHandlerFactory() {
  return ComPtr<TComObjectFactory>(new TComObjectFactory(
      CLASS_eProtocol, std::string(kClassName), std::string(kDescription), platform::com::Instancing::MultiInstance,
      platform::com::ThreadingModel::Apartment,
      [](platform::com::IUnknown* outer) -> platform::com::TComObject* { return new TeProtocol(outer); }));
}

void InitializeModule() {
  TComServer& server = TComServer::Instance();
  for (const ComPtr<TComObjectFactory>& factory : server.Factories())
    if (factory->ClassId() == CLASS_eProtocol) return;
  server.AddFactory(MakeHandlerFactory());
}

void FinalizeModule() { TComServer::Instance().RemoveFactory(CLASS_eProtocol); }

}  // namespace eProtocol
