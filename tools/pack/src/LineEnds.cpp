/*
 * Puts a carriage return before each line feed that lacks one, so text already converted stays
 * unchanged.
 */
#include "pack/LineEnds.h"

namespace pack {

std::string ToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace pack
