/*
 * Hands a view's events to the handlers stored by SetEvents.
 */
#include "platform/browser/WebView.h"

namespace platform::browser {

// The handler is tested first because calling an empty std::function throws; the other three
// methods do the same for their own handlers.
HResult WebView::RaiseContextMenu(const ContextMenuRequest& request) const {
  return m_events.onContextMenu ? m_events.onContextMenu(request) : kFalse;
}

HResult WebView::RaiseKey(const KeyMessage& key) const {
  return m_events.onKey ? m_events.onKey(key) : kFalse;
}

void WebView::RaiseCommandStateChange(int command, bool enable) const {
  if (m_events.onCommandStateChange) m_events.onCommandStateChange(command, enable);
}

void WebView::RaiseDocumentComplete(const platform::system::WideString& url) const {
  if (m_events.onDocumentComplete) m_events.onDocumentComplete(url);
}

}  // namespace platform::browser
