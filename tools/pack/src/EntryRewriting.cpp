/*
 * Rewrites the references inside one book entry according to its kind, HTML page or style sheet,
 * and answers nothing for other kinds or for an unchanged sheet.
 */
#include "pack/EntryRewriting.h"

#include "pack/ImportMarkup.h"
#include "pack/PageReferences.h"

namespace pack {

std::optional<std::string> RewriteEntryReferences(const std::string& name, const std::string& content,
                                                  const ReferenceRewriter& rewrite) {
  if (IsHtmlName(name)) return RewriteHtmlPage(content, rewrite);
  if (IsStyleSheetName(name)) {
    std::string sheet = RewriteCssReferences(content, rewrite);
    if (sheet != content) return sheet;
  }
  return std::nullopt;
}

}  // namespace pack
