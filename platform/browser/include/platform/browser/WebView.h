#pragma once

#include <functional>
#include <string>

#include "platform/browser/Result.h"
#include "platform/system/Text.h"

namespace platform::browser {

// A key the page is about to receive.
struct KeyMessage {
  // The window system's key value.
  unsigned key = 0;
  // Whether the Control key was down when the key was pressed.
  bool controlDown = false;
};

// A context menu the page is about to show, at a point in view coordinates.
struct ContextMenuRequest {
  unsigned menuId = 0;
  int x = 0;
  int y = 0;
};

// The commands whose availability the command-state event reports.
inline constexpr int kCommandForward = 1;
inline constexpr int kCommandBack = 2;

struct PrintOptions {
  std::string header;
  std::string footer;
};

// Handlers the view calls, always from the event loop. A hook without a
// handler answers kFalse: the engine goes on as usual.
struct WebViewEvents {
  // kOk: no menu is shown.
  std::function<HResult(const ContextMenuRequest&)> onContextMenu;
  // kOk: the key is swallowed, the page never sees it.
  std::function<HResult(const KeyMessage&)> onKey;
  std::function<void(int command, bool enable)> onCommandStateChange;
  std::function<void(const platform::system::WideString& url)> onDocumentComplete;
};

// The page area. Loads finish later, from the event loop; the events of a
// load are never raised from inside the call that started it.
class WebView {
 public:
  virtual ~WebView() = default;

  virtual HResult Navigate(const platform::system::WideString& url) = 0;
  // 8-bit text is UTF-8 on every system, whatever the system's code page:
  // the reader passes its folder-mode paths so.
  virtual HResult Navigate(const platform::system::AnsiString& url) = 0;
  // kFail when there is no step to take.
  virtual HResult GoBack() = 0;
  virtual HResult GoForward() = 0;
  virtual HResult Refresh() = 0;
  virtual HResult Stop() = 0;
  virtual bool Busy() const = 0;
  // http pages are reported in http form, whatever the engine loaded them as.
  virtual platform::system::WideString LocationURL() const = 0;
  // Puts the engine in the connected state; nothing for an engine that has
  // no offline mode.
  virtual void GoOnline() {}

  // Gives the loaded document the keyboard focus; nothing without one.
  virtual void FocusDocument() = 0;
  // Opens the find dialog over the current page.
  virtual void ShowFind() = 0;
  // The same, the dialog starting with the text to find when it is not
  // empty.
  virtual void ShowFind(const std::string& /*initialText*/) { ShowFind(); }
  // Prints the current page on the default printer without asking.
  virtual void Print(const PrintOptions& options) = 0;

  // Text added, after a blank, to the engine's own user-agent text.
  virtual void SetUserAgentAddition(const std::string& addition) = 0;
  // Caption of the dialogs that page scripts open; empty leaves the
  // engine's own dialogs.
  virtual void SetDialogTitle(const std::string& title) = 0;
  // file: URLs under folder (an absolute path) are found without regard to
  // letter case, for pages, their links and their resources alike, while
  // LocationURL keeps the URL as it was asked for. Empty: none; the last
  // call wins. The pages of the folder may read each other and nothing
  // outside it; kFail, with the folder's pages kept from every other local
  // file as for any local page, where the view cannot hold them inside it.
  virtual HResult SetCaseInsensitiveRoot(const std::string& folder) = 0;

  void SetEvents(WebViewEvents events) { m_events = std::move(events); }

 protected:
  HResult RaiseContextMenu(const ContextMenuRequest& request) const;
  HResult RaiseKey(const KeyMessage& key) const;
  void RaiseCommandStateChange(int command, bool enable) const;
  void RaiseDocumentComplete(const platform::system::WideString& url) const;

 private:
  WebViewEvents m_events;
};

}  // namespace platform::browser
