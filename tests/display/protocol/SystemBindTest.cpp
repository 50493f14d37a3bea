// A real book read by the system's own URL moniker service: the handler's
// class registered at start with ole32, its namespace registered for http
// with urlmon, and urlmon binding page URLs through it as the browser
// control does. Only urlmon's code calls the handler here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BookFixture.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "display/eProtocol.h"
#include "platform/com/ComServer.h"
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
    *bindFlags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION | BINDF_NOWRITECACHE;
    const ULONG size = bindInfo->cbSize;
    std::memset(bindInfo, 0, size);
    bindInfo->cbSize = size;
    bindInfo->dwBindVerb = BINDVERB_GET;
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

}  // namespace
