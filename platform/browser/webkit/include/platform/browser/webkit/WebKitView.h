#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebView.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::browser::webkit {

// The page area on WebKitGTK. Every http request is first offered to the
// router: a served page is loaded under a private scheme that stands for
// http, so its relative references come back to the router too; a declined
// URL goes to WebKit's own network stack. LocationURL reports http.
//
// Page resources with an absolute http URL ("http://quillbook/style.css")
// never pass the navigation policy. A web extension in each web process
// moves them to the private scheme when their origin is one the handler has
// already served a page of (the view tells the extensions each new origin).
// The limit: an origin counts only once a page of it has been served by
// navigation, and from then on the handler decides every request of it, so
// a resource of that origin the handler declines fails instead of going to
// the network.
// FIXME: the navigation policy cannot tell a frame's navigation from the
// page's, so a frame whose http document the handler serves (or a frame
// under the private scheme that it declines) is loaded as the whole page
// instead of inside its frame.
class WebKitView : public WebView {
 public:
  // The router may be null: then every http URL goes to the network.
  explicit WebKitView(HttpRequestRouter* router);
  ~WebKitView() override;
  WebKitView(const WebKitView&) = delete;
  WebKitView& operator=(const WebKitView&) = delete;

  // The view's widget, for the caller to place in its container. The view
  // keeps its own reference; the widget lives as long as this object.
  GtkWidget* Widget() const;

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
  void ShowFind(const std::string& initialText) override;
  void Print(const PrintOptions& options) override;
  void SetUserAgentAddition(const std::string& addition) override;
  void SetDialogTitle(const std::string& title) override;
  // Under the root, file: URLs are loaded under a private scheme whose
  // handler looks each name up without regard to case and sniffs its
  // content type; LocationURL reports them in file: form as asked for.
  void SetCaseInsensitiveRoot(const std::string& folder) override;

  // Sends print jobs to this printer and output URI instead of the default
  // printer (for a file printer, "file:///path/out.pdf").
  void SetPrintTarget(const std::string& printerName, const std::string& outputUri);
  // Matches the find dialog's last search reported; empty before any.
  std::optional<unsigned> LastFindMatchCount() const;
  // The engine's user-agent text as it is now.
  std::string UserAgent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::browser::webkit
