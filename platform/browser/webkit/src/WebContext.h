#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "GObjectRef.h"

namespace platform::browser::webkit {

// The web context every view of the process shares: ephemeral (nothing of
// a session is kept, so one book's pages are never shown for another's, all
// being the origin http://quillbook), http sent to the page proxy, https
// and everything else direct, and our web extension in every web process.
WebKitWebContext* SharedWebContext();

// The engine starts a view's web process at its first load, and the start
// costs several times what a page does. A blank page in a hidden view starts
// one now, for the next view made to share (see TakeProcessStarter); nothing
// happens while one waits already.
void StartWebProcess();
// The hidden view holding a process started for the next view, or a new one
// whose process starts now when none waits. The view made related to it
// shares its process, with nothing in its own history; it is dropped once
// the view has a page of its own.
GObjectRef<WebKitWebView> TakeProcessStarter();

// True when the web processes run the extension that keeps a book
// folder's pages inside it: it was written out with the shared context and
// a web process has said that it runs. The first call waits for that, for
// a while, handling the events of the main loop meanwhile.
bool LocalFileBarrierReady();

// The folders whose names the views find without regard to case, as the
// web processes know them. A view adds its folder and removes it when it
// goes; a folder of two views stays until both have gone.
void AddCaseInsensitiveRoot(const std::string& root);
void RemoveCaseInsensitiveRoot(const std::string& root);

}  // namespace platform::browser::webkit
