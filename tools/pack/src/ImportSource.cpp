/*
 * Decides whether the build source is a single book file and, if so, which importer reads it. The
 * choice rests on the file's first bytes and not on its extension, so a misnamed book is still
 * recognised.
 */
#include "pack/ImportSource.h"

#include <filesystem>
#include <fstream>

#include "ImportBooks.h"
#include "pack/PackError.h"
#include "platform/system/Paths.h"

namespace pack {

namespace {

namespace fs = std::filesystem;

std::string FirstBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[8] = {};
  in.read(bytes, sizeof bytes);
  // gcount cuts the result to what was read, so a short file gives fewer bytes and one that cannot
  // be opened gives an empty string, which matches neither format.
  return std::string(bytes, static_cast<std::size_t>(in.gcount()));
}

// Whether the bytes begin like a zip file, as every EPUB does.
bool LooksLikeEpub(const std::string& firstBytes) { return firstBytes.rfind("PK\x03\x04", 0) == 0; }

// Whether the bytes begin like a compiled HTML help file ("ITSF").
bool LooksLikeChm(const std::string& firstBytes) { return firstBytes.rfind("ITSF", 0) == 0; }

}  // namespace

std::optional<std::vector<ImportedEntry>> ImportEntries(const BuildOptions& options,
                                                        const std::function<void(const std::string&)>& warn) {
  const std::string& source = options.sourceDir;
  const fs::path path = platform::system::PathFromUtf8(source);
  std::error_code error;
  // No value tells the caller that the source is not a regular file, such as a folder of pages.
  // With the error_code overload, a path that does not exist also ends here instead of throwing.
  if (!fs::is_regular_file(path, error)) return std::nullopt;

  const std::string head = FirstBytes(path);
  if (LooksLikeEpub(head)) return ImportedEntries(ImportKind::Epub, options, warn);
  if (LooksLikeChm(head)) return ImportedEntries(ImportKind::Chm, options, warn);
  throw PackError(source + " is neither a folder of pages nor an EPUB or compiled HTML help (CHM) file");
}

}  // namespace pack
