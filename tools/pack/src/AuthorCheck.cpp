/*
 * Turns the facts gathered about a book into findings for its author, by working out what the
 * reader or an extraction to a folder would make of its names, settings, splash time, first page
 * and page list. CheckForAuthors runs the checks in a fixed order over one findings list and
 * appends the reference findings that the facts already carry. Links, page-list lines and home all
 * go through ReferencedEntry, which gives an upper-cased path from the book's top, and are then
 * looked up in a ReachableEntries built from the entry names. CheckReferences does the same for
 * the references of a single page and can be called on its own.
 */
#include "pack/AuthorCheck.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "archive/EntryNameEscaping.h"
#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "pack/SettingsKeys.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"
#include "settings/BookSettings.h"
#include "settings/Color.h"
#include "settings/EConvertError.h"
#include "settings/EntryToLines.h"
#include "settings/IniText.h"
#include "settings/IntegerText.h"
#include "settings/Trim.h"

namespace pack {

namespace {

using platform::system::UpperCaseAscii;

// The book's own address in protocol mode; links written with it stay in
// the book.
constexpr std::string_view kBookAddress = "HTTP://QUILLBOOK/";

bool IsInternal(const std::string& name) {
  return SimExe::IsInternalEntryName(name);
}

// Both separators as "/", the form names are compared in.
std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty, since an empty text is found at every position and the loop would
// not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Gives at least one level, and keeps empty ones: "a//b/" becomes "a", "", "b" and "".
std::vector<std::string> SplitLevels(const std::string& path) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  for (std::size_t end; (end = path.find('/', start)) != std::string::npos; start = end + 1) {
    levels.push_back(path.substr(start, end - start));
  }
  levels.push_back(path.substr(start));
  return levels;
}

// The path with "." and empty levels dropped and ".." taken back, levels
// joined with "/"; nothing when ".." climbs above the top.
std::optional<std::string> Normalised(const std::string& path) {
  // "a/./b/../c" gives "a/c" and "../x" gives nothing. A path that cancels itself out, such as
  // "a/..", gives an empty text, which is not the same as nothing.
  std::vector<std::string> kept;
  for (const std::string& level : SplitLevels(path)) {
    if (level == "..") {
      // Tested before pop_back, which must not be called on an empty vector.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else if (!level.empty() && level != ".") {
      kept.push_back(level);
    }
  }
  std::string joined;
  for (const std::string& level : kept) joined += (joined.empty() ? "" : "/") + level;
  return joined;
}

// Why extraction will not write a name: it leads out of the folder (an
// absolute path, a ".." level, a drive prefix), holds a zero byte, or has a
// level no file name can hold.
std::optional<std::string> FolderModeRefusal(const std::string& name) {
  if (name.find('\0') != std::string::npos) return "holds a zero byte";
  const std::string path = Slashed(name);
  if (path.front() == '/') return "is an absolute path";
  // isalpha is undefined for negative values, which a plain char above 127 can have, hence the
  // cast.
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    return "begins with a drive";
  }
  for (const std::string& level : SplitLevels(path)) {
    if (level == "..") return "climbs out of the folder with \"..\"";
    // The limit holds for each level by itself, not for the whole path.
    if (level.size() > 255) return "has a level longer than 255 bytes, more than a file name can hold";
  }
  return std::nullopt;
}

// The reader's own entries are left out. The other names are either refused or collected in
// normalised form, so that "a/./b" and "a/b" count as one file in the clash test below.
void CheckNames(const BookFacts& facts, std::vector<Finding>& findings) {
  std::set<std::string> files;
  for (const std::string& name : facts.names) {
    if (IsInternal(name)) continue;
    if (const auto refusal = FolderModeRefusal(name)) {
      findings.push_back({name, "folder mode will not write this name: it " + *refusal});
    } else if (const auto path = Normalised(Slashed(name))) {
      files.insert(*path);
    }
  }
  // A file and a folder cannot have one name; sorted, the first name inside
  // a folder comes right after the folder's own "name/".
  for (const std::string& file : files) {
    // Looking up "a/" rather than taking the next name matters because "." sorts before "/": with
    // "a", "a.htm" and "a/b" the neighbour of "a" is "a.htm", while the lookup lands on "a/b". The
    // comparison then confirms that the name found really begins with "a/".
    const auto inside = files.lower_bound(file + "/");
    if (inside != files.end() && inside->compare(0, file.size() + 1, file + "/") == 0) {
      findings.push_back({file, "folder mode cannot write it: " + *inside + " needs a folder of the same name"});
    }
  }
}

// A page name as the reader asks for it: blanks trimmed, "%20" a blank,
// letters compared in upper case.
std::optional<std::string> PageName(const std::string& written) {
  // The empty page name makes the path count from the book's top: " Docs/My%20Page.htm " becomes
  // "DOCS/MY PAGE.HTM".
  return ReferencedEntry("", ReplaceAll(std::string(settings::Trim(written)), "%20", " "));
}

// Whether the reader finds a page for a page-list line or home: a stored
// name escaped at its ends ("%20a.htm") is found as it is.
bool NamesEntry(const ReachableEntries& entries, const std::string& name) {
  const auto entry = PageName(name);
  // The second lookup takes the name as written, with its blanks and escapes untouched, for
  // entries whose stored name itself holds an escape.
  return (entry && entries.Holds(*entry)) || entries.Holds(UpperCaseAscii(name));
}

void CheckPageList(const BookFacts& facts, const ReachableEntries& entries, std::vector<Finding>& findings) {
  if (!facts.pageList) return;
  const std::vector<std::string> lines = settings::EntryToLines(*facts.pageList);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1);
    const std::string name(settings::Trim(lines[i]));
    if (name.empty()) {
      // A page list that is just one empty line is not reported here; when list mode would open
      // it, CheckHome reports the empty first line.
      if (lines.size() > 1) findings.push_back({SimExe::kPageListEntry, "page list " + where + " is empty"});
      continue;
    }
    if (!NamesEntry(entries, name)) {
      findings.push_back({SimExe::kPageListEntry, "page list " + where + " names no entry: " + Quoted(name)});
    }
  }
}

void CheckHome(const BookFacts& facts, const settings::TBookSettings& book, const ReachableEntries& entries,
               std::vector<Finding>& findings) {
  // With DATA empty the reader skips the book set-up and opens no first page, which CheckSettings
  // already reports.
  if (book.DATA.empty()) return;
  const bool listMode = book.FeatureAt(20) == '1';
  std::string home = book.home;
  std::string from = "[cSettings] home";
  // In list mode the reader opens the page list's first line and never
  // looks at home: without a page list that line is empty.
  if (listMode && !facts.pageList) {
    findings.push_back({SimExe::kSettingsEntry,
                        std::string("no home entry: list mode opens the page list's first line, and the book has no "
                                    "page list (") +
                            SimExe::kPageListEntry + "), so the book opens on a blank page"});
    return;
  }
  if (listMode) {
    // The return above leaves only books with a page list here, so it can be read without another
    // test.
    home = settings::EntryToLines(*facts.pageList).front();
    from = "the page list's first line (list mode)";
  }
  home = std::string(settings::Trim(home));
  if (home.empty()) {
    findings.push_back({SimExe::kSettingsEntry, "no home entry: " + from + " is empty, so the book opens on a blank page"});
    return;
  }
  if (!NamesEntry(entries, home)) {
    findings.push_back({SimExe::kSettingsEntry, "the home entry " + Quoted(home) + " (" + from + ") names no entry"});
  }
}

// Sections and keys the reader never reads are most often misspelt ones:
// their values are silently lost. The lines are taken apart as the settings
// reader takes them apart.
void CheckUnreadKeys(const std::string& text, std::vector<Finding>& findings) {
  // Sections and keys are compared without regard to letter case, so both sides are upper-cased.
  std::set<std::string> sections;
  std::set<std::pair<std::string, std::string>> keys;
  for (const SettingsKey& key : ReaderSettingsKeys()) {
    sections.insert(UpperCaseAscii(key.section));
    keys.insert({UpperCaseAscii(key.section), UpperCaseAscii(key.key)});
  }
  std::optional<std::string> section;
  // Each unread section or key is reported once. Sections are kept as "[NAME" and keys as
  // "SECTION]KEY", so that the two kinds do not mix in one set.
  std::set<std::string> reported;
  for (const std::string& raw : settings::EntryToLines(text)) {
    const std::string line(settings::Trim(raw));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = std::string(settings::Trim(std::string_view(line).substr(1, line.size() - 2)));
      if (!sections.count(UpperCaseAscii(*section)) && reported.insert("[" + UpperCaseAscii(*section)).second) {
        findings.push_back({SimExe::kSettingsEntry, "section [" + *section + "] is not read by the reader", false});
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines before the first section header are passed over, and so are the keys of an unread
    // section, whose own finding already covers them.
    if (!section || equals == std::string::npos || !sections.count(UpperCaseAscii(*section))) continue;
    const std::string key(settings::Trim(std::string_view(line).substr(0, equals)));
    const std::string id = UpperCaseAscii(*section) + "]" + UpperCaseAscii(key);
    // The name is marked as reported only when the key is unknown, because the insertion stands
    // behind the && test.
    if (!keys.count({UpperCaseAscii(*section), UpperCaseAscii(key)}) && reported.insert(id).second) {
      findings.push_back({SimExe::kSettingsEntry, "key " + key + " of [" + *section + "] is not read by the reader", false});
    }
  }
}

void CheckSettings(const BookFacts& facts, std::vector<Finding>& findings) {
  if (!facts.settings) {
    findings.push_back({"", "no settings (XSE1.MOXE): the book opens as an untitled window without toolbar or "
                            "first page; init writes a settings file to start from",
                        false});
    return;
  }
  const settings::IniText ini(settings::EntryToLines(*facts.settings));
  // A record with nothing read into it holds the reader's defaults, from which the message below
  // takes the value used in place of a bad number.
  const settings::TBookSettings defaults;
  for (const SettingsKey& key : ReaderSettingsKeys()) {
    // Handed in as the default, so that getting it back means the key is absent. Absent and empty
    // keys are both passed over.
    const std::string missing = "\x01";
    const std::string value = ini.ReadString(key.section, key.key, missing);
    if (value == missing || value.empty()) continue;
    const std::string where = "[" + key.section + "] " + key.key + " = " + value;
    if (key.type == KeyType::Colour) {
      try {
        // Called only for the exception it raises on a text that is no colour; the colour itself
        // is not needed.
        settings::ColorFromString(value);
      } catch (const settings::EConvertError& error) {
        findings.push_back({SimExe::kSettingsEntry, where + ": the reader stops its start-up with \"" + error.what() + "\""});
      }
    } else if ((key.type == KeyType::Integer || key.type == KeyType::Boolean) && !settings::TryStrToInt(value)) {
      // A warning and not a fault, because the reader carries on with its default, unlike with a
      // bad colour.
      findings.push_back({SimExe::kSettingsEntry, where + ": not a number, so the reader uses " + key.value(defaults), false});
    }
  }
  CheckUnreadKeys(*facts.settings, findings);
  if (settings::ParseBookSettings(*facts.settings).DATA.empty()) {
    findings.push_back({SimExe::kSettingsEntry, "[cSettings] DATA is empty: the reader skips the whole book set-up "
                                     "(no toolbar, no first page)",
                        false});
  }
}

void CheckSplashSeconds(const BookFacts& facts, std::vector<Finding>& findings) {
  // A splash time that is absent or empty gives no finding; any other text has to be a number.
  if (!facts.splashSeconds || facts.splashSeconds->empty()) return;
  if (!settings::TryStrToInt(*facts.splashSeconds)) {
    findings.push_back({SimExe::kSplashSecondsEntry, "the splash time " + Quoted(*facts.splashSeconds) +
                                         " is not a number: the reader stops its start-up there"});
  }
}

}  // namespace

// There are three kinds of answer: nothing when the reference is not to an entry of the book, an
// empty text when ".." climbs above the top, and otherwise the upper-cased path. From
// "docs/a.htm", "../img/b.gif#x" gives "IMG/B.GIF".
std::optional<std::string> ReferencedEntry(const std::string& page, const std::string& reference) {
  std::string target(settings::Trim(reference));
  const std::string upper = UpperCaseAscii(target);
  bool fromTop = false;
  if (upper.compare(0, kBookAddress.size(), kBookAddress) == 0) {
    // What follows the address is a path from the book's top, whatever folder the page is in.
    target = target.substr(kBookAddress.size());
    fromTop = true;
  } else {
    // Anything with a scheme ("http:", "mailto:", "data:") is not the book's.
    const std::size_t colon = target.find(':');
    // A colon marks a scheme only when no "/", "?" or "#" stands before it: "mailto:x" is left
    // alone, while "a/b:c" is a path. Without any of the three, find_first_of gives npos, which is
    // greater than every position.
    if (colon != std::string::npos && target.find_first_of("/?#") > colon) return std::nullopt;
  }
  // Without "#" or "?" the position is npos and the whole text is kept.
  target = target.substr(0, target.find_first_of("#?"));
  if (target.empty()) return std::nullopt;  // an anchor or query of the page itself
  target = Slashed(ReplaceAll(target, "%20", " "));
  if (target.front() == '/') fromTop = true;
  std::string path = target;
  if (!fromTop) {
    const std::string folder = Slashed(page);
    const std::size_t slash = folder.rfind('/');
    // The slash is kept with the folder: "docs/a.htm" and "b.htm" give "docs/b.htm". A page at the
    // top has no slash, so the target stands as it is.
    if (slash != std::string::npos) path = folder.substr(0, slash + 1) + target;
  }
  const auto normalised = Normalised(path);
  if (!normalised) return std::string();
  return UpperCaseAscii(*normalised);
}

// Letter case is not changed here although lookups use upper-cased names, so the names have to
// come in upper case, as the archive stores them. Names that climb above the top are left out,
// since no resolved reference can reach them.
ReachableEntries::ReachableEntries(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (const auto path = Normalised(Slashed(name))) m_entries.insert(*path);
  }
}

// Tries the name as it is first, then the forms it may be stored under, then the name with its
// escapes decoded.
bool ReachableEntries::Holds(const std::string& entry) const {
  if (m_entries.count(entry)) return true;
  std::vector<std::string> names = archive::StoredNameCandidates(entry);
  names.push_back(platform::system::DecodeUrlEscapes(entry));
  for (const std::string& name : names)
    if (m_entries.count(UpperCaseAscii(name))) return true;
  return false;
}

std::vector<Finding> CheckReferences(const ReachableEntries& entries, const std::string& page,
                                     const std::vector<std::string>& references) {
  std::vector<Finding> findings;
  std::set<std::string> reported;
  for (const std::string& reference : references) {
    const auto entry = ReferencedEntry(page, reference);
    // Repeats are recognised by the reference as written, so a broken link used ten times on a
    // page gives one finding, but two spellings of the same target give two. Good references are
    // not recorded, as the insertion comes last in the test.
    if (!entry || entries.Holds(*entry) || !reported.insert(reference).second) continue;
    findings.push_back({page, (entry->empty() ? "reference " + Quoted(reference) + " leads out of the book"
                                              : "reference " + Quoted(reference) + " leads to no entry")});
  }
  return findings;
}

std::vector<Finding> CheckForAuthors(const BookFacts& facts) {
  std::vector<Finding> findings;
  const ReachableEntries entries(facts.names);
  CheckNames(facts, findings);
  CheckSettings(facts, findings);
  CheckSplashSeconds(facts, findings);
  // Home is a settings key, so without settings there is nothing to check, and CheckSettings has
  // already said that they are missing.
  if (facts.settings) CheckHome(facts, settings::ParseBookSettings(*facts.settings), entries, findings);
  CheckPageList(facts, entries, findings);
  findings.insert(findings.end(), facts.references.begin(), facts.references.end());
  return findings;
}

}  // namespace pack
