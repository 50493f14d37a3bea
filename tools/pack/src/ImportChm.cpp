/*
 * Turns a CHM file into an ImportedBook. WalkConfined runs the decoder in a child process, and
 * AnswerReader collects its records into files and system texts, checking each size before it
 * takes the content. ReadChm then drops names that lead outside the book, builds the page list
 * from the contents file and the default topic, and last makes links through the help file's own
 * name relative. The page list and the links refer to the cleaned names, so the name filter has to
 * come first.
 */
#include "pack/ImportChm.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "ChildRecords.h"
#include "ChmWalk.h"
#include "ConfinedChild.h"
#include "ImportLimits.h"
#include "ImportXml.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;

// A longer name or #SYSTEM text is no answer of the walk.
constexpr std::uint32_t kLongestText = 1u << 16;

// Each text stays empty if no record gives it, and a repeated record replaces the one before.
struct SystemRecords {
  std::string contentsFile;
  std::string defaultTopic;
  std::string title;
};

// What the walk in the confined child answered.
struct WalkAnswer {
  std::vector<ImportedFile> files;
  SystemRecords system;
};

// Reads the walk's records as the child writes them.
class AnswerReader : public RecordReader {
 public:
  AnswerReader(ConfinedChild& child, const std::string& path)
      : RecordReader(child, "its decoder gave a malformed answer"), m_path(path) {}

  WalkAnswer Read() {
    WalkAnswer answer;
    std::uint64_t unpacked = 0;
    char kind = 0;
    while (NextKind(kind)) {
      // Records of every kind carry a text, so it is read before the kind is looked at; leaving it
      // unread would put the next reading out of step.
      const std::string text = Text(kLongestText);
      switch (kind) {
        case chm::kFileRecord: {
          // Kept while the content is read, so that WhyEnded can name the file if the child gives
          // up in the middle of it.
          m_current = text;
          const std::uint64_t length = Length();
          if (length > SimExe::kLargestEntrySize) Malformed();
          // unpacked never passes the limit, so the subtraction cannot wrap. If the limit were 100
          // with 70 taken, a length of 30 would fit and 31 would be refused.
          if (length > kMostUnpackedBytes - unpacked) throw PackError(m_path + ": " + BookTooLarge(text));
          unpacked += length;
          answer.files.push_back({text, Content(length)});
          m_current.clear();
          break;
        }
        case chm::kTitleRecord:
          answer.system.title = text;
          break;
        case chm::kContentsRecord:
          answer.system.contentsFile = text;
          break;
        case chm::kDefaultTopicRecord:
          answer.system.defaultTopic = text;
          break;
        case chm::kRefusalRecord:
          throw PackError(m_path + ": " + text);
        case chm::kFaultRecord:
          Invalid(text);
        default:
          Malformed();
      }
    }
    // Well-formed records are not enough: a child that ends badly after its last one makes the
    // whole answer invalid.
    const std::string ending = m_child.Finish();
    if (!ending.empty()) Invalid(ending);
    return answer;
  }

 private:
  // The answer ended early: the child's end says why.
  std::string WhyEnded() override {
    const std::string ending = m_child.Finish();
    // The two codes are recognised by the exact wording of Finish, so a change to that wording has
    // to be made here as well, or the plain ending is reported instead.
    if (ending == "the decoding ended with code " + std::to_string(chm::kUnpackFailedCode))
      return m_current + " cannot be unpacked";
    if (ending == "the decoding ended with code " + std::to_string(chm::kOutOfMemoryCode))
      return "decoding it needs more memory than it may use";
    return ending.empty() ? "its decoder's answer ends early" : ending;
  }

  PackError Fault(const std::string& reason) const override {
    return PackError(m_path + ": not a valid CHM file (" + reason + ")");
  }

  std::string m_path;
  std::string m_current;
};

// chmlib reads the file in a confined child: damaged files have crashed
// it and sent it into endless loops.
WalkAnswer WalkConfined(const std::string& path) {
  ConfinedChild child([&path](int fd) { return chm::WalkChm(path, fd); }, ConfinedLimits{});
  return AnswerReader(child, path).Read();
}

// The contents file: the one #SYSTEM names, else the first .hhc file.
const ImportedFile* FindContents(const std::vector<ImportedFile>& files, const std::string& named) {
  // One leading slash is dropped and case is ignored, so "/Toc.hhc" finds "toc.hhc". An empty
  // name, or one that no file bears, falls through to the search by extension.
  const std::string wanted = AsciiUpper(named.size() && named.front() == '/' ? named.substr(1) : named);
  for (const ImportedFile& file : files)
    if (!wanted.empty() && AsciiUpper(file.name) == wanted) return &file;
  for (const ImportedFile& file : files) {
    const std::string upper = AsciiUpper(file.name);
    // The length test leaves out a file named just ".hhc".
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".HHC") == 0) return &file;
  }
  return nullptr;
}

// Pages of a help file may link to each other through the help file's own
// name; in the book such links become relative paths, which work in both
// serving modes.
void RewriteSameFileLinks(ImportedBook& book, const std::string& helpFile) {
  for (ImportedFile& page : book.files) {
    const std::string upper = AsciiUpper(page.name);
    if (!(upper.ends_with(".HTM") || upper.ends_with(".HTML"))) continue;
    const ReferenceRewriter rewrite = [&](const std::string& reference) -> std::optional<std::string> {
      const std::optional<std::string> target = chm::SameFileTarget(reference, helpFile);
      if (!target) return std::nullopt;
      // The query or anchor is set aside while the path is resolved and put back after it:
      // "b.htm#x" is split at 5 into "b.htm" and "#x". Without either, the whole target is the
      // path.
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

ImportedBook ReadChm(const std::string& path, const std::function<void(const std::string&)>& skipped) {
  WalkAnswer answer = WalkConfined(path);
  const SystemRecords& system = answer.system;
  ImportedBook book;
  book.title = CollapseSpaces(system.title);
  for (ImportedFile& file : answer.files) {
    const std::optional<std::string> name = SafeEntryName(file.name);
    if (!name) {
      skipped(path + ": skipping " + file.name + ", a path that leads out of the book's folder");
      continue;
    }
    // The content is moved, so from here on the files are to be read from book, while system still
    // refers to the texts in answer.
    book.files.push_back({*name, std::move(file.content)});
  }

  // Only names of files the book holds, each once, whatever its letter case.
  std::set<std::string> present;
  std::map<std::string, std::string> spelled;
  // Maps the upper-case form of a name to its stored spelling; of names that differ only in case,
  // the first is kept.
  for (const ImportedFile& file : book.files) spelled.emplace(AsciiUpper(file.name), file.name);
  // Adds an entry under its stored spelling. If the book holds "Intro.htm", then "INTRO.HTM" adds
  // "Intro.htm" and a later "intro.htm" adds nothing. A missing name returns before it is marked
  // as present.
  const auto addPage = [&](const std::string& entry, bool first) {
    const auto file = spelled.find(AsciiUpper(entry));
    if (file == spelled.end() || !present.insert(file->first).second) return;
    book.pageList.insert(first ? book.pageList.begin() : book.pageList.end(), file->second);
  };
  const std::string helpFile = std::filesystem::path(path).filename().string();
  book.helpFile = helpFile;
  if (const ImportedFile* contents = FindContents(book.files, system.contentsFile)) {
    book.contentsFile = contents->name;
    for (const std::string& page : chm::ContentsOrder(contents->name, contents->content, helpFile))
      addPage(page, false);
  }
  // The topic is a reference, not yet an entry name, so it is resolved from the book's root first.
  // One that the contents did not list goes to the front.
  if (const std::optional<std::string> topic = chm::LocalEntry("", system.defaultTopic, helpFile))
    addPage(*topic, true);
  // Also reached when names were given but the book holds none of those files, since addPage
  // passes over them.
  if (book.pageList.empty())
    throw PackError(path + ": neither its contents file nor its default topic names a page");
  RewriteSameFileLinks(book, helpFile);
  return book;
}

}  // namespace pack
