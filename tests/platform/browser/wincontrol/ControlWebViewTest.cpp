// The system's browser control under the view, hosted in a raw window made
// here, its binds answered by handlers registered in urlmon's session.
// Wine has no HTML engine in the test prefix: the control binds and raises
// its navigation events, but never makes a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BookFixture.h"
#include "TestDocument.h"
#include "TestHandler.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "display/BookNamespace.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/wincontrol/BrowserEmulation.h"
#include "platform/browser/wincontrol/ControlWebView.h"
#include "registrytest/PrivateRegistry.h"

#include <exdisp.h>
#include <mshtmhst.h>
#include <urlmon.h>

namespace {

using platform::browser::Utf16ToUtf8;
using platform::browser::wincontrol::BrowserHost;
using platform::browser::wincontrol::ControlWebView;
using wincontroltest::Answer;
using wincontroltest::HandlerScript;
using wincontroltest::ScriptedNamespace;

// Runs the thread's messages until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000) {
  const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (done()) return true;
    if (::GetTickCount64() >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

HWND MakeHostWindow() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillbookTestHost";
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  EXPECT_TRUE(registered);
  return ::CreateWindowExW(0, L"QuillbookTestHost", L"Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                           nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

std::string Text(const std::u16string& text) { return Utf16ToUtf8(text); }

// What the view raised, and whether any of it came from inside a call of ours.
struct Seen {
  std::vector<std::string> events;
  int insideCalls = 0;
  bool inCall = false;
  void Note(const std::string& event) {
    events.push_back(event);
    if (inCall) ++insideCalls;
  }
  bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

// Marks a call of ours to the view.
class InCall {
 public:
  explicit InCall(Seen& seen) : m_seen(seen) { m_seen.inCall = true; }
  ~InCall() { m_seen.inCall = false; }

 private:
  Seen& m_seen;
};

class ControlWebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    m_host = MakeHostWindow();
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(m_host);
    PumpFor(50);
    ::OleUninitialize();
  }

  std::unique_ptr<ControlWebView> MakeView() {
    BrowserHost host;
    host.parent = m_host;
    host.bounds = {10, 40, 610, 440};
    std::unique_ptr<ControlWebView> view;
    {
      InCall in(m_seen);
      view = std::make_unique<ControlWebView>(host);
    }
    platform::browser::WebViewEvents events;
    events.onCommandStateChange = [this](int command, bool enable) {
      m_seen.Note("command " + std::to_string(command) + (enable ? " on" : " off"));
    };
    events.onDocumentComplete = [this](const platform::system::WideString& url) {
      m_seen.Note("complete " + Text(url));
    };
    view->SetEvents(std::move(events));
    view->SetOnNavigating([this](const platform::system::WideString& url) { m_seen.Note("navigating " + Text(url)); });
    view->SetOnNavigateError([this](const platform::system::WideString& url, long status) {
      m_seen.Note("error " + Text(url));
      m_lastStatus = status;
    });
    return view;
  }

  registrytest::PrivateRegistry m_registry;
  HWND m_host = nullptr;
  Seen m_seen;
  long m_lastStatus = 0;
};

TEST_F(ControlWebViewTest, ExploreDocument) {
  wincontroltest::DocumentRecord record;
  wincontroltest::TestDocumentClass documents(record);
  std::printf("registered %d\n", documents.Registered());
  HandlerScript serve;
  serve.body = "anything";
  serve.contentType = u"application/x-quillbook-test-document";
  ScriptedNamespace names(serve);
  auto view = MakeView();
  view->Navigate(platform::system::AnsiString("http://served.test/doc.htm"));
  PumpFor(3000);
  for (const auto& e : m_seen.events) std::printf("event: %s\n", e.c_str());
  std::printf("status %lx made %d loaded %d url %ls navigated %d busy %d\n", m_lastStatus, record.made, record.loaded, record.loadedUrl.c_str(), record.navigated, view->Busy());
  view.reset();
  PumpFor(300);
}

TEST_F(ControlWebViewTest, ExploreRelease) {
  auto view = MakeView();
  PumpFor(300);
  view.reset();
  std::printf("plain live %ld release %lu\n", ControlWebView::LiveSiteObjects(), 0ul);
  auto view2 = MakeView();
  IUnknown* control = view2->Control();
  control->AddRef();
  {
    HandlerScript script;
    script.answer = Answer::Fail;
    ScriptedNamespace names(script);
    view2->Navigate(platform::system::AnsiString("http://failing.test/missing.htm"));
    PumpFor(1000);
  }
  view2.reset();
  std::printf("nav live %ld release %lu\n", ControlWebView::LiveSiteObjects(), 0ul);
  PumpFor(1000);
  std::printf("later %lu\n", control->Release());
}

TEST_F(ControlWebViewTest, ExploreWhatWineRaises) {
  HandlerScript script;
  script.answer = Answer::Fail;
  ScriptedNamespace names(script);
  auto view = MakeView();
  {
    InCall in(m_seen);
    EXPECT_EQ(view->Navigate(platform::system::AnsiString("http://failing.test/missing.htm")), platform::browser::kOk);
  }
  PumpFor(2000);
  for (const auto& e : m_seen.events) std::printf("event: %s\n", e.c_str());
  std::printf("inside: %d status %lx busy %d location %s\n", m_seen.insideCalls, m_lastStatus, view->Busy(),
              Text(view->LocationURL()).c_str());
  for (const auto& iid : view->SiteInterfacesAsked()) {
    wchar_t text[64];
    ::StringFromGUID2(iid, text, 64);
    std::printf("asked %ls\n", text);
  }
  for (const auto& b : names.Script().binds)
    std::printf("bind %s flags %lx verb %lu ua '%s' accept '%s'\n", Text(b.url).c_str(), b.bindFlags, b.verb,
                Text(b.userAgent).c_str(), Text(b.acceptedTypes).c_str());
  std::printf("ua %ls\n", view->UserAgent().c_str());
  view->SetUserAgentAddition("eBook");
  std::printf("ua %ls\n", view->UserAgent().c_str());
  char text[1024] = {};
  DWORD size = sizeof text;
  HRESULT r = ::ObtainUserAgentString(0, text, &size);
  std::printf("obtain %lx %s\n", r, text);
  DWORD length = 0;
  r = ::UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, text, sizeof text, &length, 0);
  std::printf("get %lx %lu %s\n", r, length, text);
  {
    HandlerScript serve;
    serve.body = "<html><body>x</body></html>";
    ScriptedNamespace more(serve);
    view->Navigate(platform::system::AnsiString("http://served.test/page.htm"));
    PumpFor(2000);
    for (const auto& b : more.Script().binds)
      std::printf("bind %s flags %lx verb %lu ua '%s' accept '%s' term %d\n", Text(b.url).c_str(), b.bindFlags, b.verb,
                  Text(b.userAgent).c_str(), Text(b.acceptedTypes).c_str(), b.terminated);
    for (const auto& e : m_seen.events) std::printf("event: %s\n", e.c_str());
    std::printf("busy %d location %s\n", view->Busy(), Text(view->LocationURL()).c_str());
  }
  view.reset();
  PumpFor(200);
  std::printf("live %ld release %lu\n", ControlWebView::LiveSiteObjects(), 0ul);
}

}  // namespace
