// The reader's entry point on Windows: a GUI-subsystem program on the
// Win32 window framework, its page area the system's browser control,
// whose binds reach the book's pages through the namespace handler.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/HandlerLog.h"
#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "platform/browser/wincontrol/ControlViewFactory.h"
#include "platform/system/CommandLine.h"
#include "platform/ui/CloseSignals.h"
#include "platform/ui/win32/Win32Backend.h"

#include <windows.h>

namespace {

namespace ui = platform::ui;

class ReaderBackend : public ui::win32::Win32Backend {
 public:
  ui::TMsgResult RunMessageBox(const ui::TMessageBoxRequest& request) override {
    if (const auto answer = app::AnswerWhileClosing(request)) return *answer;
    return Win32Backend::RunMessageBox(request);
  }
};

// A program of the GUI subsystem has no console of its own; started from
// one, it writes its messages there and takes that console's Ctrl+C and
// Ctrl+Break. Started otherwise it makes none.
void UseParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes a close request on its main thread (see RunProgram):
  // the console's, and the session end's through the main window.
  ui::WatchCloseSignals(SimExe::RequestClose);
  UseParentConsole();
  if (const char* log = std::getenv(app::kHandlerLogVariable)) app::LogServedPages(log);
  app::TProgramParts parts;
  parts.makeBackend = [] { return std::make_unique<ReaderBackend>(); };
  parts.makeWebViews = [](const app::TWebViewServices& services) {
    return platform::browser::wincontrol::MakeControlViewFactory(services.backend);
  };
  return app::RunProgram(platform::system::ProgramArguments(argc, argv), parts);
}
