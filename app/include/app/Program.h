#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/StartupGuards.h"
#include "platform/browser/RequestRouter.h"
#include "platform/browser/WebViewFactory.h"
#include "platform/ui/Backend.h"
#include "platform/ui/MessageBox.h"

namespace app {

// What a web view back end is given to make the reader's views: each back
// end takes what it needs of it.
struct TWebViewServices {
  // http requests go through it, which offers them to the handler
  // registered in this process.
  platform::browser::HttpRequestRouter& router;
  // The window framework the host controls live in; a back end that puts
  // a window of its own in a host reaches the host's through it.
  platform::ui::Backend& backend;
};

// What main chooses for a run: the window system and the web view. Tests
// choose the headless pair and name the book to read.
struct TProgramParts {
  // Made at the start of module initialisation, before the application object.
  std::function<std::unique_ptr<platform::ui::Backend>()> makeBackend;
  // Makes the web views of the reader window's browser control, once the
  // application object exists.
  std::function<platform::browser::WebViewFactory(const TWebViewServices& services)> makeWebViews;
  // Set up once the application object exists (a back end's peer for the
  // browser control, for one).
  std::function<void(platform::ui::Backend&)> prepareBackend;
  // Empty: the running program's own file. Otherwise the book file to read
  // in its place.
  std::string programFile;
  // Called once the start-up guards have let the program go on, before the
  // book is read: the browser's engine may start its processes meanwhile.
  std::function<void()> startBrowserEngine;
  // Called once the windows exist, right before the window loop.
  std::function<void()> beforeLoop;
  // Given the start-up guards' services before they run; tests record what
  // the guards would start instead of starting it.
  std::function<void(SimExe::TStartupHooks&)> adjustStartupGuards;
};

// Nobody is there to answer a box once a close has been requested from
// outside: the back end shows none and takes the cautious answer given
// here (No for a question, OK otherwise). Nothing while no close is asked.
std::optional<platform::ui::TMsgResult> AnswerWhileClosing(const platform::ui::TMessageBoxRequest& request);

// The whole program: module initialisation, the program body and the end.
// arguments: the command line after the program name. Answers the exit
// code: 0 after a normal end, 1 after an error that nothing caught, which
// the last-resort box has shown.
int RunProgram(const std::vector<std::string>& arguments, const TProgramParts& parts);

}  // namespace app
