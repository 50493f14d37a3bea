#pragma once

#include <string>
#include <string_view>

namespace platform::urlmon {

// The content type of a body, sniffed from its first bytes and the
// extension of name (a file name, path or URL): a picture's signature wins
// over the name; then a known extension; then the text itself (HTML, SVG);
// then "text/plain" for text and "application/octet-stream" for anything else.
std::string SniffContentType(std::string_view bytes, std::string_view name);

}  // namespace platform::urlmon
