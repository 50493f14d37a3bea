// The reader's entry point: the real window system and the WebKit web view.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "platform/browser/webkit/WebKitViewFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/gtk/GtkBackend.h"

namespace {

namespace ui = platform::ui;

void RequestClose(int) { SimExe::RequestClose(); }

// A termination signal at any moment asks the program to close; the
// program takes the request on its main thread (see RunProgram). Installed
// before anything else, so that no moment of the start-up is left to the
// signal's default, which would end the process without its clean-up.
void WatchForCloseSignals() {
  struct sigaction action {};
  action.sa_handler = RequestClose;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Nobody is there to answer a box once a close has been requested from
// outside: no new box is shown, and the cautious answer is taken.
class ReaderBackend : public ui::gtk::GtkBackend {
 public:
  ui::TMsgResult RunMessageBox(const ui::TMessageBoxRequest& request) override {
    if (SimExe::CloseRequested()) return request.Buttons == ui::TMsgButtons::YesNo ? ui::TMsgResult::No
                                                                                    : ui::TMsgResult::Ok;
    return GtkBackend::RunMessageBox(request);
  }
};

}  // namespace

int main(int argc, char** argv) {
  WatchForCloseSignals();
  app::TProgramParts parts;
  parts.makeBackend = [] { return std::make_unique<ReaderBackend>(); };
  parts.makeWebViews = [](platform::browser::HttpRequestRouter& router) {
    return platform::browser::webkit::MakeWebKitViewFactory(router);
  };
  return app::RunProgram(std::vector<std::string>(argv + 1, argv + argc), parts);
}
