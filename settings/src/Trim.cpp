/*
 * Moves two bounds inwards past the blanks; the result views the caller's characters and must not
 * outlive them.
 */
#include "settings/Trim.h"

namespace settings {

std::string_view Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace settings
