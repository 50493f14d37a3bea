#include "platform/browser/wincontrol/ControlViewFactory.h"

#include <stdexcept>

#include "ControlViewPane.h"
#include "platform/system/Exception.h"
#include "platform/ui/win32/Win32Backend.h"

namespace platform::browser::wincontrol {

namespace {

namespace ui = platform::ui;

// A hidden top-level window that holds a view's window while no pane has
// a window for it: before the host's windows are made, and after they go.
struct ParkingWindow {
  ParkingWindow()
      : handle(::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr)) {
    if (!handle) throw platform::system::Exception("The browser control's parking window cannot be made");
  }
  ~ParkingWindow() { ::DestroyWindow(handle); }
  ParkingWindow(const ParkingWindow&) = delete;
  ParkingWindow& operator=(const ParkingWindow&) = delete;
  HWND handle;
};

// A view shown in a pane: it takes its window out of the pane before it
// goes, and gives the control the keys of its windows from the loop.
class HostedControlView : private ParkingWindow, public ControlWebView {
 public:
  HostedControlView(ui::win32::Win32Backend& backend, ControlViewPane& pane)
      : ControlWebView(BrowserHost{ParkingWindow::handle, RECT{}, false}), m_backend(backend), m_pane(pane.Alive()) {
    m_filter = backend.AddMessageFilter([this](MSG& message) { return TranslateMessage(message); });
    pane.SetView(this, ParkingWindow::handle);
  }
  ~HostedControlView() override {
    m_backend.RemoveMessageFilter(m_filter);
    auto pane = m_pane.lock();
    if (pane && (*pane)->View() == this) (*pane)->SetView(nullptr, nullptr);
  }

 private:
  ui::win32::Win32Backend& m_backend;
  std::weak_ptr<ControlViewPane*> m_pane;
  ui::win32::MessageFilterId m_filter = 0;
};

}  // namespace

WebViewFactory MakeControlViewFactory(ui::Backend& backend) {
  auto* win32 = dynamic_cast<ui::win32::Win32Backend*>(&backend);
  if (!win32) throw std::invalid_argument("the browser control needs the Win32 window back end");
  return [win32](ui::TWinControl& host) -> std::unique_ptr<WebView> {
    return std::make_unique<HostedControlView>(*win32, ControlViewPane::In(host));
  };
}

}  // namespace platform::browser::wincontrol
