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
#include <exdispid.h>
#include <mshtmhst.h>
#include <urlmon.h>

namespace {

using platform::browser::Utf16ToUtf8;
using platform::browser::wincontrol::BrowserHost;
using platform::browser::wincontrol::ControlWebView;
using wincontroltest::Answer;
using wincontroltest::HandlerScript;
using wincontroltest::ScriptedNamespace;
using platform::system::AnsiString;
using platform::system::WideString;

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

  // Runs the loop until the view has raised event.
  bool WaitFor(const std::string& event) {
    return PumpUntil([&] { return m_seen.Has(event); });
  }
  // Lets the view raise what it queued at creation, then forgets it.
  void Settle() {
    PumpFor(100);
    m_seen.events.clear();
  }

  registrytest::PrivateRegistry m_registry;
  HWND m_host = nullptr;
  Seen m_seen;
  long m_lastStatus = 0;
};


TEST_F(ControlWebViewTest, MadeAndDestroyedTheControlKeepsNoReferenceOfOursOrItsOwn) {
  // Two views at once, in two rounds: each lets go of all it took.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto first = MakeView();
    auto second = MakeView();
    EXPECT_TRUE(m_seen.events.empty()) << "raised inside the constructor";
    // The control asked the site for the document host's hooks and for the in-place site.
    for (const auto& view : {first.get(), second.get()}) {
      const std::vector<IID> asked = view->SiteInterfacesAsked();
      EXPECT_NE(std::find(asked.begin(), asked.end(), __uuidof(IDocHostUIHandler)), asked.end());
      EXPECT_NE(std::find(asked.begin(), asked.end(), IID_IOleInPlaceSite), asked.end());
      EXPECT_EQ(::GetParent(view->Window()), m_host);
    }
    ASSERT_TRUE(WaitFor("command 2 off"));
    EXPECT_EQ(m_seen.events, (std::vector<std::string>{"command 1 off", "command 2 off", "command 1 off", "command 2 off"}));
    EXPECT_EQ(m_seen.insideCalls, 0);
    IUnknown* control = first->Control();
    control->AddRef();
    second.reset();
    first.reset();
    PumpFor(100);
    EXPECT_EQ(ControlWebView::LiveSiteObjects(), 0);
    // The test's reference is the only one left on the control.
    EXPECT_EQ(control->Release(), 0u);
    m_seen.events.clear();
  }
}

TEST_F(ControlWebViewTest, TheViewFollowsTheHostsBoundsAndVisibility) {
  auto view = MakeView();
  view->SetBounds({20, 30, 220, 130});
  RECT placed{};
  ::GetWindowRect(view->Window(), &placed);
  ::MapWindowPoints(HWND_DESKTOP, m_host, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 20);
  EXPECT_EQ(placed.top, 30);
  EXPECT_EQ(placed.right - placed.left, 200);
  EXPECT_EQ(placed.bottom - placed.top, 100);
  // The control's own window fills the view's.
  HWND controlWindow = ::GetWindow(view->Window(), GW_CHILD);
  ASSERT_NE(controlWindow, nullptr);
  RECT inner{};
  ::GetWindowRect(controlWindow, &inner);
  EXPECT_EQ(inner.right - inner.left, 200);
  EXPECT_EQ(inner.bottom - inner.top, 100);
  view->SetVisible(false);
  EXPECT_FALSE(::IsWindowVisible(view->Window()));
  view->SetVisible(true);
  EXPECT_TRUE(::IsWindowVisible(view->Window()) || !::IsWindowVisible(m_host));
  EXPECT_NE(::GetWindowLongW(view->Window(), GWL_STYLE) & WS_VISIBLE, 0);
}

TEST_F(ControlWebViewTest, AFailingPageIsReportedFromTheLoopAfterTheCallThatStartedIt) {
  HandlerScript script;
  script.answer = Answer::Fail;
  ScriptedNamespace names(script);
  auto view = MakeView();
  Settle();
  // Both forms of the call; 8-bit text is UTF-8.
  const struct {
    bool wide;
    std::string url;
  } cases[] = {
      {true, "http://failing.test/missing.htm"},
      {false, "http://failing.test/caf\xC3\xA9.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    m_seen.events.clear();
    names.Script().binds.clear();
    {
      InCall in(m_seen);
      const auto result = c.wide ? view->Navigate(platform::browser::Utf8ToUtf16(c.url)) : view->Navigate(AnsiString(c.url));
      EXPECT_EQ(result, platform::browser::kOk);
    }
    // The control raised its events inside the call; the view has only queued them.
    EXPECT_TRUE(m_seen.events.empty());
    ASSERT_TRUE(WaitFor("error " + c.url));
    EXPECT_EQ(m_seen.insideCalls, 0);
    ASSERT_FALSE(m_seen.events.empty());
    EXPECT_EQ(m_seen.events.front(), "navigating " + c.url);
    EXPECT_EQ(m_lastStatus, INET_E_RESOURCE_NOT_FOUND);
    EXPECT_FALSE(view->Busy());
    EXPECT_EQ(Text(view->LocationURL()), c.url);
    // The control's own bind reached the handler: a GET, asynchronous.
    ASSERT_EQ(names.Script().binds.size(), 1u);
    const auto& bind = names.Script().binds.front();
    EXPECT_EQ(bind.verb, static_cast<DWORD>(BINDVERB_GET));
    EXPECT_NE(bind.bindFlags & BINDF_ASYNCHRONOUS, 0u);
  }
  EXPECT_EQ(view->Navigate(AnsiString()), platform::browser::kInvalidArg);
}

TEST_F(ControlWebViewTest, TheControlsCommandStateReportsArePassedOnFromTheLoop) {
  HandlerScript script;
  script.answer = Answer::Fail;
  ScriptedNamespace names(script);
  auto view = MakeView();
  Settle();
  {
    InCall in(m_seen);
    view->Navigate(AnsiString("http://failing.test/one.htm"));
  }
  ASSERT_TRUE(WaitFor("error http://failing.test/one.htm"));
  // The control reports both commands at a navigation; nothing to go to yet.
  EXPECT_TRUE(m_seen.Has("command 1 off"));
  EXPECT_TRUE(m_seen.Has("command 2 off"));
  EXPECT_EQ(m_seen.insideCalls, 0);
  EXPECT_EQ(view->GoBack(), platform::browser::kFail);
  EXPECT_EQ(view->GoForward(), platform::browser::kFail);
}

// The book's own handler, reached by the control's binds. The test's
// document class stands in for the HTML engine, made for text/html: it is
// made for a page when urlmon takes the page's bytes for HTML.
TEST_F(ControlWebViewTest, TheBooksPagesComeThroughTheControlsBindToACompleteDocument) {
  const std::string index = "<html><head><title>Home</title></head><body><h1>A book</h1></body></html>";
  const std::string spaced = "<html><body><p>a page with a blank in its name</p></body></html>";
  const std::string large = "<html><body>" + protocoltest::Noise(300000, 3) + "</body></html>";
  archive::ArchiveWriter writer(protocoltest::ProgramBytes());
  writer.Add("index.htm", index);
  writer.Add("my page.htm", spaced);
  writer.Add("big/large.htm", large);
  SimExe::SetSelfImage(writer.Finish());
  eProtocol::SetServingSwitch(true);
  {
    wincontroltest::DocumentRecord record;
    wincontroltest::TestDocumentClass documents(record, L"text/html");
    ASSERT_TRUE(documents.Registered());
    wincontroltest::RecordingBookNamespace book;
    auto view = MakeView();
    Settle();
    // read whole: the bind reads a page this size before the document is
    // made. The test's document reads nothing itself, so a large page is
    // read to its first 2 KB alone here; an engine reads the rest.
    const struct {
      std::string url;
      std::size_t size;
      bool readWhole;
    } cases[] = {
        {"http://quillbook/index.htm", index.size(), true},
        {"http://quillbook/my%20page.htm", spaced.size(), true},
        {"http://quillbook/BIG/Large.htm", large.size(), false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.url);
      const std::size_t before = book.ServedSoFar().size();
      const int made = record.made;
      {
        InCall in(m_seen);
        view->Navigate(AnsiString(c.url));
      }
      ASSERT_TRUE(WaitFor("complete " + c.url));
      EXPECT_EQ(m_seen.insideCalls, 0);
      EXPECT_EQ(Text(view->LocationURL()), c.url);
      // Taken for HTML: the engine's document class was asked for.
      EXPECT_EQ(record.made, made + 1);
      EXPECT_EQ(record.loadedUrl, std::wstring(c.url.begin(), c.url.end()));
      // The handler served the entry under the name the control asked for,
      // its body built whole.
      const auto served = book.ServedSoFar();
      ASSERT_EQ(served.size(), before + 1);
      EXPECT_EQ(served.back().url, c.url);
      EXPECT_EQ(served.back().size, c.size);
      if (c.readWhole) {
        EXPECT_EQ(served.back().delivered, c.size);
      } else {
        EXPECT_GT(served.back().delivered, 0u);
      }
    }
  }
  eProtocol::SetServingSwitch(false);
  SimExe::ReleaseSelfImage();
}

TEST_F(ControlWebViewTest, AViewWhoseControlIsLoadingClosesCleanly) {
  HandlerScript script;
  script.answer = Answer::Hang;
  ScriptedNamespace names(script);
  auto view = MakeView();
  view->Navigate(AnsiString("http://hanging.test/forever.htm"));
  ASSERT_TRUE(PumpUntil([&] { return names.Script().openSink != nullptr; }));
  const std::size_t seen = m_seen.events.size();
  view.reset();
  PumpFor(200);
  EXPECT_EQ(ControlWebView::LiveSiteObjects(), 0);
  // The bind, if it is still open, ends after the view has gone: nothing
  // of the view is called.
  const auto& bind = names.Script().binds.front();
  if (!bind.terminated) names.Script().openSink->ReportResult(INET_E_DOWNLOAD_FAILURE, 0, nullptr);
  names.Script().openSink.Reset();
  PumpFor(300);
  EXPECT_EQ(m_seen.events.size(), seen) << "an event after the view had gone";
}

// The site is the control's: the hooks are reached through what the
// control holds, as the engine calls them.
TEST_F(ControlWebViewTest, TheContextMenuAndKeyHooksAnswerAsTheHandlersDecide) {
  auto view = MakeView();
  view->SetBounds({50, 60, 450, 360});
  IOleObject* object = nullptr;
  ASSERT_EQ(view->Control()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  IOleClientSite* site = nullptr;
  ASSERT_EQ(object->GetClientSite(&site), S_OK);
  object->Release();
  ASSERT_NE(site, nullptr);
  IDocHostUIHandler* host = nullptr;
  ASSERT_EQ(site->QueryInterface(__uuidof(IDocHostUIHandler), reinterpret_cast<void**>(&host)), S_OK);
  site->Release();

  POINT screen{70, 90};
  ::ClientToScreen(view->Window(), &screen);
  MSG key{view->Window(), WM_KEYDOWN, 'F', 0, 0, {}};
  MSG release{view->Window(), WM_KEYUP, 'F', 0, 0, {}};
  // Without handlers the engine goes on as usual.
  EXPECT_EQ(host->ShowContextMenu(CONTEXT_MENU_DEFAULT, &screen, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(host->TranslateAccelerator(&key, nullptr, 0), S_FALSE);

  std::vector<platform::browser::ContextMenuRequest> menus;
  std::vector<unsigned> keys;
  platform::browser::WebViewEvents events;
  events.onContextMenu = [&](const platform::browser::ContextMenuRequest& request) {
    menus.push_back(request);
    return platform::browser::kOk;
  };
  events.onKey = [&](const platform::browser::KeyMessage& message) {
    keys.push_back(message.key);
    return message.key == 'F' ? platform::browser::kOk : platform::browser::kFalse;
  };
  view->SetEvents(std::move(events));
  EXPECT_EQ(host->ShowContextMenu(CONTEXT_MENU_TEXTSELECT, &screen, nullptr, nullptr), S_OK);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].menuId, static_cast<unsigned>(CONTEXT_MENU_TEXTSELECT));
  // In the view's own coordinates.
  EXPECT_EQ(menus[0].x, 70);
  EXPECT_EQ(menus[0].y, 90);
  EXPECT_EQ(host->TranslateAccelerator(&key, nullptr, 0), S_OK);
  key.wParam = 'G';
  EXPECT_EQ(host->TranslateAccelerator(&key, nullptr, 0), S_FALSE);
  // A key's release is not a key the page receives.
  EXPECT_EQ(host->TranslateAccelerator(&release, nullptr, 0), S_FALSE);
  EXPECT_EQ(keys, (std::vector<unsigned>{'F', 'G'}));
  host->Release();
}

// A page script's alert, as the engine hands it to the site.
TEST_F(ControlWebViewTest, ScriptDialogsCarryTheTitleGivenOrAreLeftToTheControl) {
  auto view = MakeView();
  IOleObject* object = nullptr;
  ASSERT_EQ(view->Control()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  IOleClientSite* site = nullptr;
  ASSERT_EQ(object->GetClientSite(&site), S_OK);
  object->Release();
  IDocHostShowUI* dialogs = nullptr;
  ASSERT_EQ(site->QueryInterface(__uuidof(IDocHostShowUI), reinterpret_cast<void**>(&dialogs)), S_OK);
  site->Release();

  wchar_t text[] = L"Hello from the page";
  wchar_t caption[] = L"Message from webpage";
  LRESULT answer = 0;
  EXPECT_EQ(dialogs->ShowMessage(view->Window(), text, caption, MB_OK, nullptr, 0, &answer), S_FALSE);

  view->SetDialogTitle("My Book");
  // The box is answered from a timer that runs in its own loop.
  static bool found = false;
  found = false;
  ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = ::FindWindowW(L"#32770", L"My Book");
    if (!box) return;
    ::KillTimer(nullptr, id);
    found = true;
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialogs->ShowMessage(view->Window(), text, caption, MB_OKCANCEL, nullptr, 0, &answer), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(answer, IDOK);
  dialogs->Release();
}

// The control's new-window report, as it makes it for a page that opens a
// window: the window is refused and the page opens in the view instead.
TEST_F(ControlWebViewTest, APageThatOpensAWindowOpensInTheView) {
  HandlerScript script;
  script.answer = Answer::Fail;
  ScriptedNamespace names(script);
  auto view = MakeView();
  Settle();
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(view->Control()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
  container->Release();
  IEnumConnections* connections = nullptr;
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  point->Release();
  CONNECTDATA connection{};
  ULONG fetched = 0;
  ASSERT_EQ(connections->Next(1, &connection, &fetched), S_OK);
  connections->Release();
  IDispatch* sink = nullptr;
  ASSERT_EQ(connection.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)), S_OK);
  // The sink is held by the view, by the connection, by this test and,
  // where the enumerator counts what it hands out, by the enumeration:
  // Wine's hands it out without a reference of its own.
  const ULONG held = connection.pUnk->AddRef() - 1;
  connection.pUnk->Release();
  if (held == 4) connection.pUnk->Release();

  // (new window out, cancel, flags, URL of the opening page, URL), last first.
  IDispatch* newWindow = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT arguments[5];
  for (VARIANT& argument : arguments) ::VariantInit(&argument);
  arguments[0].vt = VT_BSTR;
  arguments[0].bstrVal = ::SysAllocString(L"http://failing.test/opened.htm");
  arguments[1].vt = VT_BSTR;
  arguments[1].bstrVal = ::SysAllocString(L"http://failing.test/opener.htm");
  arguments[2].vt = VT_I4;
  arguments[2].lVal = 0;
  arguments[3].vt = VT_BOOL | VT_BYREF;
  arguments[3].pboolVal = &cancel;
  arguments[4].vt = VT_DISPATCH | VT_BYREF;
  arguments[4].ppdispVal = &newWindow;
  DISPPARAMS params{arguments, nullptr, 5, 0};
  {
    InCall in(m_seen);
    EXPECT_EQ(sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  }
  sink->Release();
  ::VariantClear(&arguments[0]);
  ::VariantClear(&arguments[1]);
  EXPECT_EQ(cancel, VARIANT_TRUE);
  EXPECT_EQ(newWindow, nullptr);
  ASSERT_TRUE(WaitFor("navigating http://failing.test/opened.htm"));
  EXPECT_EQ(m_seen.insideCalls, 0);
  EXPECT_EQ(Text(view->LocationURL()), "http://failing.test/opened.htm");
}

TEST_F(ControlWebViewTest, TheUserAgentAdditionGoesToEveryBindWhileItIsSet) {
  auto view = MakeView();
  const std::wstring base = view->UserAgent();
  ASSERT_FALSE(base.empty());
  view->SetUserAgentAddition("eBook");
  EXPECT_EQ(view->UserAgent(), base + L" eBook");
  view->SetUserAgentAddition("other/2");
  EXPECT_EQ(view->UserAgent(), base + L" other/2");
  view->SetUserAgentAddition("");
  EXPECT_EQ(view->UserAgent(), base);
}

TEST_F(ControlWebViewTest, GoingOnlineTakesTheControlOutOfOfflineMode) {
  auto view = MakeView();
  IWebBrowser2* browser = nullptr;
  ASSERT_EQ(view->Control()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)), S_OK);
  ASSERT_EQ(browser->put_Offline(VARIANT_TRUE), S_OK);
  view->GoOnline();
  VARIANT_BOOL offline = VARIANT_TRUE;
  EXPECT_EQ(browser->get_Offline(&offline), S_OK);
  EXPECT_EQ(offline, VARIANT_FALSE);
  browser->Release();
}

// A document class of the test's own stands in for the HTML engine: the
// control then completes its navigations and passes commands to the document.
TEST_F(ControlWebViewTest, WithADocumentTheControlCompletesAndTheDocumentGetsFindAndPrint) {
  wincontroltest::DocumentRecord record;
  wincontroltest::TestDocumentClass documents(record, L"application/x-quillbook-test-document");
  ASSERT_TRUE(documents.Registered());
  HandlerScript script;
  script.body = "a document of the test's own";
  script.contentType = u"application/x-quillbook-test-document";
  ScriptedNamespace names(script);
  auto view = MakeView();
  Settle();
  // Nothing to find or print before a document.
  view->ShowFind();
  view->Print({"head", "foot"});
  EXPECT_TRUE(record.commands.empty());
  {
    InCall in(m_seen);
    view->Navigate(AnsiString("http://served.test/Doc.htm"));
  }
  ASSERT_TRUE(WaitFor("complete http://served.test/Doc.htm"));
  EXPECT_EQ(m_seen.insideCalls, 0);
  EXPECT_EQ(m_seen.events.front(), "navigating http://served.test/Doc.htm");
  EXPECT_EQ(record.loaded, 1);
  EXPECT_EQ(record.loadedUrl, L"http://served.test/Doc.htm");
  EXPECT_FALSE(view->Busy());
  EXPECT_EQ(Text(view->LocationURL()), "http://served.test/Doc.htm");

  view->ShowFind();
  view->Print({"head", "foot"});
  ASSERT_EQ(record.commands.size(), 2u);
  // The control's own find dialog, from its command group.
  constexpr GUID kWebBrowserGroup{0xED016940, 0xBD5B, 0x11CF, {0xBA, 0x4E, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x16}};
  EXPECT_FALSE(record.commands[0].standardGroup);
  EXPECT_EQ(record.commands[0].group, kWebBrowserGroup);
  EXPECT_EQ(record.commands[0].id, 1u);
  // Print at once, without a dialog, with the margin texts.
  EXPECT_TRUE(record.commands[1].standardGroup);
  EXPECT_EQ(record.commands[1].id, static_cast<DWORD>(OLECMDID_PRINT));
  EXPECT_EQ(record.commands[1].option, static_cast<DWORD>(OLECMDEXECOPT_DONTPROMPTUSER));
  EXPECT_EQ(record.commands[1].texts, (std::vector<std::wstring>{L"head", L"foot"}));
}

DWORD BrowserEmulationOf(const wchar_t* program) {
  DWORD mode = 0;
  DWORD size = sizeof mode;
  DWORD type = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, platform::browser::wincontrol::kBrowserEmulationKey, program, RRF_RT_ANY,
                     &type, &mode, &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return mode;
}

TEST_F(ControlWebViewTest, TheNewestDocumentModeIsWrittenForTheProgramBeforeTheControlIsMade) {
  EXPECT_EQ(platform::browser::wincontrol::ProgramFileName(), L"test_platform_browser_wincontrol.exe");
  EXPECT_EQ(BrowserEmulationOf(L"test_platform_browser_wincontrol.exe"), 0u);
  auto view = MakeView();
  EXPECT_EQ(BrowserEmulationOf(L"test_platform_browser_wincontrol.exe"), 11000u);
  ASSERT_TRUE(platform::browser::wincontrol::WriteBrowserEmulation(L"my book.exe"));
  EXPECT_EQ(BrowserEmulationOf(L"my book.exe"), 11000u);
  EXPECT_FALSE(platform::browser::wincontrol::WriteBrowserEmulation(L""));
}

}  // namespace
