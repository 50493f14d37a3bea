// The reader's entry point: the real window system and the WebKit web view.
#include <memory>

#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "platform/browser/webkit/WebKitViewFactory.h"
#include "platform/ui/CloseSignals.h"
#include "platform/system/CommandLine.h"
#include "platform/ui/gtk/GtkBackend.h"

namespace {

namespace ui = platform::ui;

class ReaderBackend : public ui::gtk::GtkBackend {
 public:
  ui::TMsgResult RunMessageBox(const ui::TMessageBoxRequest& request) override {
    if (const auto answer = app::AnswerWhileClosing(request)) return *answer;
    return GtkBackend::RunMessageBox(request);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The program takes a close request on its main thread (see RunProgram).
  ui::WatchCloseSignals(SimExe::RequestClose);
  app::TProgramParts parts;
  parts.makeBackend = [] { return std::make_unique<ReaderBackend>(); };
  parts.makeWebViews = [](const app::TWebViewServices& services) {
    return platform::browser::webkit::MakeWebKitViewFactory(services.router);
  };
  parts.startBrowserEngine = [] { platform::browser::webkit::StartWebKitEngine(); };
  return app::RunProgram(platform::system::ProgramArguments(argc, argv), parts);
}
