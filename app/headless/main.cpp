// The reader's entry point on the headless back ends (see HeadlessReader.h).
#include <cstdlib>

#include "app/HeadlessReader.h"
#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "platform/ui/CloseSignals.h"
#include "platform/system/CommandLine.h"

int main(int argc, char** argv) {
  platform::ui::WatchCloseSignals(SimExe::RequestClose);
  const char* report = std::getenv(app::kFirstPageReportVariable);
  return app::RunProgram(platform::system::ProgramArguments(argc, argv), app::HeadlessReaderParts(report ? report : ""));
}
