#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pack {

// Gives the new text of a reference, or nothing to keep it as it is.
using ReferenceRewriter = std::function<std::optional<std::string>(const std::string& reference)>;

// The style sheet text with the references of its url(...) values and
// @import strings passed through rewrite. Comments and other strings are
// copied untouched, and so is everything else, byte for byte.
std::string RewriteCssReferences(const std::string& css, const ReferenceRewriter& rewrite);

}  // namespace pack
