// For a build without libxml2 (the Windows build), which cannot read the
// contents files of EPUBs and help files.
#include "pack/ContentsPage.h"
#include "pack/PackError.h"

namespace pack {

std::vector<ContentsLine> ReadContentsFile(const std::string&, const std::string&, const std::string&) {
  throw PackError("reading a contents file is not available in this build");
}

std::vector<std::string> LinkedStyleSheets(const std::string&, const std::string&) { return {}; }

void AddContentsPage(ImportedBook&, bool, const std::function<void(const std::string&)>&) {}

}  // namespace pack
