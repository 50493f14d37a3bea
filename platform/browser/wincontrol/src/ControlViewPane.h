#pragma once

#include <memory>

// The model's and the view's headers before windows.h, whose macros would
// replace their names.
#include "platform/browser/WebView.h"
#include "platform/ui/Control.h"
#include "platform/ui/win32/Win32Peer.h"
#include "platform/browser/wincontrol/ControlWebView.h"

namespace platform::browser::wincontrol {

// The page area inside a host control: a client-docked child, so the
// window framework's layout gives it the host's client area and the Win32
// back end places and hides its window with the host. The view's window
// sits in the pane's window while the pane has one; the pane outlives
// views and takes the next one.
class ControlViewPane : public platform::ui::TControl {
 public:
  static constexpr const char* kKind = "QuillbookWebView";
  const char* Kind() const override { return kKind; }

  // The pane of host, made on first use.
  static ControlViewPane& In(platform::ui::TWinControl& host);

  ControlWebView* View() const { return m_view; }
  // Shows view in the pane (null: shows none). The pane keeps no
  // reference: the view leaves the pane before it goes. parking is the
  // window the view's window goes back to while the pane has none.
  void SetView(ControlWebView* view, HWND parking);
  HWND Parking() const { return m_parking; }
  // Expires when the pane goes, so a view kept past its host can tell.
  std::weak_ptr<ControlViewPane*> Alive() const { return m_alive; }

 private:
  ControlWebView* m_view = nullptr;
  HWND m_parking = nullptr;
  std::shared_ptr<ControlViewPane*> m_alive = std::make_shared<ControlViewPane*>(this);
};

// The pane's window: the view's window is its child, at its whole client
// area; before the pane's window goes, the view's goes back to its parking
// window, so that the control outlives the window framework's windows.
class ControlViewPanePeer : public platform::ui::win32::Win32WindowPeer {
 public:
  explicit ControlViewPanePeer(platform::ui::TControl& control) : Win32WindowPeer(control) {}
  ~ControlViewPanePeer() override;
  void Attach() override;
  // Takes in the pane's current view, letting any other go.
  void ShowView();

 protected:
  HWND Create(HWND parent) override { return MakeChildWindow(parent); }
  void Update(platform::ui::TChange what) override;

 private:
  void Fit();
  void Release();
  ControlWebView* m_shown = nullptr;
  HWND m_shownParking = nullptr;
};

}  // namespace platform::browser::wincontrol
