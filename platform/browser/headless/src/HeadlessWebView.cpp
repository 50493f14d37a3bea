/*
 * Simulates page loading without drawing anything. Navigation calls choose a URL and a history
 * position and pass them to Start, which marks the view busy and posts a task. That task runs
 * Finish, which fetches the document, commits the history move and then raises the events.
 * History, location and document change in that task, so a load dropped beforehand leaves them as
 * they were. A shared generation number decides which posted load still counts.
 */
#include "platform/browser/headless/HeadlessWebView.h"

#include "platform/browser/BrowserUrl.h"
#include "platform/browser/CaseInsensitivePath.h"
#include "platform/system/Exception.h"
#include "platform/system/FileBytes.h"

namespace platform::browser::headless {

HeadlessWebView::HeadlessWebView(HttpRequestRouter* router, PostTask post)
    : m_router(router), m_post(std::move(post)), m_alive(std::make_shared<HeadlessWebView*>(this)) {
  // A new view can go neither way; the first report says so.
  std::weak_ptr<HeadlessWebView*> alive = m_alive;
  // Posted, so handlers given through SetEvents after construction can still receive it.
  // ReportCommandState would stay silent here, since its remembered values start as false too.
  m_post([alive] {
    auto self = alive.lock();
    if (!self) return;
    (*self)->RaiseCommandStateChange(kCommandForward, false);
    (*self)->RaiseCommandStateChange(kCommandBack, false);
  });
}

HeadlessWebView::~HeadlessWebView() = default;

HResult HeadlessWebView::Navigate(const platform::system::WideString& url) {
  return Navigate(Utf16ToUtf8(url));
}

HResult HeadlessWebView::Navigate(const platform::system::AnsiString& url) {
  // Rejected before Start, so a load already pending goes on. The wide overload ends up here as
  // well.
  if (url.empty()) return kInvalidArg;
  return Start({UrlFromText(url), -1});
}

HResult HeadlessWebView::GoBack() {
  // m_index moves in Finish, not here: two calls at index 2 before the loop runs both ask for
  // entry 1, and the view ends there.
  if (m_index <= 0) return kFail;
  return Start({m_history[m_index - 1], m_index - 1});
}

HResult HeadlessWebView::GoForward() {
  if (m_index < 0 || m_index + 1 >= static_cast<long>(m_history.size())) return kFail;
  return Start({m_history[m_index + 1], m_index + 1});
}

HResult HeadlessWebView::Refresh() {
  // With no history there is nothing to reload, which counts as success and posts no task.
  if (m_index < 0) return kOk;
  return Start({m_history[m_index], m_index});
}

HResult HeadlessWebView::Stop() {
  // The pending task now finds a newer generation and returns, so the old document stays and no
  // completion event comes.
  ++m_generation;
  m_busy = false;
  return kOk;
}

bool HeadlessWebView::Busy() const { return m_busy; }

platform::system::WideString HeadlessWebView::LocationURL() const { return Utf8ToUtf16(m_location); }

void HeadlessWebView::FocusDocument() {
  if (m_source != DocumentSource::None) m_focused = true;
}

void HeadlessWebView::ShowFind() { ++m_findShown; }

void HeadlessWebView::Print(const PrintOptions& options) { m_printJobs.push_back(options); }

void HeadlessWebView::SetUserAgentAddition(const std::string& addition) { m_userAgentAddition = addition; }

void HeadlessWebView::SetDialogTitle(const std::string& title) { m_dialogTitle = title; }

HResult HeadlessWebView::SetCaseInsensitiveRoot(const std::string& folder) {
  // A new tree starts with no folder tables, so names are read from disk again even when the
  // folder is the same.
  m_caseInsensitive = CaseInsensitiveTree(folder);
  return kOk;
}

std::string HeadlessWebView::UserAgent() const {
  std::string agent = "QuillbookHeadless";
  if (!m_userAgentAddition.empty()) agent += " " + m_userAgentAddition;
  return agent;
}

HResult HeadlessWebView::ContextMenu(const ContextMenuRequest& request) { return RaiseContextMenu(request); }

HResult HeadlessWebView::PressKey(const KeyMessage& key) { return RaiseKey(key); }

HResult HeadlessWebView::Start(Load load) {
  const unsigned long generation = ++m_generation;
  m_busy = true;
  std::weak_ptr<HeadlessWebView*> alive = m_alive;
  m_post([alive, generation, load] {
    auto self = alive.lock();
    // With two quick navigations, generations 1 and 2, the first task sees 2 and returns; only the
    // second load finishes.
    if (!self || (*self)->m_generation != generation) return;
    (*self)->Finish(load);
  });
  return kOk;
}

void HeadlessWebView::Finish(const Load& load) {
  Fetch(load.url);
  if (load.historyIndex >= 0) {
    m_index = load.historyIndex;
  } else {
    // A new page drops the entries ahead of the current one: with three entries and m_index 0, the
    // list shrinks to one, grows to two and m_index becomes 1. On the first load m_index is -1, so
    // the resize gives an empty list.
    m_history.resize(static_cast<size_t>(m_index + 1));
    m_history.push_back(load.url);
    m_index = static_cast<long>(m_history.size()) - 1;
  }
  m_location = load.url;
  m_focused = false;
  // Cleared before the events, so a handler sees an idle view and a load it starts keeps its own
  // busy mark.
  m_busy = false;
  ReportCommandState();
  RaiseDocumentComplete(Utf8ToUtf16(m_location));
  if (m_onLoaded) m_onLoaded(*this);
}

void HeadlessWebView::Fetch(const std::string& url) {
  m_body.clear();
  m_contentType.clear();
  m_file.clear();
  // The colon must follow the scheme directly, so an https URL does not match and falls through to
  // the file path test below.
  if (HasScheme(url, "http")) {
    RoutedResponse response;
    // The handler sees the URL as the web view's proxy hands it over: no
    // fragment, characters beyond ASCII as written.
    if (m_router) response = m_router->Route(DecodeNonAsciiEscapes(url.substr(0, url.find('#'))));
    // Failure is tested first because a failed response is also marked served; the body stays
    // empty. Without a router the default response is unserved and ends as Network.
    if (response.served && response.failed) {
      m_source = DocumentSource::Failed;
    } else if (response.served) {
      m_body = std::move(response.body);
      m_contentType = std::move(response.contentType);
      m_source = DocumentSource::Handler;
    } else {
      m_source = DocumentSource::Network;
    }
    return;
  }
  std::string path = FilePathFromUrl(url);
  if (path.empty()) {
    m_source = DocumentSource::Network;
    return;
  }
  // Paths outside the root skip the look-up and are opened as written.
  if (!m_caseInsensitive.Root().empty() && IsUnderRoot(m_caseInsensitive.Root(), path)) {
    auto found = m_caseInsensitive.Resolve(path);
    if (!found) {
      m_source = DocumentSource::Missing;
      return;
    }
    path = std::move(*found);
  }
  // Through the system layer, so that a name beyond ASCII means the same
  // file on every system.
  try {
    m_body = platform::system::LoadBytesFromFile(path);
    // Set after the read, so a read that throws leaves both body and file name empty.
    m_file = path;
    m_source = DocumentSource::File;
  } catch (const platform::system::Exception&) {
    m_source = DocumentSource::Missing;
  }
}

void HeadlessWebView::ReportCommandState() {
  const bool canGoBack = m_index > 0;
  const bool canGoForward = m_index + 1 < static_cast<long>(m_history.size());
  // Only changes are raised: going back from the second of two entries reports forward as enabled,
  // then back as disabled.
  if (canGoForward != m_canGoForward) {
    m_canGoForward = canGoForward;
    RaiseCommandStateChange(kCommandForward, canGoForward);
  }
  if (canGoBack != m_canGoBack) {
    m_canGoBack = canGoBack;
    RaiseCommandStateChange(kCommandBack, canGoBack);
  }
}

}  // namespace platform::browser::headless
