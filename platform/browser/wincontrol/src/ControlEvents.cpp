/*
 * Receives the browser control's events as dispatch calls, unpacks their VARIANT arguments into a
 * ControlEvent and hands it to the receiver while the control waits. When the receiver answers
 * true, the cancel flag goes back through the control's own pointer. Events flow from a successful
 * Connect() until Disconnect(), after which late calls are accepted and ignored. The object counts
 * its own references and deletes itself on the last Release().
 */
#include "ControlEvents.h"

#include <exdisp.h>
#include <exdispid.h>

#include "ControlSite.h"

namespace platform::browser::wincontrol {
namespace {

// The value a VARIANT argument holds, through the references the control
// passes its arguments by.
const VARIANT& Deref(const VARIANT& value) {
  const VARIANT* current = &value;
  while (current->vt == (VT_VARIANT | VT_BYREF) && current->pvarVal) current = current->pvarVal;
  return *current;
}

// Reads the text by its stored length, so embedded null characters survive. A null BSTR or an
// argument of another type gives an empty string.
std::wstring TextOf(const VARIANT& argument) {
  const VARIANT& value = Deref(argument);
  BSTR text = nullptr;
  if (value.vt == VT_BSTR) text = value.bstrVal;
  if (value.vt == (VT_BSTR | VT_BYREF) && value.pbstrVal) text = *value.pbstrVal;
  return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

long LongOf(const VARIANT& argument) {
  const VARIANT& value = Deref(argument);
  switch (value.vt) {
    case VT_I4:
      return value.lVal;
    case VT_I4 | VT_BYREF:
      return value.plVal ? *value.plVal : 0;
    // The bits are kept: a status such as 0x800C0005 becomes a negative long, as an HRESULT of
    // that value is.
    case VT_UI4:
      return static_cast<long>(value.ulVal);
    case VT_I2:
      return value.iVal;
    default:
      return 0;
  }
}

bool BoolOf(const VARIANT& argument) {
  const VARIANT& value = Deref(argument);
  if (value.vt == VT_BOOL) return value.boolVal != VARIANT_FALSE;
  if (value.vt == (VT_BOOL | VT_BYREF)) return value.pboolVal && *value.pboolVal != VARIANT_FALSE;
  // Numbers count as true unless zero; a type LongOf does not know yields 0 and so false.
  return LongOf(value) != 0;
}

void SetCancel(const VARIANT& argument) {
  // Only a reference to a VARIANT_BOOL can carry the answer back; with anything else the event
  // goes on uncancelled.
  if (argument.vt == (VT_BOOL | VT_BYREF) && argument.pboolVal) *argument.pboolVal = VARIANT_TRUE;
}

// Argument i of the call as declared (the control passes them last first).
const VARIANT* Argument(const DISPPARAMS* params, UINT index, UINT declared) {
  // A call with another number of arguments is refused whole, so once one index has given a
  // pointer, the other indexes below the same count do too. Invoke relies on this and checks only
  // its first lookup.
  if (!params || params->cArgs != declared || !params->rgvarg) return nullptr;
  // With 7 declared, argument 0 is rgvarg[6], argument 1 is rgvarg[5] and argument 6, the cancel
  // flag, is rgvarg[0].
  return &params->rgvarg[declared - 1 - index];
}

}  // namespace

ControlEvents::ControlEvents(ControlEventReceiver* receiver) : m_receiver(receiver) { ++LiveSiteObjectCount(); }

ControlEvents::~ControlEvents() { --LiveSiteObjectCount(); }

bool ControlEvents::Connect(IUnknown* control) {
  IConnectionPointContainer* container = nullptr;
  if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      !container)
    return false;
  HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_point);
  container->Release();
  if (FAILED(found) || !m_point) return false;
  // On success the connection point holds its own reference to this sink until Unadvise. On
  // failure the point is dropped, so that Disconnect() finds nothing to undo.
  if (FAILED(m_point->Advise(static_cast<IDispatch*>(this), &m_cookie))) {
    m_point->Release();
    m_point = nullptr;
    return false;
  }
  m_control = control;
  return true;
}

void ControlEvents::Disconnect() {
  // The receiver goes first, so an event raised during Unadvise no longer reaches it. A second
  // call stops at the null m_point. The creator's own reference to the sink is still to be
  // released.
  m_receiver = nullptr;
  m_control = nullptr;
  if (!m_point) return;
  m_point->Unadvise(m_cookie);
  m_point->Release();
  m_point = nullptr;
}

bool ControlEvents::IsControl(const VARIANT& frame) const {
  const VARIANT& value = Deref(frame);
  IUnknown* object = nullptr;
  if (value.vt == VT_DISPATCH) object = value.pdispVal;
  if (value.vt == VT_UNKNOWN) object = value.punkVal;
  if (!object || !m_control) return false;
  // One COM object can hand out different pointers for its other interfaces, but its IUnknown
  // pointer is the same each time. Comparing that one tells the control from a frame, and works
  // only if Connect() was given the control's IUnknown.
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) return false;
  const bool same = identity == m_control;
  identity->Release();
  return same;
}

HRESULT STDMETHODCALLTYPE ControlEvents::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ControlEvents::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG STDMETHODCALLTYPE ControlEvents::Release() {
  // The count is copied because m_refs is gone once the object has deleted itself.
  const LONG left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE ControlEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                                EXCEPINFO*, UINT*) {
  if (!m_receiver) return S_OK;
  ControlEvent event;
  const VARIANT* cancel = nullptr;
  switch (id) {
    case DISPID_BEFORENAVIGATE2: {
      // (frame, URL, flags, target frame name, post data, headers, cancel)
      const VARIANT* frame = Argument(params, 0, 7);
      if (!frame) return S_OK;
      event.kind = ControlEvent::Kind::BeforeNavigate;
      event.topLevel = IsControl(*frame);
      event.url = TextOf(*Argument(params, 1, 7));
      cancel = Argument(params, 6, 7);
      break;
    }
    case DISPID_NAVIGATECOMPLETE2:
    case DISPID_DOCUMENTCOMPLETE: {
      // (frame, URL)
      const VARIANT* frame = Argument(params, 0, 2);
      if (!frame) return S_OK;
      event.kind = id == DISPID_DOCUMENTCOMPLETE ? ControlEvent::Kind::DocumentComplete
                                                 : ControlEvent::Kind::NavigateComplete;
      event.topLevel = IsControl(*frame);
      event.url = TextOf(*Argument(params, 1, 2));
      break;
    }
    case DISPID_NAVIGATEERROR: {
      // (frame, URL, target frame name, status code, cancel)
      const VARIANT* frame = Argument(params, 0, 5);
      if (!frame) return S_OK;
      // No cancel argument is kept here, so the receiver's answer to a failed navigation changes
      // nothing.
      event.kind = ControlEvent::Kind::NavigateError;
      event.topLevel = IsControl(*frame);
      event.url = TextOf(*Argument(params, 1, 5));
      event.status = LongOf(*Argument(params, 3, 5));
      break;
    }
    case DISPID_COMMANDSTATECHANGE: {
      // (command, enable)
      const VARIANT* command = Argument(params, 0, 2);
      if (!command) return S_OK;
      event.kind = ControlEvent::Kind::CommandState;
      event.command = LongOf(*command);
      event.enable = BoolOf(*Argument(params, 1, 2));
      break;
    }
    case DISPID_NEWWINDOW3: {
      // (new window out, cancel, flags, URL of the opening page, URL)
      const VARIANT* url = Argument(params, 4, 5);
      if (!url) return S_OK;
      event.kind = ControlEvent::Kind::NewWindow;
      event.url = TextOf(*url);
      cancel = Argument(params, 1, 5);
      break;
    }
    default:
      return S_OK;
  }
  // The answer must be written before this call returns, since the control reads the flag right
  // after it. For events without a kept cancel argument the answer is dropped.
  if (m_receiver->OnControlEvent(event) && cancel) SetCancel(*cancel);
  return S_OK;
}

}  // namespace platform::browser::wincontrol
