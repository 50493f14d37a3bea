#pragma once

#include <string>

namespace pack {

// The reader splits settings and page-list texts at CR LF only, so every
// LF that has no CR before it gets one. A lone CR is left as it is.
std::string ToCrLf(const std::string& text);

}  // namespace pack
