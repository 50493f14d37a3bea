#pragma once

#include <string>

#include <windows.h>
#include <ocidl.h>

#include "NamelessDispatch.h"

namespace platform::browser::wincontrol {

// One event of the control, as the view needs it.
struct ControlEvent {
  enum class Kind { BeforeNavigate, NavigateComplete, NavigateError, DocumentComplete, CommandState, NewWindow };
  Kind kind = Kind::BeforeNavigate;
  std::wstring url;
  // The event is of the control's own document, not of one of its frames.
  bool topLevel = false;
  // CommandState: the command and whether it can be used now.
  long command = 0;
  bool enable = false;
  // NavigateError: the control's status code.
  long status = 0;
};

// Takes the control's events on the window's thread, inside the control's
// calls. True cancels what the event announces (a navigation, a new window).
class ControlEventReceiver {
 public:
  virtual bool OnControlEvent(const ControlEvent& event) = 0;

 protected:
  ~ControlEventReceiver() = default;
};

// The control's event sink (DWebBrowserEvents2, a dispatch interface),
// connected to the control's connection point. Disconnect() also cuts it
// from its receiver; the control may keep the sink a little longer.
class ControlEvents final : public NamelessDispatch {
 public:
  explicit ControlEvents(ControlEventReceiver* receiver);

  // control: the control's IUnknown, which names its own document in the
  // events. False when the control has no such connection point.
  bool Connect(IUnknown* control);
  void Disconnect();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) override;

 private:
  ~ControlEvents();
  bool IsControl(const VARIANT& frame) const;

  LONG m_refs = 1;
  ControlEventReceiver* m_receiver;
  // Not counted: the view holds the control for as long as the connection lasts.
  IUnknown* m_control = nullptr;
  IConnectionPoint* m_point = nullptr;
  DWORD m_cookie = 0;
};

}  // namespace platform::browser::wincontrol
