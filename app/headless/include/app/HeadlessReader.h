#pragma once

#include <functional>
#include <string>

#include "app/Program.h"
#include "platform/browser/headless/HeadlessWebView.h"
#include "platform/ui/headless/HeadlessBackend.h"

// The reader program on the headless back ends: no window is drawn and no
// page is rendered, but the whole start-up runs for real (its own file,
// the entries, the settings, the namespace, the first page through the
// handler) and so does the end. It is the Windows reader until the window
// framework and the browser control of Windows exist, and the same program
// on Linux, so that one process test serves both systems.
namespace app {

// The environment variable that asks the headless reader for a report of
// its first page: its value names the file the report is written to, after
// which the program closes the way a close request from outside closes it.
// The test of the built book reads the report; the reader writes nothing
// of the kind without it.
inline constexpr const char* kFirstPageReportVariable = "QUILLBOOK_FIRST_PAGE_REPORT";

// The report: "title: ", "location: " and "source: " lines (the
// application title, the document's address, where its bytes came from:
// handler, file, failed, network, missing), a blank line, then the
// document's bytes as the browser got them.
std::string FirstPageReportText(const std::string& title, const platform::browser::headless::HeadlessWebView& view);

// The window framework with no display for a running program: its clock
// keeps pace with the wall clock (the loop sleeps until the next timer),
// and a message box, which nobody can see, is written to the standard
// error stream and takes its default answer, or the cautious one once a
// close has been requested.
class HeadlessReaderBackend : public platform::ui::headless::HeadlessBackend {
 public:
  HeadlessReaderBackend();
  platform::ui::TMsgResult RunMessageBox(const platform::ui::TMessageBoxRequest& request) override;
};

// The parts of the headless reader: its back end, its browser, and the
// report of the first page when reportFile is not empty.
TProgramParts HeadlessReaderParts(const std::string& reportFile);

}  // namespace app
