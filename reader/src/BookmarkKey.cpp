/*
 * Joins title and number with nothing between them, so "A\B" and "7" give "A/B7".
 */
#include "reader/BookmarkKey.h"

#include <algorithm>

namespace Unit1 {

std::string BookmarkKeyName(const std::string& title, const std::string& number) {
  std::string name = title + number;
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

}  // namespace Unit1
