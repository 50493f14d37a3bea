/*
 * Hosts the system's WebBrowser control in a pane window and presents it as a web view. The
 * constructor starts OLE, makes the pane, the site and the event sink, and joins the control to
 * them; it throws if a needed step fails, so the public methods use pane and control without
 * checking. Events come back through OnControlEvent, which queues handler calls on the pane, so
 * they run from the message loop and not inside the control's own call. Menu and key questions
 * need an answer at once and go straight to the view. The last address asked for is kept, and
 * reported addresses are matched against it.
 */
#include "platform/browser/wincontrol/ControlWebView.h"

#include <exdisp.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <urlmon.h>
#include <wininet.h>

#include <string>

#include "ControlEvents.h"
#include "ControlSite.h"
#include "PaneWindow.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/browser/wincontrol/BrowserEmulation.h"
#include "platform/system/Exception.h"

namespace platform::browser::wincontrol {
namespace {

// The command group of the control's own dialogs, and its find dialog.
constexpr GUID kCommandGroupWebBrowser{0xED016940, 0xBD5B, 0x11CF, {0xBA, 0x4E, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x16}};
constexpr DWORD kCommandFind = 1;

// Clearing the pointer makes a second call harmless, and a pointer that Create never filled is
// passed over.
template <class T>
void ReleaseOnce(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
             CSTR_EQUAL;
}

// The system's wide text and ours are both UTF-16.
std::wstring Widen(const std::string& utf8) {
  const platform::system::WideString wide = Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

platform::system::WideString Ours(const std::wstring& text) { return platform::system::WideString(text.begin(), text.end()); }

std::string Narrow(const std::wstring& text) { return Utf16ToUtf8(Ours(text)); }

// The user-agent text of the engine before this program added to it.
const std::string& BaseUserAgent() {
  // Read once, at first use. Create reads it before its view can set an addition, so later
  // additions are joined to this text and not to one another. A failure leaves it empty for the
  // rest of the process.
  static const std::string base = [] {
    char text[1024] = {};
    DWORD size = sizeof text;
    if (FAILED(::ObtainUserAgentString(0, text, &size))) return std::string();
    return std::string(text);
  }();
  return base;
}

// A BSTR in a VARIANT that frees it when the variable goes.
class BstrVariant {
 public:
  explicit BstrVariant(const std::wstring& text) {
    ::VariantInit(&m_value);
    // The type is set even if the allocation below fails: clearing a VARIANT with a null BSTR is
    // harmless, and Valid tells the two cases apart.
    m_value.vt = VT_BSTR;
    m_value.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  }
  ~BstrVariant() { ::VariantClear(&m_value); }
  // A copy would free the same BSTR a second time.
  BstrVariant(const BstrVariant&) = delete;
  BstrVariant& operator=(const BstrVariant&) = delete;
  VARIANT* Get() { return &m_value; }
  bool Valid() const { return m_value.bstrVal != nullptr; }

 private:
  VARIANT m_value;
};

}  // namespace

struct ControlWebView::Impl final : SiteOwner, ControlEventReceiver {
  explicit Impl(ControlWebView& owner) : m_owner(owner) {}
  ~Impl();
  void Create(const BrowserHost& host);

  HResult NavigateTo(const std::string& text);
  // Success codes other than S_OK, such as S_FALSE, become kOk; failures pass unchanged.
  HResult Checked(HRESULT result) const { return FAILED(result) ? result : kOk; }
  // url as asked for when it names the same address in another letter case.
  std::wstring AsAsked(const std::wstring& url) const;
  bool HasDocument() const;
  // Tasks may capture this without a guard, because the pane drops the ones still queued when
  // ~Impl resets it.
  void Post(std::function<void()> task) { m_pane->Post(std::move(task)); }

  // SiteOwner
  HWND SiteWindow() override { return m_pane ? m_pane->Handle() : nullptr; }
  HRESULT ContextMenu(DWORD menuId, POINT screen) override;
  HRESULT Key(const MSG& message) override;
  std::wstring DialogTitle() override { return m_dialogTitle; }
  std::wstring UserAgent() override { return m_userAgent; }

  // ControlEventReceiver. Every command report of the control is passed
  // on as it comes: it reports both commands at each navigation, changed
  // or not.
  bool OnControlEvent(const ControlEvent& event) override;

  ControlWebView& m_owner;
  // Set only once OleInitialize has succeeded, so that ~Impl makes exactly one matching
  // OleUninitialize call. S_FALSE, for a thread already initialized, counts as success and needs
  // that call too.
  bool m_oleInitialized = false;
  std::unique_ptr<PaneWindow> m_pane;
  ControlSite* m_site = nullptr;
  ControlEvents* m_events = nullptr;
  IOleObject* m_object = nullptr;
  IWebBrowser2* m_browser = nullptr;
  // The control's identity, which its events name as their frame.
  IUnknown* m_identity = nullptr;
  // The last address asked for, as written.
  std::wstring m_asked;
  std::wstring m_dialogTitle;
  std::wstring m_userAgent;
  // The control's last report for each direction. GoBack and GoForward decide from these, and both
  // start false because a new view has no history.
  bool m_canGoBack = false;
  bool m_canGoForward = false;
  // Either handler may be empty. That is tested when the queued task runs, so a handler set after
  // the event was queued still gets it.
  std::function<void(const platform::system::WideString&)> m_onNavigating;
  std::function<void(const platform::system::WideString&, long)> m_onNavigateError;
};

void ControlWebView::Impl::Create(const BrowserHost& host) {
  if (!host.parent) throw platform::system::Exception("The browser control needs a host window");
  // OLE needs a single-threaded apartment: this fails on a thread already set up as multithreaded.
  const HRESULT ole = ::OleInitialize(nullptr);
  if (FAILED(ole)) throw platform::system::Exception("The browser control cannot start OLE on this thread");
  m_oleInitialized = true;
  // Before the control is made: it reads the switch when it is first made
  // in the process (a failure leaves the control's default mode).
  WriteBrowserEmulation(ProgramFileName());
  // Must be in place before SetClientSite, since from then on the control can ask the site for it.
  m_userAgent = Widen(BaseUserAgent());

  m_pane = std::make_unique<PaneWindow>(host.parent, host.bounds, host.visible);
  m_site = new ControlSite(this);
  m_events = new ControlEvents(this);
  if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&m_object))) ||
      !m_object)
    throw platform::system::Exception("The system's browser control cannot be made");
  m_object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_identity));
  if (FAILED(m_object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))) || !m_browser)
    throw platform::system::Exception("The system's browser control has no IWebBrowser2");
  // The site comes before activation, because the control asks it for its window and ambient
  // properties while it is being activated.
  if (FAILED(m_object->SetClientSite(static_cast<IOleClientSite*>(m_site))))
    throw platform::system::Exception("The system's browser control refuses its site");
  // Connected before activation, so that events raised from there on are not missed.
  if (!m_events->Connect(m_identity))
    throw platform::system::Exception("The system's browser control gives no events");
  RECT client = m_pane->ClientRect();
  // In-place activation shows the control in the pane without taking the keyboard focus;
  // FocusDocument does that later with the UI verb.
  if (FAILED(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(m_site), 0,
                              m_pane->Handle(), &client)))
    throw platform::system::Exception("The system's browser control cannot be put in place");
  // The control does not follow its parent's size by itself. The same rectangle serves as position
  // and as clip, so the control fills the pane.
  m_pane->SetOnResize([this](const RECT& rect) {
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
      inPlace->SetObjectRects(&rect, &rect);
      inPlace->Release();
    }
  });
  // A new view can go neither way; the first report says so.
  Post([this] {
    // Queued because the view is still being constructed: the caller can set its handlers before
    // the loop runs this.
    m_owner.RaiseCommandStateChange(kCommandForward, false);
    m_owner.RaiseCommandStateChange(kCommandBack, false);
  });
}

// Also runs when Create throws halfway, hence the null tests. The order matters: callbacks are cut
// first, then the control is stopped and closed, then the references go, then the pane, and OLE
// last, since no interface may be used after it.
ControlWebView::Impl::~Impl() {
  // Nothing of the view is called from here on, whatever the control does
  // while it goes; queued events go with the pane.
  if (m_events) m_events->Disconnect();
  if (m_site) m_site->Detach();
  if (m_browser) m_browser->Stop();
  if (m_object) {
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
      // Takes the control's window out of the pane while the pane still exists.
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    m_object->Close(OLECLOSE_NOSAVE);
    // The control holds a reference to its site; dropping it here breaks the tie between the two
    // before the final releases.
    m_object->SetClientSite(nullptr);
  }
  ReleaseOnce(m_browser);
  ReleaseOnce(m_identity);
  ReleaseOnce(m_object);
  ReleaseOnce(m_events);
  ReleaseOnce(m_site);
  m_pane.reset();
  if (m_oleInitialized) ::OleUninitialize();
}

HResult ControlWebView::Impl::NavigateTo(const std::string& text) {
  if (text.empty()) return kInvalidArg;
  // Stored before the navigation starts, because the events it causes are compared with it. Empty
  // text has been refused by now and leaves the former address in place.
  m_asked = Widen(UrlFromText(text));
  BstrVariant url(m_asked);
  if (!url.Valid()) return E_OUTOFMEMORY;
  // One empty VARIANT stands for flags, target frame, post data and headers alike, meaning that
  // none is given.
  VARIANT empty;
  ::VariantInit(&empty);
  return Checked(m_browser->Navigate2(url.Get(), &empty, &empty, &empty, &empty));
}

std::wstring ControlWebView::Impl::AsAsked(const std::wstring& url) const {
  return !m_asked.empty() && EqualIgnoringCase(url, m_asked) ? m_asked : url;
}

bool ControlWebView::Impl::HasDocument() const {
  IDispatch* document = nullptr;
  // The call can succeed and still give null when nothing has been loaded, so both are tested.
  if (FAILED(m_browser->get_Document(&document)) || !document) return false;
  document->Release();
  return true;
}

HRESULT ControlWebView::Impl::ContextMenu(DWORD menuId, POINT screen) {
  // The owner gets pane coordinates: with the pane's corner at screen (200, 100), a click at (250,
  // 130) becomes (50, 30).
  POINT point = screen;
  ::ScreenToClient(m_pane->Handle(), &point);
  return m_owner.RaiseContextMenu({static_cast<unsigned>(menuId), static_cast<int>(point.x), static_cast<int>(point.y)});
}

HRESULT ControlWebView::Impl::Key(const MSG& message) {
  // S_FALSE says the key was not taken. Key releases and character messages end here, so the owner
  // hears of presses only.
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return S_FALSE;
  KeyMessage key;
  key.key = static_cast<unsigned>(message.wParam);
  // A held key sets the top bit of the SHORT, which makes it negative: 0xFF81 reads as -127.
  key.controlDown = ::GetKeyState(VK_CONTROL) < 0;
  return m_owner.RaiseKey(key);
}

// Returns true for NewWindow alone, where the view shows the page itself. The queued tasks copy
// what they need from the event, since they run after this call has returned.
bool ControlWebView::Impl::OnControlEvent(const ControlEvent& event) {
  using Kind = ControlEvent::Kind;
  switch (event.kind) {
    // Navigations of frames inside a page are not reported. The handler runs after false has been
    // returned, so it can watch a navigation but not stop it.
    case Kind::BeforeNavigate:
      if (event.topLevel)
        Post([this, url = event.url] {
          if (m_onNavigating) m_onNavigating(Ours(AsAsked(url)));
        });
      return false;
    case Kind::NavigateError:
      if (event.topLevel)
        Post([this, url = event.url, status = event.status] {
          if (m_onNavigateError) m_onNavigateError(Ours(AsAsked(url)), status);
        });
      return false;
    case Kind::DocumentComplete:
      Post([this, url = event.url] { m_owner.RaiseDocumentComplete(Ours(AsAsked(url))); });
      return false;
    case Kind::CommandState: {
      // The control also sends this event with a general "update commands" number, which names
      // neither direction.
      if (event.command != CSC_NAVIGATEFORWARD && event.command != CSC_NAVIGATEBACK) return false;
      // GoBack and GoForward know at once; the handlers hear of it from the loop.
      const int command = event.command == CSC_NAVIGATEBACK ? kCommandBack : kCommandForward;
      (command == kCommandBack ? m_canGoBack : m_canGoForward) = event.enable;
      Post([this, command, enable = event.enable] { m_owner.RaiseCommandStateChange(command, enable); });
      return false;
    }
    // Navigating waits for the loop because the control is still inside its own event. Going
    // through NavigateTo also makes this the address last asked for.
    case Kind::NewWindow:
      // A page that opens a window opens it here, in the book's page area.
      Post([this, url = event.url] { NavigateTo(Narrow(url)); });
      return true;
    case Kind::NavigateComplete:
      return false;
  }
  return false;
}

ControlWebView::ControlWebView(const BrowserHost& host) : m_impl(std::make_unique<Impl>(*this)) {
  m_impl->Create(host);
}

ControlWebView::~ControlWebView() = default;

// The window call wants a size, not edges: {10, 20, 410, 320} gives 400 by 300. The pane's WM_SIZE
// then resizes the control through the callback set in Create.
void ControlWebView::SetBounds(const RECT& bounds) {
  ::MoveWindow(m_impl->m_pane->Handle(), bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
}

// Showing the pane this way does not activate it, so the focus stays where it was.
void ControlWebView::SetVisible(bool visible) { ::ShowWindow(m_impl->m_pane->Handle(), visible ? SW_SHOWNA : SW_HIDE); }

HWND ControlWebView::Window() const { return m_impl->m_pane->Handle(); }

// Meant to be called before a message is dispatched. Only key messages for the pane or a window
// below it are offered to the control; true means the control used the key and the message must go
// no further.
bool ControlWebView::TranslateMessage(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND pane = m_impl->m_pane->Handle();
  if (msg.hwnd != pane && !::IsChild(pane, msg.hwnd)) return false;
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(m_impl->m_browser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) ||
      !active)
    return false;
  const bool taken = active->TranslateAccelerator(&msg) == S_OK;
  active->Release();
  return taken;
}

// Goes by way of UTF-8, so that both overloads end in NavigateTo.
HResult ControlWebView::Navigate(const platform::system::WideString& url) { return Navigate(Utf16ToUtf8(url)); }

HResult ControlWebView::Navigate(const platform::system::AnsiString& url) { return m_impl->NavigateTo(url); }

HResult ControlWebView::GoBack() {
  // Refused without asking the control when its last report, or the lack of one, says there is
  // nowhere to go.
  if (!m_impl->m_canGoBack) return kFail;
  return m_impl->Checked(m_impl->m_browser->GoBack());
}

HResult ControlWebView::GoForward() {
  if (!m_impl->m_canGoForward) return kFail;
  return m_impl->Checked(m_impl->m_browser->GoForward());
}

HResult ControlWebView::Refresh() { return m_impl->Checked(m_impl->m_browser->Refresh()); }

HResult ControlWebView::Stop() { return m_impl->Checked(m_impl->m_browser->Stop()); }

bool ControlWebView::Busy() const {
  VARIANT_BOOL busy = VARIANT_FALSE;
  // A failed call counts as not busy. The test is against VARIANT_FALSE because VARIANT_TRUE is
  // -1, not 1.
  return SUCCEEDED(m_impl->m_browser->get_Busy(&busy)) && busy != VARIANT_FALSE;
}

platform::system::WideString ControlWebView::LocationURL() const {
  BSTR location = nullptr;
  std::wstring url;
  if (SUCCEEDED(m_impl->m_browser->get_LocationURL(&location)) && location)
    url.assign(location, ::SysStringLen(location));
  ::SysFreeString(location);
  // If the control gave no address, url is empty, matches nothing and is returned empty.
  return Ours(m_impl->AsAsked(url));
}

void ControlWebView::GoOnline() {
  // The null handle below ties this setting to no single session, so it reaches beyond this view;
  // put_Offline is for this control alone.
  INTERNET_CONNECTED_INFO connected{INTERNET_STATE_CONNECTED, 0};
  ::InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &connected, sizeof connected);
  m_impl->m_browser->put_Offline(VARIANT_FALSE);
}

void ControlWebView::FocusDocument() {
  if (!m_impl->HasDocument()) return;
  RECT client = m_impl->m_pane->ClientRect();
  m_impl->m_object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(m_impl->m_site), 0,
                           m_impl->m_pane->Handle(), &client);
}

void ControlWebView::ShowFind() {
  IDispatch* document = nullptr;
  if (FAILED(m_impl->m_browser->get_Document(&document)) || !document) return;
  IOleCommandTarget* target = nullptr;
  // Documents that take no commands are passed over, and no dialog opens.
  if (SUCCEEDED(document->QueryInterface(IID_IOleCommandTarget, reinterpret_cast<void**>(&target))) && target) {
    target->Exec(&kCommandGroupWebBrowser, kCommandFind, 0, nullptr, nullptr);
    target->Release();
  }
  document->Release();
}

void ControlWebView::Print(const PrintOptions& options) {
  if (!m_impl->HasDocument()) return;
  // The header and footer texts of the page margins, in this order.
  SAFEARRAY* texts = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
  if (!texts) return;
  const std::wstring parts[] = {Widen(options.header), Widen(options.footer)};
  for (LONG i = 0; i < 2; ++i) {
    // The array stores its own copy of the element, so this one may be freed at the end of each
    // turn.
    BstrVariant text(parts[i]);
    ::SafeArrayPutElement(texts, &i, text.Get());
  }
  VARIANT in;
  ::VariantInit(&in);
  in.vt = VT_ARRAY | VT_VARIANT;
  // From here the VARIANT owns the array, and clearing it after the print call frees the array
  // with both texts.
  in.parray = texts;
  m_impl->m_browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr);
  ::VariantClear(&in);
}

void ControlWebView::SetUserAgentAddition(const std::string& addition) {
  // Base "Engine/7" with addition "Book/1" gives "Engine/7 Book/1"; an empty addition restores the
  // base.
  const std::string agent = addition.empty() ? BaseUserAgent() : BaseUserAgent() + " " + addition;
  m_impl->m_userAgent = Widen(agent);
  // Every bind of the process sends it, the control's own among them.
  ::UrlMkSetSessionOption(URLMON_OPTION_USERAGENT, const_cast<char*>(agent.c_str()),
                          static_cast<DWORD>(agent.size()), 0);
  IOleControl* control = nullptr;
  if (SUCCEEDED(m_impl->m_object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control))) && control) {
    // Makes the control ask its site for the agent again, so m_userAgent has to be replaced before
    // this.
    control->OnAmbientPropertyChange(DISPID_AMBIENT_USERAGENT);
    control->Release();
  }
}

void ControlWebView::SetDialogTitle(const std::string& title) { m_impl->m_dialogTitle = Widen(title); }

// The file system finds the folder's names in any letter case, and
// LocationURL keeps the spelling asked for: nothing to set up here.
// The file system ignores letter case itself, and what a local page may read
// is the control's own local-zone rule, as for every program hosting it.
HResult ControlWebView::SetCaseInsensitiveRoot(const std::string&) { return kOk; }

void ControlWebView::SetOnNavigating(std::function<void(const platform::system::WideString&)> handler) {
  m_impl->m_onNavigating = std::move(handler);
}

void ControlWebView::SetOnNavigateError(std::function<void(const platform::system::WideString&, long)> handler) {
  m_impl->m_onNavigateError = std::move(handler);
}

::IUnknown* ControlWebView::Control() const { return m_impl->m_browser; }

std::vector<IID> ControlWebView::SiteInterfacesAsked() const { return m_impl->m_site->InterfacesAsked(); }

std::wstring ControlWebView::UserAgent() const {
  char text[1024] = {};
  DWORD length = 0;
  const HRESULT result = ::UrlMkGetSessionOption(URLMON_OPTION_USERAGENT, text, sizeof text, &length, 0);
  // The length counts the closing zero. Wine's urlmon answers E_OUTOFMEMORY
  // even when the text fitted; the length tells.
  if ((FAILED(result) && result != E_OUTOFMEMORY) || length == 0 || length > sizeof text) return {};
  // For "Book/1" the length is 7 and text[6] is the closing zero, so six characters are kept.
  return Widen(std::string(text, text[length - 1] == '\0' ? length - 1 : length));
}

long ControlWebView::LiveSiteObjects() { return LiveSiteObjectCount(); }


}  // namespace platform::browser::wincontrol
