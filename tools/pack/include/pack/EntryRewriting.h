#pragma once

#include <optional>
#include <string>

#include "pack/ImportCss.h"

namespace pack {

// An HTML page's or a style sheet's content (by the name's extension) with
// its references passed through rewrite; nothing when none changed or the
// entry is of another kind. A build without the HTML parser leaves pages
// as they are.
std::optional<std::string> RewriteEntryReferences(const std::string& name, const std::string& content,
                                                  const ReferenceRewriter& rewrite);

}  // namespace pack
