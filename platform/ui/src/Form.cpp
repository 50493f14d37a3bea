/*
 * Carries a form from construction through showing, modal running and closing to deferred
 * destruction. Visibility asked for before FinishCreate is only stored; afterwards the first show
 * places the form, then makes it visible and raises OnShow. Close decides by handlers, modal state
 * and main-form role whether to hide, release, end a modal loop or terminate. Both m_modalResult
 * and m_fromBackend link calls that overlap: the first ends ShowModal's loop, the second marks
 * bounds that come from the screen side.
 */
#include "platform/ui/Form.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

namespace platform::ui {

TForm::TForm() {
  // The base method is called because TForm's own SetVisible would only store the wish while
  // m_created is false.
  TControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() = default;

void TForm::SetBorderStyle(TBorderStyle style) {
  m_borderStyle = style;
  Notify(TChange::Style);
  Realign();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  m_borderIcons = icons;
  Notify(TChange::Style);
}

void TForm::SetFormStyle(TFormStyle style) {
  m_formStyle = style;
  Notify(TChange::Style);
}

void TForm::SetWindowState(TWindowState state) {
  if (state == m_windowState) return;
  const TWindowState old = m_windowState;
  m_windowState = state;
  if (state == TWindowState::wsMaximized) {
    // Saved before SetBounds below overwrites the bounds, since this is the only copy to return
    // to.
    m_restored = BoundsRect();
    Notify(TChange::WindowState);
    if (HasApplication()) {
      const TRect screen = Application().GetBackend().ScreenRect();
      m_fromBackend = true;
      SetBounds(screen.Left, screen.Top, screen.Width(), screen.Height());
      m_fromBackend = false;
    }
  } else {
    Notify(TChange::WindowState);
    // Leaving the maximized state for any other one puts the saved bounds back.
    if (old == TWindowState::wsMaximized) {
      SetBounds(m_restored.Left, m_restored.Top, m_restored.Width(), m_restored.Height());
    }
  }
}

TFrameExtents TForm::Frame() const {
  if (!HasApplication()) return {};
  return Application().GetBackend().FrameExtents(m_borderStyle);
}

TRect TForm::ClientRect() const {
  const TFrameExtents frame = Frame();
  // Clamped at 0: a form 5 wide with frame edges of 4 and 4 has a client width of 0, not -3.
  return TRect{0, 0, std::max(0, Width() - frame.Left - frame.Right), std::max(0, Height() - frame.Top - frame.Bottom)};
}

void TForm::SetClientWidth(int width) {
  const TFrameExtents frame = Frame();
  // The reverse of ClientRect: with edges of 4 and 4, a client width of 300 makes the form 308
  // wide.
  SetWidth(width + frame.Left + frame.Right);
}

void TForm::SetClientHeight(int height) {
  const TFrameExtents frame = Frame();
  SetHeight(height + frame.Top + frame.Bottom);
}

void TForm::CenterOnScreen() {
  const TRect screen = Application().GetBackend().ScreenRect();
  // Half the spare space goes before the form: 320 wide on a 1920 wide screen starting at 0 gives
  // a left of 800.
  SetBounds(screen.Left + (screen.Width() - Width()) / 2, screen.Top + (screen.Height() - Height()) / 2, Width(),
            Height());
}

void TForm::CenterOver(const TForm& other) {
  SetBounds(other.Left() + (other.Width() - Width()) / 2, other.Top() + (other.Height() - Height()) / 2, Width(),
            Height());
}

void TForm::ApplyPosition() {
  // Placement happens once, so a form that is hidden and shown again stays where it was last.
  if (m_positioned) return;
  m_positioned = true;
  switch (m_position) {
    case TPosition::poScreenCenter: CenterOnScreen(); break;
    case TPosition::poMainFormCenter: {
      TForm* main = Application().MainForm();
      if (main && main != this) {
        CenterOver(*main);
      } else {
        CenterOnScreen();
      }
      break;
    }
    case TPosition::poDesigned: break;
  }
}

void TForm::FinishCreate() {
  m_created = true;
  if (m_designVisible) SetVisible(true);
}

void TForm::SetVisible(bool visible) {
  if (!m_created) {
    m_designVisible = visible;
    return;
  }
  if (visible == Visible()) return;
  // Placed while still hidden, so that the form does not appear at its old position and then jump.
  if (visible) ApplyPosition();
  TControl::SetVisible(visible);
  if (visible && OnShow) Application().Dispatch([&] { OnShow(this); });
}

void TForm::BringToFront() { Notify(TChange::ZOrder); }

void TForm::Repaint() { Notify(TChange::Repaint); }

void TForm::Close() {
  TApplication& app = Application();
  if (OnCloseQuery) {
    bool canClose = true;
    if (!app.Dispatch([&] { OnCloseQuery(this, canClose); }) || !canClose) return;
  }
  TCloseAction action = TCloseAction::caHide;
  // A handler that fails keeps the window open.
  if (OnClose && !app.Dispatch([&] { OnClose(this, action); })) return;
  if (action == TCloseAction::caNone) return;
  // A modal form is not hidden here: a result other than mrNone ends the loop in ShowModal, which
  // does the hiding. A result already chosen is kept.
  if (m_modal) {
    if (m_modalResult == mrNone) m_modalResult = mrCancel;
    return;
  }
  // Closing the main form ends the application for caHide and caFree alike.
  if (app.MainForm() == this) {
    app.Terminate();
    return;
  }
  if (action == TCloseAction::caFree) {
    Release();
  } else {
    Hide();
  }
}

// Runs a nested message loop until a result is set, the application terminates or the form is
// hidden; the last two without a result count as mrCancel.
int TForm::ShowModal() {
  TApplication& app = Application();
  m_modal = true;
  m_modalResult = mrNone;
  Notify(TChange::Style);
  Show();
  while (m_modalResult == mrNone && !app.Terminated() && Visible()) app.GetBackend().ProcessOne(true);
  const int result = m_modalResult == mrNone ? mrCancel : m_modalResult;
  Hide();
  m_modal = false;
  Notify(TChange::Style);
  return result;
}

void TForm::Release() {
  Hide();
  TForm* form = this;
  // Destruction waits for a posted call because Release may run inside one of the form's own
  // handlers. By then the form may already be gone, so the pointer is looked up before it is used.
  Application().GetBackend().Post([form] {
    if (HasApplication() && Application().HasForm(form)) Application().DestroyForm(form);
  });
}

namespace {

// Searches depth first in child order and returns the first match; a hidden or disabled container
// rules out everything inside it.
TButton* DialogButton(const TWinControl& container, bool wantDefault) {
  for (const auto& child : container.Controls()) {
    if (!child->Visible() || !child->Enabled()) continue;
    if (auto* button = dynamic_cast<TButton*>(child.get())) {
      if (wantDefault ? button->Default() : button->Cancel()) return button;
    } else if (auto* inner = dynamic_cast<TWinControl*>(child.get())) {
      if (TButton* found = DialogButton(*inner, wantDefault)) return found;
    }
  }
  return nullptr;
}

}  // namespace

bool TForm::DialogKey(char key) {
  // Enter (13) clicks the default button and Escape (27) the cancel button; false leaves the key
  // to the caller.
  if (key != 13 && key != 27) return false;
  TButton* button = DialogButton(*this, key == 13);
  if (!button) return false;
  button->Click();
  return true;
}

void TForm::BackendMoved(int left, int top, int width, int height) {
  m_fromBackend = true;
  SetBounds(left, top, width, height);
  m_fromBackend = false;
}

}  // namespace platform::ui
