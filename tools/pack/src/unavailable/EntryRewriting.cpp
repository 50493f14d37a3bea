// For a build without libxml2 (the Windows build), which cannot read HTML
// pages: their links stay as written, and the reader still finds a page by
// the name the author gave it.
#include "pack/EntryRewriting.h"

namespace pack {

std::optional<std::string> RewriteEntryReferences(const std::string&, const std::string&,
                                                  const ReferenceRewriter&) {
  return std::nullopt;
}

}  // namespace pack
