// For a build without libzip, chmlib and libxml2 (the Windows build: Debian
// has no mingw builds of them), which cannot read EPUB or compiled HTML
// help files.
#include "ImportBooks.h"

#include "pack/PackError.h"

namespace pack {

std::vector<ImportedEntry> ImportedEntries(ImportKind kind, const BuildOptions& options,
                                           const std::function<void(const std::string&)>&) {
  const std::string what =
      kind == ImportKind::Epub ? "importing an EPUB file" : "importing a compiled HTML help (CHM) file";
  throw PackError(options.sourceDir + ": " + what +
                  " is not available in this build; unpack it into a folder of pages and build from that");
}

}  // namespace pack
