#include "Peers.h"

#include "PeerSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/CloseSignals.h"
#include "platform/ui/Form.h"
#include "platform/ui/win32/Win32Peer.h"

namespace platform::ui::win32 {

namespace {

class FormPeer : public Win32WindowPeer {
 public:
  explicit FormPeer(TControl& control) : Win32WindowPeer(control) {}
  TForm& Form() const { return static_cast<TForm&>(Control()); }

  ~FormPeer() override { EnableOwner(); }

 protected:
  HWND Create(HWND) override {
    // A form other than the main one belongs to the main form's window: it
    // stays above it and has no task bar button of its own.
    TForm* main = Application().MainForm();
    HWND owner = main && main != &Form() ? NativeHandle(*main) : nullptr;
    const FormStyles styles = FormWindowStyles(Form().BorderStyle(), Form().BorderIcons());
    return MakeWindow(ExStyle(styles), QuillbookWindowClass(), styles.Style, owner);
  }

  // A form's bounds are its outer rectangle on the screen, frame included,
  // as the window's are.
  void Place() override {
    if (Form().UpdatingFromBackend() || Form().WindowState() != TWindowState::wsNormal) return;
    Win32WindowPeer::Place();
  }

  // A window of no size shows nothing, so it is not shown at all.
  bool WindowVisible() const override {
    return Form().Visible() && Form().Width() > 0 && Form().Height() > 0;
  }

  void Update(TChange what) override {
    switch (what) {
      case TChange::Caption: SetWindowTextW(Handle(), Wide(Form().Caption()).c_str()); break;
      case TChange::Style: ApplyStyle(); break;
      case TChange::Visible: ShowOrHide(); break;
      case TChange::Bounds:
        // A form made at no size and sized later is shown now.
        if (WindowVisible() != (IsWindowVisible(Handle()) != FALSE)) ShowOrHide();
        break;
      case TChange::WindowState:
        if (IsWindowVisible(Handle())) ShowWindow(Handle(), ShowCommand());
        break;
      case TChange::ZOrder:
        if (WindowVisible()) {
          SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          SetForegroundWindow(Handle());
        }
        break;
      case TChange::Repaint:
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        break;
      default: break;
    }
  }

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_CLOSE:
        // The close box, Alt+F4 and the window manager's close alike.
        Form().Close();
        result = 0;
        return true;
      case WM_QUERYENDSESSION:
        // The session's end is a close request from outside, taken the way
        // the console's Ctrl+C is.
        RaiseCloseSignal();
        result = TRUE;
        return true;
      case WM_ENDSESSION:
        // The process may end once this returns: the request is taken first.
        if (wParam) {
          while (HasApplication() && !Application().Terminated()) TheBackend().WaitForMessages(50);
        }
        result = 0;
        return true;
      case WM_WINDOWPOSCHANGED: Moved(); return false;
      default: return Win32WindowPeer::HandleMessage(message, wParam, lParam, result);
    }
  }

 private:
  DWORD ExStyle(const FormStyles& styles) const {
    DWORD exStyle = styles.ExStyle;
    // A window without a frame (the splash) has no task bar button.
    if (Form().BorderStyle() == TBorderStyle::bsNone) exStyle |= WS_EX_TOOLWINDOW;
    if (Form().FormStyle() == TFormStyle::fsStayOnTop) exStyle |= WS_EX_TOPMOST;
    return exStyle;
  }

  void ApplyStyle() {
    const FormStyles styles = FormWindowStyles(Form().BorderStyle(), Form().BorderIcons());
    const LONG_PTR visible = GetWindowLongPtrW(Handle(), GWL_STYLE) & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    SetWindowLongPtrW(Handle(), GWL_STYLE, static_cast<LONG_PTR>(styles.Style) | visible);
    SetWindowLongPtrW(Handle(), GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyle(styles) & ~WS_EX_TOPMOST));
    m_placing = true;
    SetWindowPos(Handle(), Form().FormStyle() == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    m_placing = false;
    // A modal form keeps the user from the other windows while it is up.
    if (Form().Modal() && Form().Visible()) DisableOwner();
    if (!Form().Modal()) EnableOwner();
    Place();
  }

  int ShowCommand() const {
    switch (Form().WindowState()) {
      case TWindowState::wsMaximized: return SW_SHOWMAXIMIZED;
      case TWindowState::wsMinimized: return SW_SHOWMINIMIZED;
      case TWindowState::wsNormal: break;
    }
    // A window without a frame (the splash) does not take the focus.
    return Form().BorderStyle() == TBorderStyle::bsNone ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL;
  }

  void ShowOrHide() {
    if (WindowVisible()) {
      if (Form().Modal()) DisableOwner();
      m_placing = true;
      ShowWindow(Handle(), ShowCommand());
      m_placing = false;
      if (Form().Modal() || Form().BorderStyle() != TBorderStyle::bsNone) SetForegroundWindow(Handle());
    } else {
      // The owner is enabled first, so that it is the one activated next.
      EnableOwner();
      ShowWindow(Handle(), SW_HIDE);
    }
  }

  void DisableOwner() {
    if (m_disabled) return;
    TForm* main = Application().MainForm();
    HWND owner = main && main != &Form() ? NativeHandle(*main) : nullptr;
    if (!owner || !IsWindowEnabled(owner)) return;
    EnableWindow(owner, FALSE);
    m_disabled = owner;
  }

  void EnableOwner() {
    if (!m_disabled) return;
    if (IsWindow(m_disabled)) EnableWindow(m_disabled, TRUE);
    m_disabled = nullptr;
  }

  // The user or the system moved or sized the window: the model follows.
  void Moved() {
    if (m_placing || !IsWindowVisible(Handle()) || IsIconic(Handle())) return;
    RECT rect;
    GetWindowRect(Handle(), &rect);
    if (rect.left == Form().Left() && rect.top == Form().Top() && rect.right - rect.left == Form().Width() &&
        rect.bottom - rect.top == Form().Height())
      return;
    Form().BackendMoved(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  }

  HWND m_disabled = nullptr;
};

}  // namespace

void RegisterFormPeer(Backend& backend) { backend.RegisterPeerFactory("Form", MakePeer<FormPeer>); }

}  // namespace platform::ui::win32
