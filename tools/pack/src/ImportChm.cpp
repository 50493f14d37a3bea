/*
 * Reads a compiled HTML help file into an ImportedBook. ReadChm takes the title, contents file and
 * default topic from the #SYSTEM records, unpacks the files through ChmArchive, and builds the
 * page list from the contents file and the default topic. Last, it turns links that go through the
 * help file's own name into relative ones. A file that cannot be opened or unpacked, or that
 * yields no page, ends in a PackError.
 */
#include "pack/ImportChm.h"

#include <chm_lib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ImportXml.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;

// A limit of 2 GiB on the sum of everything one ChmArchive unpacks, not on a single file.
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{1} << 31;

// Record codes of the help file's #SYSTEM description.
constexpr unsigned kContentsFileCode = 0;
constexpr unsigned kDefaultTopicCode = 2;
constexpr unsigned kTitleCode = 3;

// Lets unique_ptr close the help file. It is not called for a null pointer, so a failed chm_open
// needs no special care.
struct ChmClose {
  void operator()(chmFile* file) const { chm_close(file); }
};
using ChmPtr = std::unique_ptr<chmFile, ChmClose>;

// A field stays empty when its record, or the whole #SYSTEM file, is absent.
struct SystemRecords {
  std::string contentsFile;
  std::string defaultTopic;
  std::string title;
};

class ChmArchive {
 public:
  explicit ChmArchive(const std::string& path) : m_path(path), m_chm(chm_open(path.c_str())) {
    if (!m_chm) throw PackError(path + ": cannot be read as a compiled HTML help file");
  }

  // Every ordinary file, names without their leading "/".
  std::vector<ImportedFile> Files() {
    // chm_enumerate is a C function that takes a plain function pointer, so the lambda captures
    // nothing and reaches its state through the context pointer. A PackError must not fly through
    // the C library: it is parked in error, the walk is stopped, and it is thrown again
    // afterwards.
    struct Walk {
      ChmArchive* self;
      std::vector<ImportedFile> files;
      std::optional<PackError> error;
    } walk{this, {}, std::nullopt};
    const auto visit = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
      auto& state = *static_cast<Walk*>(context);
      try {
        std::string name = unit->path;
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        state.files.push_back({name, state.self->Read(*unit)});
        return CHM_ENUMERATOR_CONTINUE;
      } catch (const PackError& error) {
        state.error = error;
        return CHM_ENUMERATOR_FAILURE;
      }
    };
    chm_enumerate(m_chm.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, visit, &walk);
    if (walk.error) throw *walk.error;
    // A member of a local variable is not moved by a plain return, so without std::move all the
    // unpacked contents would be copied.
    return std::move(walk.files);
  }

  // The records of /#SYSTEM: a 4-byte version, then code, length, data.
  SystemRecords System() {
    SystemRecords records;
    chmUnitInfo unit;
    if (chm_resolve_object(m_chm.get(), "/#SYSTEM", &unit) != CHM_RESOLVE_SUCCESS) return records;
    const std::string bytes = Read(unit);
    // Two bytes, the low one first: 10 01 in hexadecimal is 0x0110, or 272. The casts to unsigned
    // char keep bytes from 0x80 up from turning negative.
    const auto word = [&bytes](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
             (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    // Starts behind the version and needs 4 bytes for each record's code and length. A record at 4
    // with length 6 has its data at 8 to 13, and the next one starts at 14. A record that would
    // run past the end stops the reading, and those before it are kept.
    for (std::size_t at = 4; at + 4 <= bytes.size();) {
      const unsigned code = word(at);
      const std::size_t length = word(at + 2);
      if (at + 4 + length > bytes.size()) break;
      std::string text = bytes.substr(at + 4, length);
      // The data may hold a closing zero byte, and the text ends before it; without one the whole
      // data is kept.
      text = text.substr(0, text.find('\0'));
      if (code == kContentsFileCode) records.contentsFile = text;
      if (code == kDefaultTopicCode) records.defaultTopic = text;
      if (code == kTitleCode) records.title = text;
      at += 4 + length;
    }
    return records;
  }

 private:
  std::string Read(chmUnitInfo& unit) {
    // Tested before the memory is set aside. Subtracting from the limit cannot wrap around,
    // because m_unpacked never passes it, whereas adding a huge length could. With 1.5 GiB already
    // unpacked, a file of 600 MiB is refused.
    if (unit.length > kMaxUnpackedBytes - m_unpacked) {
      throw PackError(m_path + ": " + unit.path +
                      " makes the book larger than the 2 GiB a book may unpack to");
    }
    m_unpacked += unit.length;
    std::string bytes(static_cast<std::size_t>(unit.length), '\0');
    // An empty file needs no call. For the others, fewer bytes than announced count as a failure,
    // so no half-filled content gets through.
    if (unit.length > 0 &&
        chm_retrieve_object(m_chm.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(unit.length)) != static_cast<LONGINT64>(unit.length)) {
      throw PackError(m_path + ": " + unit.path + " cannot be unpacked");
    }
    return bytes;
  }

  std::string m_path;
  ChmPtr m_chm;
  std::uint64_t m_unpacked = 0;
};

// The entry a contents file's "Local" value names: a "help.chm::/page.htm"
// form loses its file part, the anchor goes.
std::optional<std::string> LocalEntry(const std::string& contentsName, std::string local) {
  for (char& c : local)
    if (c == '\\') c = '/';
  const std::size_t files = local.find("::");
  if (files != std::string::npos) local = std::string(1, '/').append(local, files + 2);
  // The anchor goes before the percent signs are decoded, so that a "%23" within a file name is
  // not taken for the start of one.
  local = local.substr(0, local.find('#'));
  if (local.empty() || IsExternalReference(local)) return std::nullopt;
  return ResolveEntryPath(contentsName, PercentDecode(local));
}

// The pages the contents file lists, in its order, each once.
std::vector<std::string> ContentsOrder(const std::string& contentsName, const std::string& contents) {
  std::vector<std::string> pages;
  const DocPtr doc = ParseHtml(contents);
  if (!doc) return pages;
  // Contents files are HTML in which each topic holds a param element named "Local" with the
  // page's path as its value. A page listed twice comes back twice here; addPage in ReadChm drops
  // the repeat.
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* element) {
    if (!SameName(Name(element->name), "param") || !SameName(Attribute(element, "name"), "local")) return;
    if (const std::optional<std::string> entry = LocalEntry(contentsName, Attribute(element, "value")))
      pages.push_back(*entry);
  });
  return pages;
}

// The contents file: the one #SYSTEM names, else the first .hhc file.
const ImportedFile* FindContents(const std::vector<ImportedFile>& files, const std::string& named) {
  // Files() has taken the leading "/" off the names, so it goes here too. The pointer returned
  // leads into files and is valid only while that vector is left unchanged.
  const std::string wanted = AsciiUpper(named.size() && named.front() == '/' ? named.substr(1) : named);
  for (const ImportedFile& file : files)
    if (!wanted.empty() && AsciiUpper(file.name) == wanted) return &file;
  for (const ImportedFile& file : files) {
    const std::string upper = AsciiUpper(file.name);
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".HHC") == 0) return &file;
  }
  return nullptr;
}

// Changes single bytes and never the length, so SameFileTarget can use positions found in the
// lowered text on the original reference.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The part of a "ms-its:help.chm::/a.htm" or "mk:@MSITStore:help.chm::/a.htm"
// reference after "::" when it names the help file helpFile, else nothing.
std::optional<std::string> SameFileTarget(const std::string& reference, const std::string& helpFile) {
  // For the help file "Help.chm", "ms-its:help.chm::/a.htm" has start 7 and "::" at 15, so the
  // name between them matches and "/a.htm" is returned in its original letter case.
  const std::string lower = LowerAscii(reference);
  std::size_t start = 0;
  for (const char* scheme : {"ms-its:", "mk:@msitstore:", "its:"}) {
    if (lower.rfind(scheme, 0) == 0) {
      start = std::string(scheme).size();
      break;
    }
  }
  const std::size_t separator = lower.find("::", start);
  // A start of 0 means that none of the schemes matched.
  if (start == 0 || separator == std::string::npos) return std::nullopt;
  const std::string file = lower.substr(start, separator - start);
  // Only the last part of the path counts, so a link through "C:\docs\help.chm" also matches
  // help.chm.
  const std::size_t folder = file.find_last_of("/\\");
  if (file.substr(folder == std::string::npos ? 0 : folder + 1) != LowerAscii(helpFile)) return std::nullopt;
  return reference.substr(separator + 2);
}

// Pages of a help file may link to each other through the help file's own
// name; in the book such links become relative paths, which work in both
// serving modes.
void RewriteSameFileLinks(ImportedBook& book, const std::string& helpFile) {
  for (ImportedFile& page : book.files) {
    const std::string upper = AsciiUpper(page.name);
    if (!(upper.ends_with(".HTM") || upper.ends_with(".HTML"))) continue;
    const ReferenceRewriter rewrite = [&](const std::string& reference) -> std::optional<std::string> {
      const std::optional<std::string> target = SameFileTarget(reference, helpFile);
      if (!target) return std::nullopt;
      // The query or anchor is set aside while the path is resolved and put back afterwards:
      // "/b.htm#x" splits at 6 into "/b.htm" and "#x".
      const std::size_t suffix = target->find_first_of("?#");
      const std::optional<std::string> entry = ResolveEntryPath("", target->substr(0, suffix));
      if (!entry) return std::nullopt;
      return RelativePath(page.name, *entry) + (suffix == std::string::npos ? "" : target->substr(suffix));
    };
    if (std::optional<std::string> rewritten = RewriteHtmlPage(page.content, rewrite))
      page.content = std::move(*rewritten);
  }
}

}  // namespace

// Calls skipped once for each file whose name SafeEntryName refuses, and goes on without that
// file.
ImportedBook ReadChm(const std::string& path, const std::function<void(const std::string&)>& skipped) {
  ChmArchive archive(path);
  const SystemRecords system = archive.System();
  ImportedBook book;
  book.title = CollapseSpaces(system.title);
  for (ImportedFile& file : archive.Files()) {
    const std::optional<std::string> name = SafeEntryName(file.name);
    if (!name) {
      skipped(path + ": skipping " + file.name + ", a path that leads out of the book's folder");
      continue;
    }
    book.files.push_back({*name, std::move(file.content)});
  }

  // Only names of files the book holds, each once, whatever its letter case.
  std::set<std::string> present;
  std::map<std::string, std::string> spelled;
  // Maps the upper-case form of each name to the book's spelling. Of two names that differ only in
  // letter case, emplace keeps the first.
  for (const ImportedFile& file : book.files) spelled.emplace(AsciiUpper(file.name), file.name);
  const auto addPage = [&](const std::string& entry, bool first) {
    const auto file = spelled.find(AsciiUpper(entry));
    // Drops pages the book does not hold and those already listed. What goes into the list is the
    // book's spelling: a contents line "INDEX.HTM" for the file "Index.htm" gives "Index.htm".
    if (file == spelled.end() || !present.insert(file->first).second) return;
    book.pageList.insert(first ? book.pageList.begin() : book.pageList.end(), file->second);
  };
  if (const ImportedFile* contents = FindContents(book.files, system.contentsFile)) {
    for (const std::string& page : ContentsOrder(contents->name, contents->content)) addPage(page, false);
  }
  if (const std::optional<std::string> topic = LocalEntry("", system.defaultTopic)) addPage(*topic, true);
  if (book.pageList.empty())
    throw PackError(path + ": neither its contents file nor its default topic names a page");
  // Runs on the names as the book stores them, because the relative links are worked out from each
  // page's own name.
  RewriteSameFileLinks(book, std::filesystem::path(path).filename().string());
  return book;
}

}  // namespace pack
