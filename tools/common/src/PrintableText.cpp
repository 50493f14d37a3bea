/*
 * Escapes control bytes as \xNN for display and recognises the two help arguments.
 */
#include "toolcommon/PrintableText.h"

#include <cstdio>

namespace toolcommon {

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes would be negative and count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

bool IsHelpArgument(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace toolcommon
