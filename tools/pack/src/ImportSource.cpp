#include "pack/ImportSource.h"

#include <filesystem>
#include <fstream>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "pack/ImportChm.h"
#include "pack/ImportEpub.h"
#include "pack/ImportRenaming.h"
#include "pack/ImportSettings.h"
#include "pack/PackError.h"

namespace pack {

namespace {

namespace fs = std::filesystem;

std::string FirstBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[8] = {};
  in.read(bytes, sizeof bytes);
  return std::string(bytes, static_cast<std::size_t>(in.gcount()));
}

}  // namespace

std::optional<std::vector<ImportedEntry>> ImportEntries(const BuildOptions& options,
                                                        const std::function<void(const std::string&)>& warn) {
  const std::string& source = options.sourceDir;
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return std::nullopt;

  const std::string head = FirstBytes(source);
  ImportedBook book;
  if (LooksLikeEpub(head)) {
    book = ReadEpub(source, warn);
  } else if (LooksLikeChm(head)) {
    book = ReadChm(source, warn);
  } else {
    throw PackError(source + " is neither a folder of pages nor an EPUB or compiled HTML help (CHM) file");
  }
  StoreXhtmlPagesAsHtml(book);

  std::vector<ImportedEntry> entries;
  for (ImportedFile& file : book.files) {
    if (SimExe::IsInternalEntryName(archive::StoredName(file.name))) {
      throw PackError(source + ": " + file.name +
                      ": the extension .MOXE is kept for the reader's own entries");
    }
    entries.push_back({file.name, std::move(file.content), source + ": " + file.name});
  }
  if (!options.settings) {
    entries.push_back({"XSE1.MOXE", ImportedSettings(book, fs::path(source).stem().string()),
                       "the settings made from " + source});
  }
  if (!options.pageList)
    entries.push_back({"XSE2.MOXE", ImportedPageList(book), "the page list made from " + source});
  return entries;
}

}  // namespace pack
