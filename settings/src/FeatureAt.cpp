/*
 * Checks the position before shifting it to an index from 0, so position 1 reads feature[0].
 */
#include "settings/FeatureAt.h"

#include <cstddef>

namespace settings {

std::optional<char> FeatureAt(std::string_view feature, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > feature.size()) return std::nullopt;
  return feature[static_cast<std::size_t>(position) - 1];
}

}  // namespace settings
