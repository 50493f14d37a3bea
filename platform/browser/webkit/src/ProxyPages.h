#pragma once

#include <string>

namespace platform::browser::webkit {

// The small page the page proxy answers with when it answers for itself
// (a refusal, a failure): the engine shows `text` as its title and body.
inline std::string StatusPage(const std::string& text) {
  return "<html><head><title>" + text + "</title></head><body><p>" + text + "</p></body></html>";
}

}  // namespace platform::browser::webkit
