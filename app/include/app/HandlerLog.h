#pragma once

#include <string>

namespace app {

// Names a file where the reader appends one line for each page the
// handler serves: the address as asked for and the bytes of its body
// ("http://quillbook/index.htm 83"). How a run watched from outside sees
// what the browser control bound.
inline constexpr const char* kHandlerLogVariable = "QUILLBOOK_HANDLER_LOG";

// Appends the handler's served pages to file from now on (empty: no log).
// False when the file cannot be opened for appending.
bool LogServedPages(const std::string& file);

}  // namespace app
