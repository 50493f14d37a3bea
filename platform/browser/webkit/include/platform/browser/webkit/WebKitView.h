#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebView.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::browser::webkit {

// The page area on WebKitGTK. Pages live at their real http addresses: the
// engine sends every http request through the process's page proxy, which
// offers it to the router of the newest view on the window's thread; a
// served request is answered from there, a declined one goes on to the
// network. So frames, fragments, fetch, media and location behave as for
// any web site. The view answers the proxy's challenge with this run's
// credentials, and nobody else's.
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
  // Pages under the root stay file: pages: a page or frame named in another
  // case than on disk gets a link of the written name beside the file, and
  // the web extension moves the requests of their resources to the name on
  // disk. Pages under the root may read each other and nothing outside it.
  HResult SetCaseInsensitiveRoot(const std::string& folder) override;

  // Sends print jobs to this printer and output URI instead of the default
  // printer (for a file printer, "file:///path/out.pdf").
  void SetPrintTarget(const std::string& printerName, const std::string& outputUri);
  // Matches the find dialog's last search reported; empty before any.
  std::optional<unsigned> LastFindMatchCount() const;
  // The engine's user-agent text as it is now.
  std::string UserAgent() const;
  // The loopback port the views' page proxy listens on.
  static int PageProxyPort();
  // The last answer of the page handler the proxy wrote out whole: the
  // seconds from the request's arrival to its last byte handed to the
  // engine, and its size. For benchmarks.
  static double LastServedSeconds(std::size_t* bytes = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::browser::webkit
