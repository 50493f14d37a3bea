/*
 * Puts the reader's page area on top of a web view: requests go down to the view, and its events
 * come back through lambdas to the public On handlers. Check turns failure codes of navigation,
 * history, reload and stop into exceptions. The user-agent text and dialog title are kept here and
 * sent to the view at construction and on each change.
 */
#include "display/EmbeddedWB.h"

#include "display/EWebBrowserError.h"

namespace display {

namespace {

void Check(HResult result) {
  if (platform::browser::Failed(result)) throw EWebBrowserError(result);
}

}  // namespace

TEmbeddedWB::TEmbeddedWB(std::unique_ptr<platform::browser::WebView> view) : m_view(std::move(view)) {
  platform::browser::WebViewEvents events;
  // The handler is looked up at each event, so it may be set or replaced after construction;
  // without one, kFalse leaves the menu to the browser.
  events.onContextMenu = [this](const platform::browser::ContextMenuRequest& request) {
    if (!OnShowContextMenu) return platform::browser::kFalse;
    return OnShowContextMenu(request.menuId, TPoint{request.x, request.y}, nullptr, nullptr);
  };
  events.onKey = [this](const platform::browser::KeyMessage& key) {
    if (!OnTranslateAccelerator) return platform::browser::kFalse;
    return OnTranslateAccelerator(key, nullptr, 0);
  };
  events.onCommandStateChange = [this](int command, bool enable) {
    if (OnCommandStateChange) OnCommandStateChange(command, enable);
  };
  // The document argument is null here, so a handler can only go by the URL.
  events.onDocumentComplete = [this](const platform::system::WideString& url) {
    if (OnDocumentComplete) OnDocumentComplete(nullptr, url);
  };
  // The lambdas hold this, so they must not outlive the object; the destructor takes them out
  // again.
  m_view->SetEvents(std::move(events));
  m_view->SetUserAgentAddition(m_userAgent);
  ApplyDialogTitle();
}

TEmbeddedWB::~TEmbeddedWB() {
  // The view may still raise events while it goes; nothing of ours may be called then.
  m_view->SetEvents({});
  // Members are destroyed after this body, so m_view still exists here.
  m_view->SetUserAgentAddition("");
}

void TEmbeddedWB::Navigate(const platform::system::WideString& url) { Check(m_view->Navigate(url)); }

void TEmbeddedWB::Navigate2(const platform::system::AnsiString& url, int, int, int, int) {
  Check(m_view->Navigate(url));
}

void TEmbeddedWB::GoBack() { Check(m_view->GoBack()); }
void TEmbeddedWB::GoForward() { Check(m_view->GoForward()); }
void TEmbeddedWB::Refresh() { Check(m_view->Refresh()); }
void TEmbeddedWB::Stop() { Check(m_view->Stop()); }
bool TEmbeddedWB::Busy() const { return m_view->Busy(); }
platform::system::WideString TEmbeddedWB::LocationURL() const { return m_view->LocationURL(); }

void TEmbeddedWB::GoOnline(bool) { m_view->GoOnline(); }

void TEmbeddedWB::SetFocusToDoc() { m_view->FocusDocument(); }

bool TEmbeddedWB::SetCaseInsensitiveRoot(const std::string& folder) {
  // A failure comes back as false here, not as an exception.
  return !platform::browser::Failed(m_view->SetCaseInsensitiveRoot(folder));
}

void TEmbeddedWB::ShowFindDialog(const std::string& initialText) {
  if (initialText.empty()) {
    m_view->ShowFind();
  } else {
    m_view->ShowFind(initialText);
  }
}

void TEmbeddedWB::Print() { m_view->Print({m_printOptions.Header, m_printOptions.Footer}); }

void TEmbeddedWB::SetUserAgent(const platform::system::AnsiString& userAgent) {
  m_userAgent = userAgent;
  m_view->SetUserAgentAddition(m_userAgent);
}

void TEmbeddedWB::SetReplaceCaption(bool replace) {
  m_replaceCaption = replace;
  ApplyDialogTitle();
}

void TEmbeddedWB::SetApplicationTitle(const platform::system::AnsiString& title) {
  m_applicationTitle = title;
  ApplyDialogTitle();
}

// Flag and title may be set in either order: title "X" with the flag off sends "", and switching
// the flag on later sends "X".
void TEmbeddedWB::ApplyDialogTitle() { m_view->SetDialogTitle(m_replaceCaption ? m_applicationTitle : ""); }

}  // namespace display
