#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/CaseInsensitivePath.h"
#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebView.h"

namespace platform::ui {
class TWinControl;
}

namespace platform::browser::headless {

// Where the shown document came from.
enum class DocumentSource {
  None,     // nothing loaded yet
  Handler,  // served by the namespace handler for http
  Failed,   // taken by the handler, which failed: empty
  File,     // read from the file system
  Network,  // left to the network, which this browser does not have: empty
  Missing,  // a file that could not be read: empty
};

// A browser for tests that renders nothing. It loads http URLs through the
// router, file: URLs and bare paths from the file system, keeps a history,
// and raises its events from tasks it posts to the event loop, so a caller
// never sees an event from inside the call that caused it.
class HeadlessWebView : public WebView {
 public:
  // Hands a task to the event loop; it runs after the current handler returns.
  using PostTask = std::function<void(std::function<void()>)>;

  // The router may be null: then every http URL is declined.
  HeadlessWebView(HttpRequestRouter* router, PostTask post);
  ~HeadlessWebView() override;
  HeadlessWebView(const HeadlessWebView&) = delete;
  HeadlessWebView& operator=(const HeadlessWebView&) = delete;

  HResult Navigate(const platform::system::WideString& url) override;
  HResult Navigate(const platform::system::AnsiString& url) override;
  HResult GoBack() override;
  HResult GoForward() override;
  HResult Refresh() override;
  HResult Stop() override;
  bool Busy() const override;
  platform::system::WideString LocationURL() const override;
  void FocusDocument() override;
  void ShowFind() override;
  void Print(const PrintOptions& options) override;
  void SetUserAgentAddition(const std::string& addition) override;
  void SetDialogTitle(const std::string& title) override;
  HResult SetCaseInsensitiveRoot(const std::string& folder) override;

  // What a test can see in place of pixels.
  const std::string& DocumentBody() const { return m_body; }
  const std::string& DocumentContentType() const { return m_contentType; }
  DocumentSource Source() const { return m_source; }
  std::size_t HistoryLength() const { return m_history.size(); }
  bool DocumentFocused() const { return m_focused; }
  int FindDialogsShown() const { return m_findShown; }
  const std::vector<PrintOptions>& PrintJobs() const { return m_printJobs; }
  // The file the shown document was read from; empty when not from a file.
  const std::string& DocumentFile() const { return m_file; }
  // The engine's text "QuillbookHeadless" with the addition appended.
  std::string UserAgent() const;
  const std::string& DialogTitle() const { return m_dialogTitle; }

  // The control whose client area the view fills (null: none). Having no
  // pixels, the view's place and visibility are its host's.
  platform::ui::TWinControl* Host() const { return m_host; }
  void SetHost(platform::ui::TWinControl* host) { m_host = host; }

  // Called after every load has finished and its events have been raised,
  // with the view showing the new document.
  void SetOnLoaded(std::function<void(const HeadlessWebView&)> onLoaded) { m_onLoaded = std::move(onLoaded); }

  // The user right-clicks the page or presses a key: answers what the hook
  // decided (kOk: no menu, or the key swallowed).
  HResult ContextMenu(const ContextMenuRequest& request);
  HResult PressKey(const KeyMessage& key);

 private:
  struct Load {
    std::string url;
    // Index the history moves to, or -1 to add a new entry after the current one.
    long historyIndex = -1;
  };

  HResult Start(Load load);
  void Finish(const Load& load);
  void Fetch(const std::string& url);
  void ReportCommandState();

  HttpRequestRouter* m_router;
  PostTask m_post;
  platform::ui::TWinControl* m_host = nullptr;
  // Tasks hold this weakly, so a view destroyed before its loop runs them is safe.
  std::shared_ptr<HeadlessWebView*> m_alive;
  // Bumped by every load and by Stop; a task of an older load does nothing.
  unsigned long m_generation = 0;
  bool m_busy = false;
  std::vector<std::string> m_history;
  long m_index = -1;
  bool m_canGoBack = false;
  bool m_canGoForward = false;
  std::string m_location;
  std::string m_body;
  std::string m_contentType;
  std::string m_file;
  CaseInsensitiveTree m_caseInsensitive;
  DocumentSource m_source = DocumentSource::None;
  bool m_focused = false;
  int m_findShown = 0;
  std::vector<PrintOptions> m_printJobs;
  std::string m_userAgentAddition;
  std::string m_dialogTitle;
  std::function<void(const HeadlessWebView&)> m_onLoaded;
};

}  // namespace platform::browser::headless
