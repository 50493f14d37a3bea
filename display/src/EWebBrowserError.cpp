/*
 * Turns a browser result code into an exception that carries both a readable text and the code
 * itself.
 */
#include "display/EWebBrowserError.h"

#include <cstdint>
#include <cstdio>

namespace display {

EWebBrowserError::EWebBrowserError(platform::browser::HResult code) : Exception(MessageFor(code)), m_code(code) {}

std::string EWebBrowserError::MessageFor(platform::browser::HResult code) {
  switch (code) {
    case platform::browser::kFail:
      return "Unspecified error";
    case platform::browser::kInvalidArg:
      return "The parameter is incorrect";
    default: {
      char text[40];
      // Padded to eight digits: code 1 gives "Browser error 00000001".
      std::snprintf(text, sizeof text, "Browser error %08X", static_cast<std::uint32_t>(code));
      return text;
    }
  }
}

}  // namespace display
