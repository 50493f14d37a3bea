// A real book read by the system's own URL moniker service: the handler's
// class registered at start with ole32, its namespace registered for http
// with urlmon, and urlmon binding page URLs through it as the browser
// control does. Only urlmon's code calls the handler here (Wine's urlmon
// makes each handler as a part of an aggregate of its own, so the handler's
// aggregation is used too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "BookFixture.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComServer.h"
#include "platform/urlmon/InternetSession.h"
#include "registrytest/PrivateRegistry.h"

#include <urlmon.h>

namespace {

const std::string kIndexPage = "<html><head><title>Home</title></head><body><h1>A book</h1></body></html>";
const std::string kSpacedPage = "<p>a page with a blank in its name</p>";

std::string MakeBook() {
  archive::ArchiveWriter writer(protocoltest::ProgramBytes());
  writer.Add("index.htm", kIndexPage);
  writer.Add("my page.htm", kSpacedPage);
  writer.Add("pics/noise.bin", protocoltest::Noise(300000, 7));
  return writer.Finish();
}

// Set by the caller in its bind information, to be found by the handler.
constexpr DWORD kCallerCodePage = 1252;
constexpr DWORD kCallerBindFlags =
    BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE;

// The caller's side of an asynchronous bind, as a browser control writes
// it against the system's declarations: it asks for the data to be pulled
// from a stream and reads what each data report offers.
class TPageCallback final : public ::IBindStatusCallback {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!::IsEqualGUID(iid, ::IID_IUnknown) && !::IsEqualGUID(iid, ::IID_IBindStatusCallback)) return E_NOINTERFACE;
    *object = static_cast<::IBindStatusCallback*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, ::IBinding*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override {
    stopped = true;
    stopResult = result;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, ::BINDINFO* bindInfo) override {
    *bindFlags = kCallerBindFlags;
    const ULONG size = bindInfo->cbSize;
    std::memset(bindInfo, 0, size);
    bindInfo->cbSize = size;
    bindInfo->dwBindVerb = BINDVERB_GET;
    bindInfo->dwCodePage = kCallerCodePage;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, ::FORMATETC*, ::STGMEDIUM* medium) override {
    if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm) return S_OK;
    char buffer[4096];
    for (;;) {
      ULONG read = 0;
      const HRESULT result = medium->pstm->Read(buffer, sizeof buffer, &read);
      body.append(buffer, read);
      if (result != S_OK || read == 0) break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, ::IUnknown*) override { return S_OK; }

  std::string body;
  bool stopped = false;
  HRESULT stopResult = E_FAIL;

 private:
  ULONG m_refs = 1;
};

// Binds url asynchronously and runs the thread's messages until the bind
// has stopped (or ten seconds have passed).
void Bind(const wchar_t* url, TPageCallback& callback) {
  ::IMoniker* moniker = nullptr;
  ASSERT_EQ(::CreateURLMonikerEx(nullptr, url, &moniker, URL_MK_UNIFORM), S_OK);
  ::IBindCtx* context = nullptr;
  ASSERT_EQ(::CreateAsyncBindCtx(0, &callback, nullptr, &context), S_OK);
  ::IStream* stream = nullptr;
  const HRESULT started = moniker->BindToStorage(context, nullptr, ::IID_IStream, reinterpret_cast<void**>(&stream));
  EXPECT_TRUE(started == S_OK || started == MK_S_ASYNCHRONOUS) << std::hex << started;
  if (stream) stream->Release();
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  while (!callback.stopped && ::GetTickCount64() < deadline) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  context->Release();
  moniker->Release();
}

// A handler that asks urlmon for the bind information through our
// declarations of the interface and the structure, and answers with what it
// found. urlmon makes its handlers as parts of an aggregate of its own.
class TBindInfoProbe final : public platform::com::TComObjectImpl<platform::urlmon::IInternetProtocol> {
 public:
  explicit TBindInfoProbe(platform::com::IUnknown* outer) : TComObjectImpl(outer) {}

  HRESULT QB_STDCALL Start(const char16_t*, platform::urlmon::IInternetProtocolSink* sink,
                           platform::urlmon::IInternetBindInfo* bindInfo, DWORD, std::uintptr_t) override {
    platform::urlmon::BINDINFO info;
    DWORD flags = 0;
    const HRESULT asked = bindInfo->GetBindInfo(&flags, &info);
    m_body = "result=" + std::to_string(asked) + " size=" + std::to_string(info.cbSize) +
             " async=" + std::to_string((flags & BINDF_ASYNCHRONOUS) != 0) +
             " codepage=" + std::to_string(info.dwCodePage);
    ::ReleaseBindInfo(reinterpret_cast<::BINDINFO*>(&info));
    const auto size = static_cast<ULONG>(m_body.size());
    sink->ReportData(eProtocol::kReportDataFlags, size, size);
    sink->ReportResult(S_OK, 0, nullptr);
    return S_OK;
  }
  HRESULT QB_STDCALL Continue(platform::urlmon::PROTOCOLDATA*) override { return S_OK; }
  HRESULT QB_STDCALL Abort(HRESULT, DWORD) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Terminate(DWORD) override { return S_OK; }
  HRESULT QB_STDCALL Suspend() override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Resume() override { return E_NOTIMPL; }
  HRESULT QB_STDCALL Read(void* buffer, ULONG count, ULONG* read) override {
    const std::size_t n = std::min<std::size_t>(count, m_body.size() - m_delivered);
    std::memcpy(buffer, m_body.data() + m_delivered, n);
    m_delivered += n;
    *read = static_cast<ULONG>(n);
    return m_delivered == m_body.size() ? S_FALSE : S_OK;
  }
  HRESULT QB_STDCALL Seek(std::int64_t, DWORD, std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL LockRequest(DWORD) override { return S_OK; }
  HRESULT QB_STDCALL UnlockRequest() override { return S_OK; }

 private:
  std::string m_body;
  std::size_t m_delivered = 0;
};

class SystemBindTest : public testing::Test {
 protected:
  void SetUp() override {
    SimExe::SetSelfImage(MakeBook());
    // The program's start: module initialisation, then application
    // initialisation (COM, the class registration, the class object),
    // then the reader window's namespace registration in protocol mode.
    eProtocol::InitializeModule();
    ASSERT_TRUE(platform::com::TComServer::Instance().Initialize({}, "C:\\Books\\mybook.exe"));
    eProtocol::RegisterBookNamespace();
    eProtocol::SetServingSwitch(true);
    ASSERT_NE(eProtocol::HandlerFactory(), nullptr);
  }
  void TearDown() override {
    eProtocol::UnregisterBookNamespace();
    eProtocol::ReleaseBookNamespace();
    platform::com::TComServer::Instance().Finalize();
    eProtocol::FinalizeModule();
    SimExe::ReleaseSelfImage();
  }

  registrytest::PrivateRegistry m_registry;
};

TEST_F(SystemBindTest, UrlmonReadsBookPagesThroughTheHandler) {
  const struct {
    const wchar_t* url;
    std::string body;
  } cases[] = {
      {L"http://quillbook/INDEX.HTM", kIndexPage},
      {L"http://quillbook/index.htm", kIndexPage},
      {L"http://quillbook/my%20page.htm", kSpacedPage},
      {L"http://quillbook/pics/noise.bin", protocoltest::Noise(300000, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    TPageCallback callback;
    Bind(c.url, callback);
    EXPECT_TRUE(callback.stopped);
    EXPECT_EQ(callback.stopResult, S_OK);
    EXPECT_EQ(callback.body.size(), c.body.size());
    EXPECT_TRUE(callback.body == c.body);
  }
}

TEST_F(SystemBindTest, AHandlerReadsTheCallersBindInformationThroughOurDeclarations) {
  constexpr platform::com::CLSID kProbeId{0x3C2B1A09, 0x8F7E, 0x4D6C, {0xB5, 0xA4, 0x93, 0x82, 0x71, 0x60, 0x5F, 0x4E}};
  platform::com::ComPtr<platform::com::TComObjectFactory> factory(new platform::com::TComObjectFactory(
      kProbeId, "Probe", "Probe", platform::com::Instancing::MultiInstance, platform::com::ThreadingModel::Apartment,
      [](platform::com::IUnknown* outer) -> platform::com::TComObject* { return new TBindInfoProbe(outer); }));
  platform::com::ComPtr<platform::urlmon::IInternetSession> session;
  ASSERT_EQ(platform::urlmon::CoInternetGetSession(0, &session, 0), S_OK);
  // Registered after the book's handler, it is asked first.
  ASSERT_EQ(session->RegisterNameSpace(factory.Get(), kProbeId, u"http", 0, nullptr, 0), S_OK);
  TPageCallback callback;
  Bind(L"http://probe/bindinfo", callback);
  session->UnregisterNameSpace(factory.Get(), u"http");
  EXPECT_EQ(callback.stopResult, S_OK);
  EXPECT_EQ(callback.body, "result=0 size=" + std::to_string(sizeof(platform::urlmon::BINDINFO)) +
                               " async=1 codepage=" + std::to_string(kCallerCodePage));
}

}  // namespace
