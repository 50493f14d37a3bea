#pragma once

#include <string>

#include "platform/system/Text.h"

// What the view process and the web extension in each web process agree on.
// Kept free of WebKit headers so both sides include the same text.
namespace platform::browser::webkit {

// The private scheme a page served by the http handler is loaded under.
inline constexpr const char* kPrivateHttpScheme = "qbhttp";

// The user message that carries the http origins the handler serves (a
// GVariant "as"); the same array is the extension's initialization data.
inline constexpr const char* kServedOriginsMessage = "quillbook-served-origins";

// "http://host[:port]" of an http URL, the host in small letters; empty
// for any other URL.
inline std::string HttpOrigin(const std::string& url) {
  using platform::system::LowerAscii;
  static const std::string kPrefix = "http://";
  if (url.size() <= kPrefix.size()) return {};
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (LowerAscii(url[i]) != kPrefix[i]) return {};
  const size_t end = url.find_first_of("/?#", kPrefix.size());
  std::string origin = kPrefix;
  for (size_t i = kPrefix.size(); i < (end == std::string::npos ? url.size() : end); ++i) origin += LowerAscii(url[i]);
  return origin.size() > kPrefix.size() ? origin : std::string();
}

}  // namespace platform::browser::webkit
