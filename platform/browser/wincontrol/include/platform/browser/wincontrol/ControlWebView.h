#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Ours before the system's: <windows.h> makes the result codes macros.
#include "platform/browser/WebView.h"
#include "platform/browser/wincontrol/BrowserHost.h"

#include <windows.h>
#include <unknwn.h>

namespace platform::browser::wincontrol {

// The page area on Windows: the system's browser control (CLSID_WebBrowser)
// in place in a child window of the host's. Its binds go through urlmon, so
// the namespace handler the reader registers for http serves the book's
// pages. The control raises its events from inside the calls that cause
// them; the view queues each one to its window and raises it from the
// thread's message loop, after the call has returned.
class ControlWebView : public WebView {
 public:
  // Makes the control. Throws platform::system::Exception when the control
  // cannot be made or put in place (no COM on the thread, no control).
  explicit ControlWebView(const BrowserHost& host);
  ~ControlWebView() override;
  ControlWebView(const ControlWebView&) = delete;
  ControlWebView& operator=(const ControlWebView&) = delete;

  // The host's side of the seam.
  void SetBounds(const RECT& bounds);
  void SetVisible(bool visible);
  // The view's own window, the control's parent.
  HWND Window() const;
  // For the host's message loop, before it dispatches msg: gives the control
  // the keys meant for a window inside the view (its accelerators, Tab, the
  // key hook). True when the control took the message.
  bool TranslateMessage(MSG& msg);

  HResult Navigate(const platform::system::WideString& url) override;
  HResult Navigate(const platform::system::AnsiString& url) override;
  HResult GoBack() override;
  HResult GoForward() override;
  HResult Refresh() override;
  HResult Stop() override;
  bool Busy() const override;
  platform::system::WideString LocationURL() const override;
  void GoOnline() override;
  void FocusDocument() override;
  void ShowFind() override;
  void Print(const PrintOptions& options) override;
  void SetUserAgentAddition(const std::string& addition) override;
  void SetDialogTitle(const std::string& title) override;
  HResult SetCaseInsensitiveRoot(const std::string& folder) override;

  // Raised from the loop like the contract's events: a navigation of the
  // top-level document begins, or fails with the control's status code.
  void SetOnNavigating(std::function<void(const platform::system::WideString& url)> handler);
  void SetOnNavigateError(std::function<void(const platform::system::WideString& url, long status)> handler);

  // The control's own interface (an IWebBrowser2), for tests.
  ::IUnknown* Control() const;
  // The interfaces the control asked the view's site for, in order, each once.
  std::vector<IID> SiteInterfacesAsked() const;
  // The user-agent text the control's binds send.
  std::wstring UserAgent() const;

  // The view's own COM objects (site, event sink) alive in this process;
  // 0 once every view has gone and the control has let go of them.
  static long LiveSiteObjects();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::browser::wincontrol
