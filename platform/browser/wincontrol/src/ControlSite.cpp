/*
 * Answers the browser control's questions about its surroundings: which window it sits in, how it
 * should look, who handles keys, menus and message boxes, and which ambient properties apply.
 * QueryInterface leads the control to the right face of this single object, and what depends on
 * the view is passed on to the SiteOwner at once, inside the control's call. Detach() clears the
 * owner, so each method that uses it tests for null first and falls back to a neutral answer. Like
 * the event sink, the object lives by its reference count, not by the view's lifetime.
 */
#include "ControlSite.h"

#include <algorithm>

#include <mshtmdid.h>
#include <olectl.h>

namespace platform::browser::wincontrol {
namespace {

// A text for the control, allocated as it frees it.
HRESULT CopyToBstr(const std::wstring& text, VARIANT* result) {
  // If the allocation fails, the result is a BSTR variant with a null pointer, which counts as an
  // empty string and can still be cleared normally.
  result->vt = VT_BSTR;
  result->bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

long& LiveSiteObjectCount() {
  // One counter serves both ControlSite and ControlEvents: their constructors raise it and their
  // destructors lower it, so it falls to 0 only when the last of either kind is gone.
  static long count = 0;
  return count;
}

ControlSite::ControlSite(SiteOwner* owner) : m_owner(owner) { ++LiveSiteObjectCount(); }

ControlSite::~ControlSite() { --LiveSiteObjectCount(); }

void ControlSite::NoteAsked(REFIID iid) {
  if (std::find(m_asked.begin(), m_asked.end(), iid) == m_asked.end()) m_asked.push_back(iid);
}

HRESULT STDMETHODCALLTYPE ControlSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // Noted before the lookup, so interfaces the site does not offer are recorded too.
  NoteAsked(iid);
  void* found = nullptr;
  // Each base class has its own place in the object, so the pointer must be cast to the very
  // interface asked for before it becomes a void*. IUnknown has to give the same pointer on each
  // call, as COM identity depends on it. IOleWindow is a base of both the in-place site and the
  // frame; the site's is given, and GetWindow answers alike for both.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    found = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    found = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    found = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == __uuidof(IDocHostUIHandler))
    found = static_cast<IDocHostUIHandler*>(this);
  else if (iid == __uuidof(IDocHostShowUI))
    found = static_cast<IDocHostShowUI*>(this);
  else if (iid == IID_IDispatch)
    found = static_cast<IDispatch*>(this);
  *object = found;
  if (!found) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ControlSite::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG STDMETHODCALLTYPE ControlSite::Release() {
  // Kept in a local, since m_refs may not be read after the delete.
  const LONG left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE ControlSite::SaveObject() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetContainer(IOleContainer** container) {
  // Out pointers are set to null even on refusal, so that the caller never holds a stray value.
  // The other refusing methods here do the same.
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ControlSite::ShowObject() { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ControlSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_owner ? m_owner->SiteWindow() : nullptr;
  // After Detach() there is no window to name, and the call fails with a null handle.
  return *window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE ControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// A detached site refuses activation, since it has no window to offer.
HRESULT STDMETHODCALLTYPE ControlSite::CanInPlaceActivate() { return m_owner ? S_OK : S_FALSE; }
HRESULT STDMETHODCALLTYPE ControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::OnUIActivate() { return S_OK; }

HRESULT STDMETHODCALLTYPE ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                        LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
  if (!frame || !document || !position || !clip || !frameInfo) return E_POINTER;
  HWND window = m_owner ? m_owner->SiteWindow() : nullptr;
  // The site is its own frame; the control has no document window of ours.
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame pointer handed out is a reference that the caller releases.
  AddRef();
  *document = nullptr;
  // Position and clip are both the whole client area, so a window 800 by 600 gives (0, 0, 800,
  // 600) twice. Without a window they stay empty.
  RECT client{};
  if (window) ::GetClientRect(window, &client);
  *position = client;
  *clip = client;
  frameInfo->fMDIApp = FALSE;
  // The frame window is the top-level window around the view, not the view's own child window.
  frameInfo->hwndFrame = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
  frameInfo->haccel = nullptr;
  frameInfo->cAccelEntries = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ControlSite::DeactivateAndUndo() { return E_NOTIMPL; }
// The control fills the view's window; the view gives it its size.
HRESULT STDMETHODCALLTYPE ControlSite::OnPosRectChange(LPCRECT) { return S_OK; }

// The frame has no tool space, menus or status bar of its own to share.
HRESULT STDMETHODCALLTYPE ControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
HRESULT STDMETHODCALLTYPE ControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT STDMETHODCALLTYPE ControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return OLE_E_INVALIDRECT; }
HRESULT STDMETHODCALLTYPE ControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE ControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::EnableModeless(BOOL) { return S_OK; }
// This is the frame's version, which claims no keys. The overload with a command group, further
// down, is the one that asks the owner.
HRESULT STDMETHODCALLTYPE ControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

HRESULT STDMETHODCALLTYPE ControlSite::ShowContextMenu(DWORD menuId, POINT* point, IUnknown*, IDispatch*) {
  // S_FALSE leaves the menu to the control, which is also what happens once the view has gone.
  // Otherwise the owner's result decides.
  if (!m_owner) return S_FALSE;
  POINT screen{};
  if (point) screen = *point;
  return m_owner->ContextMenu(menuId, screen);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetHostInfo(DOCHOSTUIINFO* info) {
  // The caller states the size of its structure; a smaller one has no room for the fields written
  // below.
  if (!info || info->cbSize < sizeof(DOCHOSTUIINFO)) return E_INVALIDARG;
  // No sunken border around the page, and scroll bars in the desktop's theme.
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER | DOCHOSTUIFLAG_THEME;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  info->pchHostCss = nullptr;
  info->pchHostNS = nullptr;
  return S_OK;
}

// The control shows its own menus and tool bars (it has none in place).
HRESULT STDMETHODCALLTYPE ControlSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                              IOleInPlaceUIWindow*) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControlSite::HideUI() { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::UpdateUI() { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE ControlSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }

HRESULT STDMETHODCALLTYPE ControlSite::TranslateAccelerator(LPMSG message, const GUID*, DWORD) {
  // S_FALSE lets the control process the key itself. The owner can return S_OK to keep the key
  // from it.
  if (!m_owner || !message) return S_FALSE;
  return m_owner->Key(*message);
}

HRESULT STDMETHODCALLTYPE ControlSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  // With no key path given, the control stays with its standard settings in the registry.
  if (key) *key = nullptr;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetDropTarget(IDropTarget*, IDropTarget** replacement) {
  // No replacement is offered, so the control keeps its own drop target.
  if (replacement) *replacement = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ControlSite::GetExternal(IDispatch** external) {
  // Scripts in the page get no host object through window.external.
  if (external) *external = nullptr;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE ControlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
  // The address is left as it is; navigations are watched through the event sink instead.
  if (translated) *translated = nullptr;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE ControlSite::FilterDataObject(IDataObject*, IDataObject** replacement) {
  if (replacement) *replacement = nullptr;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE ControlSite::ShowMessage(HWND window, LPOLESTR text, LPOLESTR, DWORD type, LPOLESTR, DWORD,
                                                   LRESULT* result) {
  // An empty title stands both for a detached site and for an owner that wants the control's own
  // dialogs. The title is copied before the box opens, because the box runs a message loop in
  // which the view may go; m_owner is not touched afterwards.
  const std::wstring title = m_owner ? m_owner->DialogTitle() : std::wstring();
  if (title.empty()) return S_FALSE;
  // The page's alert, confirm or prompt box, with the application's caption.
  const int answer = ::MessageBoxW(window, text ? text : L"", title.c_str(), type);
  // The control gets the id of the button pressed, such as IDOK or IDCANCEL, as the page's answer.
  if (result) *result = answer;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ControlSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) { return S_FALSE; }

HRESULT STDMETHODCALLTYPE ControlSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                              EXCEPINFO*, UINT*) {
  // Ambient properties are only read: calls that set one, or leave no place for the value, are
  // turned down.
  if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
  ::VariantInit(result);
  switch (id) {
    case DISPID_AMBIENT_DLCONTROL:
      // Pictures, videos and background sounds are downloaded.
      result->vt = VT_I4;
      result->lVal = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
      return S_OK;
    case DISPID_AMBIENT_USERAGENT:
      // The text belongs to the owner, so a detached site reports the property as not found.
      if (!m_owner) return DISP_E_MEMBERNOTFOUND;
      return CopyToBstr(m_owner->UserAgent(), result);
    default:
      // Any other property is reported as absent, which leaves the control to its default.
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace platform::browser::wincontrol
