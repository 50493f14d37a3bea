/*
 * Takes over the http scheme in the process's urlmon session for as long as a namespace object
 * lives, either with scripted answers or with real TeProtocol handlers that are kept for
 * inspection. In both cases a factory makes the handlers, and a shared pointer captured by its
 * lambda links them to the namespace object. A scripted handler notes its bind in Start and then
 * fails, waits, or reports a whole body that Read hands out piece by piece. The recording variant
 * holds a reference on each handler, so its counts can be read after the bind is over.
 */
#include "TestHandler.h"

#include "display/eProtocol.h"

#include <urlmon.h>

namespace wincontroltest {
namespace {

using platform::urlmon::IInternetBindInfo;
using platform::urlmon::IInternetProtocolSink;

constexpr platform::com::CLSID kScriptedId{0x6A1D2C3B, 0x4E5F, 0x4A6B, {0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D}};
constexpr platform::com::CLSID kRecordingId{0x7B2E3D4C, 0x5F60, 0x4B7C, {0x9D, 0x8E, 0xAF, 0x10, 0x2B, 0x3C, 0x4D, 0x5E}};

// Joins the strings of one kind with commas, so two accepted types "a" and "b" become "a,b". A
// failed request gives an empty string.
std::u16string BindStrings(IInternetBindInfo* bindInfo, ULONG kind) {
  char16_t* strings[8] = {};
  ULONG fetched = 0;
  std::u16string joined;
  if (FAILED(bindInfo->GetBindString(kind, strings, 8, &fetched))) return joined;
  // Each string is ours to free once it has been fetched; the second bound keeps the loop inside
  // the array whatever count comes back.
  for (ULONG i = 0; i < fetched && i < 8; ++i) {
    if (!strings[i]) continue;
    if (!joined.empty()) joined += u",";
    joined += strings[i];
    ::CoTaskMemFree(strings[i]);
  }
  return joined;
}

// A handler that answers as its script says and notes the bind it got.
class TScriptedHandler final : public platform::com::TComObjectImpl<platform::urlmon::IInternetProtocol> {
 public:
  TScriptedHandler(platform::com::IUnknown* outer, std::shared_ptr<HandlerScript> script)
      : TComObjectImpl(outer), m_script(std::move(script)) {}

  HRESULT QB_STDCALL Start(const char16_t* url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD,
                           std::uintptr_t) override {
    BindRecord record;
    record.url = url ? url : u"";
    platform::urlmon::BINDINFO info;
    // A successful GetBindInfo may leave resources in the structure, hence the release. The cast
    // relies on the platform type having the same layout as the Windows one.
    if (bindInfo && SUCCEEDED(bindInfo->GetBindInfo(&record.bindFlags, &info))) {
      record.verb = info.dwBindVerb;
      ::ReleaseBindInfo(reinterpret_cast<::BINDINFO*>(&info));
    }
    if (bindInfo) {
      record.userAgent = BindStrings(bindInfo, ::BINDSTRING_USER_AGENT);
      record.acceptedTypes = BindStrings(bindInfo, ::BINDSTRING_ACCEPT_MIMES);
    }
    // Taken before the push, so it is the position of this handler's own record. An index stays
    // valid when later binds make the vector grow, where a pointer would not.
    m_index = m_script->binds.size();
    m_script->binds.push_back(record);
    switch (m_script->answer) {
      case Answer::Fail:
        // The failure is told by the return value alone; the sink gets no report.
        return INET_E_RESOURCE_NOT_FOUND;
      case Answer::Hang:
        // The sink is kept and nothing is reported, so the bind stays open until Abort reports a
        // result or someone uses the script's openSink.
        m_sink = platform::com::ComPtr<IInternetProtocolSink>(sink);
        m_script->openSink = m_sink;
        return S_OK;
      case Answer::Serve:
        break;
    }
    // Must be filled before the reports below, because the sink may call Read from inside
    // ReportData.
    m_body = m_script->body;
    const auto size = static_cast<ULONG>(m_body.size());
    sink->ReportProgress(::BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, m_script->contentType.c_str());
    // Progress equals the maximum, which says that the whole body is available at once.
    sink->ReportData(eProtocol::kReportDataFlags, size, size);
    sink->ReportResult(S_OK, 0, nullptr);
    return S_OK;
  }
  HRESULT QB_STDCALL Continue(platform::urlmon::PROTOCOLDATA*) override { return S_OK; }
  HRESULT QB_STDCALL Abort(HRESULT reason, DWORD) override {
    Note().aborted = true;
    // Only a hanging bind has kept its sink. A served one has already reported its result in Start
    // and must not report a second.
    if (m_sink) m_sink->ReportResult(reason, 0, nullptr);
    return S_OK;
  }
  HRESULT QB_STDCALL Terminate(DWORD) override {
    Note().terminated = true;
    // Lets go of the sink, so the handler no longer keeps the other side of the bind alive.
    m_sink.Reset();
    return S_OK;
  }
  HRESULT QB_STDCALL Suspend() override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Resume() override { return E_NOTIMPL; }
  // Returns S_FALSE together with the last bytes, not one call later. A body of 10 read 8 at a
  // time gives 8 with S_OK, then 2 with S_FALSE; further calls give 0 with S_FALSE, as does an
  // empty body.
  HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) override {
    const std::size_t n = std::min<std::size_t>(count, m_body.size() - m_delivered);
    std::copy_n(m_body.data() + m_delivered, n, static_cast<char*>(buffer));
    m_delivered += n;
    if (read) *read = static_cast<ULONG>(n);
    return m_delivered == m_body.size() ? S_FALSE : S_OK;
  }
  HRESULT QB_STDCALL Seek(std::int64_t, DWORD, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL LockRequest(DWORD) override { return S_OK; }
  HRESULT QB_STDCALL UnlockRequest() override { return S_OK; }

 private:
  // Finds this handler's record for Abort and Terminate. Before Start the index is the largest
  // size_t, so the note lands in a throwaway record instead of outside the vector.
  BindRecord& Note() {
    static BindRecord unused;
    return m_index < m_script->binds.size() ? m_script->binds[m_index] : unused;
  }

  std::shared_ptr<HandlerScript> m_script;
  std::size_t m_index = static_cast<std::size_t>(-1);
  platform::com::ComPtr<IInternetProtocolSink> m_sink;
  std::string m_body;
  std::size_t m_delivered = 0;
};

}  // namespace

ScriptedNamespace::ScriptedNamespace(HandlerScript script)
    : m_script(std::make_shared<HandlerScript>(std::move(script))) {
  // The lambda and the handlers share ownership of the script, so a handler that outlives this
  // object can still use it.
  std::shared_ptr<HandlerScript> shared = m_script;
  m_factory = platform::com::ComPtr<platform::com::TComObjectFactory>(new platform::com::TComObjectFactory(
      kScriptedId, "Scripted", "Scripted", platform::com::Instancing::MultiInstance,
      platform::com::ThreadingModel::Apartment,
      [shared](platform::com::IUnknown* outer) -> platform::com::TComObject* {
        return new TScriptedHandler(outer, shared);
      }));
  platform::urlmon::CoInternetGetSession(0, &m_session, 0);
  if (m_session) m_session->RegisterNameSpace(m_factory.Get(), kScriptedId, u"http", 0, nullptr, 0);
}

ScriptedNamespace::~ScriptedNamespace() {
  // Must name the same factory and scheme as the registration, since urlmon finds the entry by
  // them.
  if (m_session) m_session->UnregisterNameSpace(m_factory.Get(), u"http");
}

RecordingBookNamespace::RecordingBookNamespace()
    : m_made(std::make_shared<std::vector<eProtocol::TeProtocol*>>()) {
  std::shared_ptr<std::vector<eProtocol::TeProtocol*>> made = m_made;
  m_factory = platform::com::ComPtr<platform::com::TComObjectFactory>(new platform::com::TComObjectFactory(
      kRecordingId, "RecordingBook", "RecordingBook", platform::com::Instancing::MultiInstance,
      platform::com::ThreadingModel::Apartment, [made](platform::com::IUnknown* outer) -> platform::com::TComObject* {
        auto* handler = new eProtocol::TeProtocol(outer);
        // One reference of ours, on the part that is the handler itself.
        handler->InnerUnknown()->AddRef();
        made->push_back(handler);
        return handler;
      }));
  platform::urlmon::CoInternetGetSession(0, &m_session, 0);
  if (m_session) m_session->RegisterNameSpace(m_factory.Get(), kRecordingId, u"http", 0, nullptr, 0);
}

RecordingBookNamespace::~RecordingBookNamespace() {
  // Unregistering comes first, so that new binds add no handlers while the kept references are
  // being given back. A handler may be destroyed by its Release here.
  if (m_session) m_session->UnregisterNameSpace(m_factory.Get(), u"http");
  for (eProtocol::TeProtocol* handler : *m_made) handler->InnerUnknown()->Release();
}

// Lists the handlers in the order they were made, including those still at work. The references
// taken at creation keep the pointers valid until the destructor runs.
std::vector<RecordingBookNamespace::Served> RecordingBookNamespace::ServedSoFar() const {
  // Read straight from the handlers: their interfaces would count on the
  // control's aggregate, which may be gone.
  std::vector<Served> served;
  for (const eProtocol::TeProtocol* handler : *m_made)
    served.push_back({handler->RequestedUrl(), handler->BytesDelivered(), handler->BodySize()});
  return served;
}

}  // namespace wincontroltest
