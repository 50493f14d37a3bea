#include "app/HeadlessReader.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "archive/CloseRequest.h"
#include "platform/browser/headless/HeadlessViewFactory.h"
#include "platform/system/CodePage.h"
#include "platform/system/FileBytes.h"
#include "platform/ui/Application.h"

namespace app {
namespace {

namespace ui = platform::ui;
namespace headless = platform::browser::headless;

const char* SourceName(headless::DocumentSource source) {
  switch (source) {
    case headless::DocumentSource::None: return "none";
    case headless::DocumentSource::Handler: return "handler";
    case headless::DocumentSource::Failed: return "failed";
    case headless::DocumentSource::File: return "file";
    case headless::DocumentSource::Network: return "network";
    case headless::DocumentSource::Missing: return "missing";
  }
  return "unknown";
}

}  // namespace

std::string FirstPageReportText(const std::string& title, const headless::HeadlessWebView& view) {
  // The body goes last and unchanged, so its own line breaks cannot be confused with the three
  // header lines.
  return "title: " + title + "\nlocation: " + platform::system::WideToAnsi(view.LocationURL()) +
         "\nsource: " + SourceName(view.Source()) + "\n\n" + view.DocumentBody();
}

HeadlessReaderBackend::HeadlessReaderBackend() {
  SetIdleHandler([this] {
    // With a timer due at 1050 and the clock at 1000, this sleeps 50 ms; a timer already due is
    // not waited for.
    if (const auto due = NextTimerDue(); due && *due > Now())
      std::this_thread::sleep_for(std::chrono::milliseconds(*due - Now()));
    // The clock now moves to the timer that is due.
    return false;
  });
}

ui::TMsgResult HeadlessReaderBackend::RunMessageBox(const ui::TMessageBoxRequest& request) {
  // The base class answers first and the text is printed in either case; a requested close then
  // replaces only the answer.
  const ui::TMsgResult answer = HeadlessBackend::RunMessageBox(request);
  std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
  if (const auto closing = AnswerWhileClosing(request)) return *closing;
  return answer;
}

TProgramParts HeadlessReaderParts(const std::string& reportFile) {
  TProgramParts parts;
  parts.makeBackend = [] { return std::make_unique<HeadlessReaderBackend>(); };
  parts.makeWebViews = [reportFile](const TWebViewServices& services) {
    platform::browser::WebViewFactory factory = headless::MakeHeadlessViewFactory(&services.router);
    if (reportFile.empty()) return factory;
    return platform::browser::WebViewFactory(
        [factory = std::move(factory), reportFile](ui::TWinControl& host) -> std::unique_ptr<platform::browser::WebView> {
          auto view = factory(host);
          auto written = std::make_shared<bool>(false);
          static_cast<headless::HeadlessWebView&>(*view).SetOnLoaded(
              [reportFile, written](const headless::HeadlessWebView& shown) {
                if (*written) return;
                *written = true;
                platform::system::SaveBytesToFile(reportFile, FirstPageReportText(ui::Application().Title(), shown));
                SimExe::RequestClose();
              });
          return view;
        });
  };
  return parts;
}

}  // namespace app
