/*
 * Walks a help file from a queue of names and streams what it finds to a descriptor. chmlib's
 * listing and then the #SYSTEM records fill the queue; a name taken from it is looked up, sent as
 * a file record and, if it is a page, style sheet, contents or index file of moderate size,
 * searched for further names to queue. Two sets of upper-cased names keep the walk finite, one for
 * names asked for and one for stored names already sent. The functions after the walk turn
 * references into entry names.
 */
#include "ChmWalk.h"

#include <chm_lib.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <set>

#include "ChildRecords.h"
#include "ImportLimits.h"
#include "ImportXml.h"
#include "pack/ImportPaths.h"
#include "pack/PageReferences.h"

namespace pack::chm {

namespace {

using namespace importxml;

// Record codes of the help file's #SYSTEM description.
constexpr unsigned kContentsFileCode = 0;
// No record tells the parent of the index file; it is only queued, so that the pages it names are
// found.
constexpr unsigned kIndexFileCode = 1;
constexpr unsigned kDefaultTopicCode = 2;
constexpr unsigned kTitleCode = 3;
// Pages up to this size are read for the names they link to.
constexpr std::uint64_t kLargestFollowedPage = std::uint64_t{16} << 20;
// Content goes out in pieces of this size, so a large file shows progress.
constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;

struct ChmClose {
  void operator()(chmFile* file) const { chm_close(file); }
};
using ChmPtr = std::unique_ptr<chmFile, ChmClose>;

// Changes A to Z only, one byte for one, so an offset found in the result also fits the original
// text. SameFileTarget relies on that.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Compares exactly, so the name must already be in upper case, as the suffixes are.
bool EndsWith(const std::string& upper, const char* suffix) { return upper.ends_with(suffix); }

class Walk {
 public:
  // Opening may fail, and Run tests m_chm before anything uses it. Only the file name of path is
  // kept, because SameFileTarget compares names without their folders.
  Walk(const std::string& path, int fd)
      : m_out(fd), m_helpFile(std::filesystem::path(path).filename().string()), m_chm(chm_open(path.c_str())) {}

  int Run() {
    // The reason travels as a record, so the exit code is still 0.
    if (!m_chm) {
      m_out.Text(kFaultRecord, "chmlib cannot open it");
      return 0;
    }
    // Listed only queues names, so the title, contents and default topic records that System
    // writes come before the first file record.
    Listed();
    System();
    while (!m_queue.empty()) {
      const std::string name = m_queue.front();
      m_queue.pop_front();
      if (!Take(name)) return 0;
    }
    return 0;
  }

 private:
  // Queues a name not seen before, in any letter case.
  void Want(const std::string& name) {
    if (name.empty() || name.front() == '#' || name.front() == '$' || name.front() == ':') return;
    // The spelling first asked for is the one queued; "A.htm" after "a.htm" finds its upper-case
    // form in the set and adds nothing.
    if (m_wanted.insert(AsciiUpper(name)).second) m_queue.push_back(name);
  }

  void Listed() {
    // chmlib takes a plain function pointer, so the lambda captures nothing and reaches the walk
    // through context. Paths come with a leading slash, which queued names lack; one ending in a
    // slash is a folder.
    const auto visit = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
      std::string name = unit->path;
      if (!name.empty() && name.front() == '/') name.erase(0, 1);
      if (!name.empty() && name.back() != '/') static_cast<Walk*>(context)->Want(name);
      return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(m_chm.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, visit, this);
  }

  std::optional<std::string> Retrieve(chmUnitInfo& unit, std::uint64_t most) {
    // The length is what the help file states, so it is held against the limit before memory is
    // taken for it.
    if (unit.length > most) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(unit.length), '\0');
    // Anything but the full count is a failure; an empty file needs no call.
    if (unit.length > 0 &&
        chm_retrieve_object(m_chm.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(unit.length)) != static_cast<LONGINT64>(unit.length))
      return std::nullopt;
    return bytes;
  }

  // The records of /#SYSTEM: a 4-byte version, then code, length, data.
  void System() {
    chmUnitInfo unit;
    if (chm_resolve_object(m_chm.get(), "/#SYSTEM", &unit) != CHM_RESOLVE_SUCCESS) return;
    const std::optional<std::string> bytes = Retrieve(unit, kPiece);
    if (!bytes) return;
    const auto word = [&bytes](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>((*bytes)[at])) |
             (static_cast<unsigned>(static_cast<unsigned char>((*bytes)[at + 1])) << 8);
    };
    // A record at 4 with length 6 has its code at 4, its length at 6 and its data from 8 to 13,
    // and the next one starts at 14. The condition keeps both words inside the bytes.
    for (std::size_t at = 4; at + 4 <= bytes->size();) {
      const unsigned code = word(at);
      const std::size_t length = word(at + 2);
      // A record that claims more than is left ends the reading; those before it have already been
      // sent.
      if (at + 4 + length > bytes->size()) break;
      std::string text = bytes->substr(at + 4, length);
      // Text ends at its first zero byte; without one, find gives npos and the whole text stays.
      text = text.substr(0, text.find('\0'));
      if (code == kContentsFileCode) m_out.Text(kContentsRecord, text);
      if (code == kDefaultTopicCode) m_out.Text(kDefaultTopicRecord, text);
      if (code == kTitleCode) m_out.Text(kTitleRecord, text);
      if (code == kContentsFileCode || code == kIndexFileCode || code == kDefaultTopicCode) {
        if (const std::optional<std::string> entry = LocalEntry("", text, m_helpFile)) Want(*entry);
      }
      at += 4 + length;
    }
  }

  // Sends the file, when the help file holds it, and queues what it names.
  // False when the walk has to end.
  bool Take(const std::string& name) {
    chmUnitInfo unit;
    // A name the help file does not hold, such as a dead link, is passed over and the walk goes
    // on.
    if (chm_resolve_object(m_chm.get(), ("/" + name).c_str(), &unit) != CHM_RESOLVE_SUCCESS) return true;
    std::string stored = unit.path;
    if (!stored.empty() && stored.front() == '/') stored.erase(0, 1);
    if (stored.empty() || stored.back() == '/') return true;
    // m_wanted knows names as they were asked for, m_sent as the help file stores them, so two
    // spellings that resolve to one file send it once.
    if (!m_sent.insert(AsciiUpper(stored)).second) return true;
    // This must come before the file record starts, since a refusal written inside promised
    // content would be read as content.
    if (unit.length > SimExe::kLargestEntrySize) {
      m_out.Text(kRefusalRecord, EntryTooLarge(stored, unit.length));
      return false;
    }
    const std::string upper = AsciiUpper(stored);
    const bool followed = unit.length <= kLargestFollowedPage &&
                          (IsHtmlName(upper) || IsStyleSheetName(upper) || EndsWith(upper, ".HHC") ||
                           EndsWith(upper, ".HHK"));
    m_out.Text(kFileRecord, stored);
    m_out.Length(unit.length);
    std::string kept;
    std::string piece;
    for (std::uint64_t at = 0; at < unit.length; at += kPiece) {
      const std::uint64_t count = std::min<std::uint64_t>(kPiece, unit.length - at);
      piece.resize(static_cast<std::size_t>(count));
      // The record has already promised unit.length bytes, so a failure here can no longer be told
      // in a record; the child ends at once with a code that says it.
      if (chm_retrieve_object(m_chm.get(), &unit, reinterpret_cast<unsigned char*>(piece.data()),
                              static_cast<LONGUINT64>(at), static_cast<LONGINT64>(count)) !=
          static_cast<LONGINT64>(count))
        _exit(kUnpackFailedCode);
      m_out.Bytes(piece);
      // A second copy is held only for files that are searched for names, which bounds it by
      // kLargestFollowedPage.
      if (followed) kept += piece;
    }
    if (followed) FollowNames(stored, upper, kept);
    return true;
  }

  void FollowNames(const std::string& name, const std::string& upper, const std::string& content) {
    if (EndsWith(upper, ".HHC") || EndsWith(upper, ".HHK")) {
      for (const std::string& entry : ContentsOrder(name, content, m_helpFile)) Want(entry);
      return;
    }
    for (const std::string& reference : EntryReferences(upper, content)) {
      std::string target = reference;
      // Tested before IsExternalReference, so that a link with a scheme such as "ms-its:" that
      // leads back into this help file is followed and not skipped.
      if (const std::optional<std::string> same = SameFileTarget(reference, m_helpFile)) {
        target = "/" + *same;
      } else if (IsExternalReference(reference)) {
        continue;
      }
      for (char& c : target)
        if (c == '\\') c = '/';
      // Cut before percent decoding, so an encoded "%23" stays part of the name. A bare "#top"
      // becomes empty and names no other file.
      target = target.substr(0, target.find_first_of("?#"));
      if (target.empty()) continue;
      if (const std::optional<std::string> entry = ResolveEntryPath(name, PercentDecode(target))) Want(*entry);
    }
  }

  RecordWriter m_out;
  std::string m_helpFile;
  ChmPtr m_chm;
  std::deque<std::string> m_queue;
  std::set<std::string> m_wanted;
  std::set<std::string> m_sent;
};

}  // namespace

int WalkChm(const std::string& path, int fd) {
  try {
    return Walk(path, fd).Run();
  } catch (const std::bad_alloc&) {
    // Perhaps inside a record: only the exit code can say it.
    return kOutOfMemoryCode;
  }
}

std::optional<std::string> LocalEntry(const std::string& contentsName, std::string local, const std::string& helpFile) {
  for (char& c : local)
    if (c == '\\') c = '/';
  if (local.find("::") != std::string::npos) {
    // The part after "::" is a path from the help file's root; a name of
    // another help file leads outside the book.
    const std::optional<std::string> inside = SameFileTarget(local, helpFile);
    if (!inside) return std::nullopt;
    // Leading slashes are folded into one: "/a.htm" and "a.htm" after the "::" both give "/a.htm".
    // If nothing else follows, min turns npos into the size and local becomes "/", which is
    // refused below.
    const std::size_t start = std::min(inside->find_first_not_of('/'), inside->size());
    local.assign(1, '/');
    local.append(*inside, start);
  }
  local = local.substr(0, local.find('#'));
  if (local.empty() || local == "/" || IsExternalReference(local)) return std::nullopt;
  return ResolveEntryPath(contentsName, PercentDecode(local));
}

std::vector<std::string> ContentsOrder(const std::string& contentsName, const std::string& contents,
                                       const std::string& helpFile) {
  std::vector<std::string> pages;
  const DocPtr doc = ParseHtml(contents);
  if (!doc) return pages;
  // A page named twice is listed twice; the walk drops repeats in Want.
  ForEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* element) {
    if (!SameName(Name(element->name), "param") || !SameName(Attribute(element, "name"), "local")) return;
    if (const std::optional<std::string> entry = LocalEntry(contentsName, Attribute(element, "value"), helpFile))
      pages.push_back(*entry);
  });
  return pages;
}

std::optional<std::string> SameFileTarget(const std::string& reference, const std::string& helpFile) {
  const std::string lower = LowerAscii(reference);
  std::size_t start = 0;
  // For "ms-its:C:\docs\Help.chm::/a.htm" start is 7, the file part is "c:\docs\help.chm", and
  // after the folder is cut "help.chm" is compared. The result "/a.htm" is taken from reference,
  // so its letter case is kept.
  for (const char* scheme : {"ms-its:", "mk:@msitstore:", "its:"}) {
    if (lower.rfind(scheme, 0) == 0) {
      start = std::string(scheme).size();
      break;
    }
  }
  const std::size_t separator = lower.find("::", start);
  if (separator == std::string::npos) return std::nullopt;
  const std::string file = lower.substr(start, separator - start);
  // Without a scheme only a plain file name: "http://host/help.chm::/a.htm" is no such reference.
  if (start == 0 && file.find(':') != std::string::npos) return std::nullopt;
  const std::size_t folder = file.find_last_of("/\\");
  if (file.substr(folder == std::string::npos ? 0 : folder + 1) != LowerAscii(helpFile)) return std::nullopt;
  return reference.substr(separator + 2);
}

}  // namespace pack::chm
