// For a build without libxml2 (the Windows build: Debian has no mingw build
// of it), which reads no HTML page: the checks leave the links of pages out
// and say so.
#include "pack/PackError.h"
#include "pack/PageReferences.h"

namespace pack {

bool HtmlParserAvailable() { return false; }

void PrepareHtmlParser() {}

std::vector<std::string> HtmlReferences(std::string_view) {
  throw PackError("reading HTML pages is not available in this build");
}

std::string HtmlTitle(std::string_view) {
  throw PackError("reading HTML pages is not available in this build");
}

}  // namespace pack
