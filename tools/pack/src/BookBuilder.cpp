#include "pack/BookBuilder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "pack/FileIo.h"
#include "pack/ImportSource.h"
#include "pack/LineEnds.h"
#include "pack/NameEscaping.h"
#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "pack/PictureConversion.h"
#include "pack/ReaderProgram.h"
#include "pack/SourceTree.h"
#include "platform/system/Paths.h"

namespace pack {

namespace {

namespace fs = std::filesystem;
using platform::system::PathFromUtf8;

// A book is started as a program.
constexpr bool kBookIsProgram = true;

// An entry to be written: its content is either read from a file when the
// writer gets to it, or held already (the reader's own entries).
struct PlannedEntry {
  std::string storedName;
  // The name as the author wrote it, for messages and for the writer.
  std::string name;
  std::uint64_t size = 0;
  std::string path;
  std::optional<std::string> content;
  // Applied to the file's bytes when they are read: references to pages
  // stored under escaped names are rewritten.
  std::function<std::string(std::string)> transform;
  // Keeps the folder that path lies in while the entry is planned.
  std::shared_ptr<const void> folder;
};

// Collects entries and refuses two that would be stored under one name.
class EntryList {
 public:
  void Add(const std::string& name, std::string content, const std::string& origin) {
    PlannedEntry entry = Planned(name, origin);
    entry.size = content.size();
    entry.content = std::move(content);
    m_entries.push_back(std::move(entry));
  }

  void AddFile(const std::string& name, const std::string& path, std::uint64_t size,
               std::function<std::string(std::string)> transform = {}, const std::string& origin = "",
               std::shared_ptr<const void> folder = nullptr) {
    PlannedEntry entry = Planned(name, origin.empty() ? path : origin);
    entry.folder = std::move(folder);
    entry.size = size;
    entry.path = path;
    entry.transform = std::move(transform);
    m_entries.push_back(std::move(entry));
  }

  // A name goes before every longer name it begins: otherwise the shorter
  // name's end marker would first be found inside the longer one's. A plain
  // byte-wise sort of the stored names gives that order.
  std::vector<PlannedEntry> Sorted() && {
    std::sort(m_entries.begin(), m_entries.end(),
              [](const PlannedEntry& a, const PlannedEntry& b) { return a.storedName < b.storedName; });
    return std::move(m_entries);
  }

 private:
  PlannedEntry Planned(const std::string& name, const std::string& origin) {
    const std::string stored = archive::StoredName(name);
    const auto [at, added] = m_origins.emplace(stored, origin);
    if (!added) {
      throw PackError(at->second + " and " + origin + " would both be stored as the entry " + stored);
    }
    PlannedEntry entry;
    entry.storedName = stored;
    entry.name = name;
    return entry;
  }

  std::map<std::string, std::string> m_origins;
  std::vector<PlannedEntry> m_entries;
};

fs::path Canonical(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(PathFromUtf8(path), error), error);
  return error ? PathFromUtf8(path).lexically_normal() : canonical;
}

// The output book and the temporary files a build of it makes are never
// pages of the book, wherever the output lies.
class OutputFilter {
 public:
  explicit OutputFilter(const std::string& output)
      : m_book(Canonical(output)) {
    // In the system's own form of names, so that no name needs converting.
    fs::path prefix(".");
    prefix += m_book.filename().native();
    prefix += ".tmp-";
    m_tempPrefix = prefix.native();
  }

  bool IsOutput(const std::string& path) const {
    const fs::path file = Canonical(path);
    // The same file may be spelt otherwise: in another letter case where
    // names ignore it (Windows), or through a hard link.
    std::error_code error;
    if (file == m_book || fs::equivalent(file, m_book, error)) return true;
    return file.parent_path() == m_book.parent_path() && file.filename().native().rfind(m_tempPrefix, 0) == 0;
  }

 private:
  fs::path m_book;
  fs::path::string_type m_tempPrefix;
};

// The folder's files, each under the name the archive holds for it.
// Where names had to be escaped, the pages and style sheets are rewritten
// as they are read; otherwise every file goes in byte for byte.
void AddPages(EntryList& entries, const EscapedNames& escaped, const std::vector<SourceFile>& files) {
  for (const SourceFile& file : files) {
    if (SimExe::IsInternalEntryName(archive::StoredName(file.name))) {
      throw PackError(file.path + ": the extension .MOXE is kept for the reader's own entries; "
                      "give such content with the options instead");
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(PathFromUtf8(file.path), error);
    std::function<std::string(std::string)> transform;
    if (!escaped.Empty() && (IsHtmlName(file.name) || IsStyleSheetName(file.name))) {
      transform = [&escaped, name = file.name, path = file.path](std::string content) {
        try {
          if (std::optional<std::string> rewritten = escaped.RewriteEntry(name, content)) return std::move(*rewritten);
        } catch (const PackError& failure) {
          throw PackError(path + ": " + failure.what());
        }
        return content;
      };
    }
    entries.AddFile(escaped.StoredName(file.name), file.path, error ? 0 : size, std::move(transform));
  }
}

// An entry of an imported file, under its stored name: held in memory, or
// read from where the import unpacked it when the writer takes it. Only
// pages and style sheets hold references, and those are always held.
void AddImported(EntryList& entries, const EscapedNames& escaped, ImportedEntry entry) {
  const std::string stored = archive::StoredName(entry.name);
  if (entry.unpacked) {
    entries.AddFile(escaped.StoredName(entry.name), entry.unpacked->path, entry.unpacked->size, {}, entry.origin,
                    std::move(entry.unpacked->folder));
    return;
  }
  if (stored == SimExe::kSettingsEntry) {
    entry.content = escaped.RewriteSettings(entry.content);
  } else if (stored == SimExe::kPageListEntry) {
    entry.content = escaped.RewritePageList(entry.content);
  } else {
    try {
      if (std::optional<std::string> rewritten = escaped.RewriteEntry(entry.name, entry.content))
        entry.content = std::move(*rewritten);
    } catch (const PackError& failure) {
      throw PackError(entry.origin + ": " + failure.what());
    }
  }
  entries.Add(escaped.StoredName(entry.name), std::move(entry.content), entry.origin);
}

std::vector<SourceFile> FolderFiles(const BuildOptions& options, const std::function<void(const std::string&)>& warn) {
  const auto skipped = [&](const std::string& name) { warn("skipping symbolic link " + name); };
  const OutputFilter output(options.output);
  std::vector<SourceFile> files;
  for (SourceFile& file : CollectSourceFiles(options.sourceDir, skipped)) {
    if (!output.IsOutput(file.path)) files.push_back(std::move(file));
  }
  return files;
}

std::vector<std::string> NamesOf(const std::vector<SourceFile>& files) {
  std::vector<std::string> names;
  for (const SourceFile& file : files) names.push_back(file.name);
  return names;
}

void AddInternalEntries(EntryList& entries, const BuildOptions& options, const EscapedNames& escaped) {
  if (options.settings)
    entries.Add(SimExe::kSettingsEntry, ToCrLf(escaped.RewriteSettings(ReadFileBytes(*options.settings))), "--settings");
  if (options.pageList)
    entries.Add(SimExe::kPageListEntry, ToCrLf(escaped.RewritePageList(ReadFileBytes(*options.pageList))), "--page-list");
  if (options.splash) {
    entries.Add(SimExe::kSplashPictureEntry, ReadPictureAsBitmap(*options.splash, PictureRole::Splash), "--splash");
  }
  if (options.splashSeconds) entries.Add(SimExe::kSplashSecondsEntry, *options.splashSeconds, "--splash-seconds");
  if (options.logo) entries.Add(SimExe::kLogoEntry, ReadPictureAsBitmap(*options.logo, PictureRole::Logo), "--logo");
  for (const auto& [number, path] : options.glyphs) {
    const std::string digit(1, static_cast<char>('0' + number));
    entries.Add(SimExe::GlyphEntry(number), ReadPictureAsBitmap(path, PictureRole::Glyph),
                std::string("--glyph ").append(digit));
  }
}

std::vector<archive::EntrySource> Sources(const std::vector<PlannedEntry>& planned) {
  std::vector<archive::EntrySource> sources;
  sources.reserve(planned.size());
  for (const PlannedEntry& entry : planned) {
    archive::EntrySource source;
    source.name = entry.name;
    source.sizeHint = entry.size;
    if (entry.content) {
      source.held = &*entry.content;
    } else if (entry.transform) {
      source.read = [&entry] { return entry.transform(ReadFileBytes(entry.path)); };
    } else {
      source.read = [&entry] { return ReadFileBytes(entry.path); };
      // Pages and style sheets are inspected for their references, so only
      // other files may be streamed past the inspection.
      if (!IsHtmlName(entry.storedName) && !IsStyleSheetName(entry.storedName))
        source.open = [&entry] { return OpenFileSlices(entry.path); };
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

// The facts the author checks need, as far as the plan holds them; the
// references are checked while the entries pass through the writer.
BookFacts PlannedFacts(const std::vector<PlannedEntry>& planned) {
  BookFacts facts;
  for (const PlannedEntry& entry : planned) {
    facts.names.push_back(entry.storedName);
    if (!entry.content) continue;
    if (entry.storedName == SimExe::kSettingsEntry) facts.settings = entry.content;
    if (entry.storedName == SimExe::kPageListEntry) facts.pageList = entry.content;
    if (entry.storedName == SimExe::kSplashSecondsEntry) facts.splashSeconds = entry.content;
  }
  return facts;
}

}  // namespace

BuildReport BuildBook(const BuildOptions& options, const std::string& toolPath,
                      const std::function<void(const std::string&)>& warn,
                      const std::function<void(const archive::WriteProgress&)>& progress) {
  const std::string readerPath = options.reader ? *options.reader : DefaultReaderPath(toolPath);
  const std::string program = ReadReaderProgram(readerPath);

  EntryList list;
  std::optional<EscapedNames> escaped;
  if (std::optional<std::vector<ImportedEntry>> imported = ImportEntries(options, warn)) {
    std::vector<std::string> names;
    for (const ImportedEntry& entry : *imported)
      if (!SimExe::IsInternalEntryName(archive::StoredName(entry.name))) names.push_back(entry.name);
    escaped.emplace(names);
    for (const std::string& note : escaped->Notes()) warn(options.sourceDir + ": " + note);
    for (ImportedEntry& entry : *imported) AddImported(list, *escaped, std::move(entry));
  } else {
    const std::vector<SourceFile> files = FolderFiles(options, warn);
    escaped.emplace(NamesOf(files));
    for (const std::string& note : escaped->Notes()) warn(options.sourceDir + ": " + note);
    AddPages(list, *escaped, files);
  }
  AddInternalEntries(list, options, *escaped);
  const std::vector<PlannedEntry> planned = std::move(list).Sorted();

  BookFacts facts = PlannedFacts(planned);
  const ReachableEntries reachable(facts.names);
  std::vector<std::vector<Finding>> broken(planned.size());
  PrepareHtmlParser();

  archive::WriteOptions writeOptions;
  writeOptions.threads = options.jobs;
  writeOptions.progress = progress;
  // Each worker fills only its own entry's slot.
  writeOptions.inspect = [&](std::size_t index, const std::string& content) {
    const std::string& name = planned[index].storedName;
    broken[index] = CheckReferences(reachable, name, EntryReferences(name, content));
  };

  ReplacementFile book(options.output, kBookIsProgram);
  try {
    archive::WriteBook(program, Sources(planned), book, writeOptions);
  } catch (const archive::EArchiveWriteError& error) {
    throw PackError(options.output + ": " + error.what());
  }
  book.Commit();

  for (std::vector<Finding>& found : broken) {
    facts.references.insert(facts.references.end(), found.begin(), found.end());
  }
  BuildReport report;
  report.entries = planned.size();
  if (!HtmlParserAvailable()) {
    report.uncheckedPages = static_cast<std::size_t>(std::count_if(
        planned.begin(), planned.end(), [](const PlannedEntry& entry) { return IsHtmlName(entry.storedName); }));
  }
  report.bytes = fs::file_size(PathFromUtf8(options.output));
  report.findings = CheckForAuthors(facts);
  return report;
}

}  // namespace pack
