#pragma once

#include "pack/ImportedBook.h"

namespace pack {

// The reader's all-pages search reads only .HTM, .HTML and .TXT entries, so
// every XHTML page (.xhtml, .xht, any letter case) gets the name with .htm
// in place of its extension (or .htm added, when that name is taken) and is
// written out as HTML. Every reference to a renamed page in the pages and
// the style sheets, and the page list, is rewritten to the new name; the
// rest of each reference ("?query", "#anchor") stays. Raises PackError when
// no free name is left.
void StoreXhtmlPagesAsHtml(ImportedBook& book);

}  // namespace pack
