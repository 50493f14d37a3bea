#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace platform::browser::webkit {

// The web context every view of the process shares: ephemeral (nothing of
// a session is kept, so one book's pages are never shown for another's, all
// being the origin http://quillbook), http sent to the page proxy, https
// and everything else direct, and our web extension in every web process.
WebKitWebContext* SharedWebContext();

// The folders whose names the views find without regard to case, as the
// web processes know them. A view adds its folder and removes it when it
// goes; a folder of two views stays until both have gone.
void AddCaseInsensitiveRoot(const std::string& root);
void RemoveCaseInsensitiveRoot(const std::string& root);

}  // namespace platform::browser::webkit
