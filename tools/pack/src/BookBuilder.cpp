#include "pack/BookBuilder.h"

#include <algorithm>
#include <map>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "pack/FileIo.h"
#include "pack/ImportSource.h"
#include "pack/LineEnds.h"
#include "pack/PackError.h"
#include "pack/PictureConversion.h"
#include "pack/ReaderProgram.h"
#include "pack/SourceTree.h"

namespace pack {

namespace {

constexpr unsigned kBookMode = 0755;

struct PendingEntry {
  std::string storedName;
  // The name as the author wrote it, for messages and for the writer.
  std::string name;
  std::string content;
};

// Collects entries and refuses two that would be stored under one name.
class EntryList {
 public:
  void Add(const std::string& name, std::string content, const std::string& origin) {
    const std::string stored = archive::StoredName(name);
    const auto [at, added] = m_origins.emplace(stored, origin);
    if (!added) {
      throw PackError(at->second + " and " + origin + " would both be stored as the entry " + stored);
    }
    m_entries.push_back({stored, name, std::move(content)});
  }

  // A name goes before every longer name it begins: otherwise the shorter
  // name's end marker would first be found inside the longer one's. A plain
  // byte-wise sort of the stored names gives that order.
  std::vector<PendingEntry> Sorted() && {
    std::sort(m_entries.begin(), m_entries.end(),
              [](const PendingEntry& a, const PendingEntry& b) { return a.storedName < b.storedName; });
    return std::move(m_entries);
  }

 private:
  std::map<std::string, std::string> m_origins;
  std::vector<PendingEntry> m_entries;
};

void AddPages(EntryList& entries, const BuildOptions& options,
              const std::function<void(const std::string&)>& warn) {
  const auto skipped = [&](const std::string& name) { warn("skipping symbolic link " + name); };
  for (const SourceFile& file : CollectSourceFiles(options.sourceDir, skipped)) {
    if (SimExe::IsInternalEntryName(archive::StoredName(file.name))) {
      throw PackError(file.path + ": the extension .MOXE is kept for the reader's own entries; "
                      "give such content with the options instead");
    }
    entries.Add(file.name, ReadFileBytes(file.path), file.path);
  }
}

void AddInternalEntries(EntryList& entries, const BuildOptions& options) {
  if (options.settings) entries.Add("XSE1.MOXE", ToCrLf(ReadFileBytes(*options.settings)), "--settings");
  if (options.pageList) entries.Add("XSE2.MOXE", ToCrLf(ReadFileBytes(*options.pageList)), "--page-list");
  if (options.splash) {
    entries.Add("XSE0.MOXE", ReadPictureAsBitmap(*options.splash, PictureRole::Splash), "--splash");
  }
  if (options.splashSeconds) entries.Add("XSEI.MOXE", *options.splashSeconds, "--splash-seconds");
  if (options.logo) entries.Add("LOGO.MOXE", ReadPictureAsBitmap(*options.logo, PictureRole::Logo), "--logo");
  for (const auto& [number, path] : options.glyphs) {
    const std::string digit(1, static_cast<char>('0' + number));
    entries.Add(std::string("B").append(digit).append(".MOXE"), ReadPictureAsBitmap(path, PictureRole::Glyph),
                std::string("--glyph ").append(digit));
  }
}

}  // namespace

void BuildBook(const BuildOptions& options, const std::string& toolPath,
               const std::function<void(const std::string&)>& warn) {
  const std::string readerPath = options.reader ? *options.reader : DefaultReaderPath(toolPath);
  std::string program = ReadReaderProgram(readerPath);

  EntryList entries;
  if (std::optional<std::vector<ImportedEntry>> imported = ImportEntries(options, warn)) {
    for (ImportedEntry& entry : *imported) entries.Add(entry.name, std::move(entry.content), entry.origin);
  } else {
    AddPages(entries, options, warn);
  }
  AddInternalEntries(entries, options);

  std::string book;
  try {
    archive::ArchiveWriter writer(std::move(program));
    for (PendingEntry& entry : std::move(entries).Sorted()) writer.Add(entry.name, std::move(entry.content));
    book = writer.Finish();
  } catch (const archive::EArchiveWriteError& error) {
    throw PackError(error.what());
  }
  ReplaceFile(options.output, book, kBookMode);
}

}  // namespace pack
