// The reader's entry point on the headless back ends (see HeadlessReader.h).
#include <cstdlib>
#include <string>
#include <vector>

#include "app/HeadlessReader.h"
#include "app/Program.h"
#include "archive/CloseRequest.h"
#include "platform/ui/CloseSignals.h"

int main(int argc, char** argv) {
  platform::ui::WatchCloseSignals(SimExe::RequestClose);
  const char* report = std::getenv(app::kFirstPageReportVariable);
  return app::RunProgram(std::vector<std::string>(argv + 1, argv + argc),
                         app::HeadlessReaderParts(report ? report : ""));
}
