// The reader's entry point: the real window system and the WebKit web view.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/browser/webkit/WebKitViewFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/gtk/GtkBackend.h"

namespace {

volatile std::sig_atomic_t g_closeRequested = 0;

void RequestClose(int) { g_closeRequested = 1; }

// A termination signal closes the main window the way its close box does,
// so the close and the clean-up run as usual. The handler only notes the
// signal; the loop looks for it.
void WatchForCloseSignals() {
  std::signal(SIGTERM, RequestClose);
  std::signal(SIGINT, RequestClose);
  std::signal(SIGHUP, RequestClose);
  platform::ui::Application().GetBackend().StartTimer(100, [] {
    if (!g_closeRequested) return;
    g_closeRequested = 0;
    if (platform::ui::TForm* main = platform::ui::Application().MainForm()) main->Close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  app::TProgramParts parts;
  parts.makeBackend = [] { return std::make_unique<platform::ui::gtk::GtkBackend>(); };
  parts.makeWebViews = [](platform::browser::HttpRequestRouter& router) {
    return platform::browser::webkit::MakeWebKitViewFactory(router);
  };
  parts.beforeLoop = WatchForCloseSignals;
  return app::RunProgram(std::vector<std::string>(argv + 1, argv + argc), parts);
}
