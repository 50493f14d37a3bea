#pragma once

#include <memory>
#include <string>

// The model's headers come before windows.h: its macros (MB_OK, IDOK)
// would otherwise replace the model's own names of the same values.
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Control.h"

#include <windows.h>
// The model's TApplication::MessageBox keeps its name; the Win32 call is
// MessageBoxW by its own name.
#undef MessageBox

// The Win32 side of the window framework, for other platform libraries
// that bring a window of their own (the browser control): subclass
// Win32WindowPeer with the window, register a factory for the control's
// kind with Win32Backend::RegisterPeerFactory, and the window is placed at
// the model's coordinates in its parent's window and follows its bounds,
// visibility and enabled state. A library that only needs a control's
// window (to put its own inside) asks NativeHandle.

namespace platform::ui::win32 {

class Win32WindowPeer : public ControlPeer {
 public:
  explicit Win32WindowPeer(TControl& control) : m_control(control) {}
  ~Win32WindowPeer() override;
  Win32WindowPeer(const Win32WindowPeer&) = delete;
  Win32WindowPeer& operator=(const Win32WindowPeer&) = delete;

  TControl& Control() const { return m_control; }
  HWND Handle() const { return m_handle; }

  // Makes the window inside the parent's, mirrors everything; factories
  // call it once the peer is made.
  virtual void Attach();
  void Changed(TChange what) override;

  // A message for this peer's window; answers whether it was handled, with
  // the message's result in result. By default: the cursor, the colours
  // and notifications of child windows (routed to their peers), the rest
  // to the window's class.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A notification code of WM_COMMAND that the parent received for this
  // window.
  virtual void Command(WORD /*code*/) {}
  // The brush of WM_CTLCOLOR*, the text colour set on dc; null leaves the
  // system's colours.
  virtual HBRUSH ControlColor(HDC dc);
  // Whether the window types Enter and Esc itself (a one-line edit): the
  // loop then leaves them to it instead of the form's dialog keys.
  virtual bool TypesKeys() const { return false; }
  // Whether Enter, while the window has the focus, clicks the control
  // itself (a push button) rather than the form's default button.
  virtual bool ClickedByEnter() const { return false; }

 protected:
  // Makes the window as a child of parent (a form: its owner, or null);
  // the window is made hidden, at no size.
  virtual HWND Create(HWND parent) = 0;
  // What a kind mirrors beyond bounds, visibility, enabled state and font.
  virtual void Update(TChange /*what*/) {}
  virtual bool WindowVisible() const { return m_control.Visible(); }
  // Whether the control is one that draws on its parent (a label, a
  // bevel, a speed button): such controls stay beneath the parent's
  // windowed controls (edits, lists, panels) wherever they overlap.
  virtual bool DrawnOnParent() const { return false; }
  // Whether the control shows its parent's background instead of its own
  // colour.
  virtual bool TransparentBackground() const { return false; }
  // Moves the window to the model's bounds.
  virtual void Place();
  // The window's font from the model.
  void ApplyFont();
  // A child window of a class of this library's own (QuillbookWindow), or
  // of a standard class, which is subclassed so that its messages reach
  // HandleMessage first.
  HWND MakeWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent);
  // A plain child window of the library's own class, which the peer draws
  // in Paint.
  HWND MakeChildWindow(HWND parent);
  // Draws a window of the library's own class over its background; by
  // default nothing.
  virtual void Paint(HDC /*dc*/, const RECT& /*client*/) {}
  // What the class of the window does with a message.
  LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);
  // The colour the control's background shows: its own, or its parent's
  // when it has a theme colour (clNone, clDefault).
  COLORREF BackgroundColor() const;
  // A solid brush in BackgroundColor, kept by the peer.
  HBRUSH BackgroundBrush();
  COLORREF TextColor() const;
  // Fills the client area with the background colour.
  void EraseBackground(HDC dc);

  // Set while the peer moves its own window, so that the window's reports
  // of that move are not taken as the user's.
  bool m_placing = false;

 public:
  // The window procedure of the library's own class and of the standard
  // windows it subclasses.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Stack(const TWinControl& parent);
  TControl& m_control;
  HWND m_handle = nullptr;
  WNDPROC m_classProc = nullptr;
  HBRUSH m_brush = nullptr;
  COLORREF m_brushColor = 0;
  bool m_hasTip = false;
};

// Makes a peer and attaches it: the body of a peer factory.
template <typename P>
std::unique_ptr<ControlPeer> MakePeer(TControl& control) {
  auto peer = std::make_unique<P>(control);
  peer->Attach();
  return peer;
}

// The window of a control's peer, or null when it has none: a form's
// top-level window, a panel's child window.
HWND NativeHandle(const TControl& control);
// The peer a window of this library belongs to, or null.
Win32WindowPeer* PeerOfWindow(HWND window);
// A model colour as a COLORREF in the current palette.
COLORREF ColorRef(TColor color);
// UTF-8 from the model as wide text for the Win32 calls, and back.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// The name of the window class this library registers for its own
// windows; registered on first use.
const wchar_t* QuillbookWindowClass();

}  // namespace platform::ui::win32
