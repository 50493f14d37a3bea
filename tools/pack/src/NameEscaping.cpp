/*
 * Keeps references working when the archive stores some pages under other names than they were
 * given. The constructor works out which names change and records each under its form in ASCII
 * capitals; the other members only read that table, to rewrite links inside entries, lines of the
 * page list and the home page in the settings.
 */
#include "pack/NameEscaping.h"

#include <set>

#include "archive/EntryNameEscaping.h"
#include "pack/EntryRewriting.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"
#include "settings/Trim.h"

namespace pack {

namespace {

std::string Trimmed(const std::string& text) { return std::string(settings::Trim(text)); }

bool SameAscii(const std::string& a, const char* b) { return AsciiUpper(a) == AsciiUpper(b); }

// The text's lines with their ends ("\r\n", "\n" or none for the last).
std::vector<std::pair<std::string, std::string>> LinesWithEnds(const std::string& text) {
  // Joining the pairs again gives the text back byte for byte, so untouched lines keep their own
  // kind of end. "a\r\nb" gives ("a", "\r\n") and ("b", ""); an empty text gives no pairs.
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t next = newline == std::string::npos ? text.size() : newline + 1;
    std::size_t end = newline == std::string::npos ? text.size() : newline;
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start), text.substr(end, next - end));
    start = next;
  }
  return lines;
}

}  // namespace

EscapedNames::EscapedNames(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  // All names go in before the first check, so an escaped form is also refused when the page it
  // collides with comes later in the list.
  for (const std::string& name : names) taken.insert(AsciiUpper(name));
  for (const std::string& name : names) {
    const std::string stored = archive::EscapedEntryName(name);
    if (stored == name) continue;
    if (taken.count(AsciiUpper(stored))) {
      throw PackError(name + ": the archive cannot hold this name as it is, and its escaped form " + stored +
                      " is the name of another page");
    }
    m_stored.emplace(AsciiUpper(name), stored);
    m_changed.emplace_back(name, stored);
  }
}

std::string EscapedNames::StoredName(const std::string& name) const {
  const auto found = m_stored.find(AsciiUpper(name));
  return found == m_stored.end() ? name : found->second;
}

std::optional<std::string> EscapedNames::RewriteEntry(const std::string& name, const std::string& content) const {
  if (Empty()) return std::nullopt;
  // References are read against the old name, which they were written for, but new relative paths
  // start from the stored name.
  const std::string from = StoredName(name);
  const ReferenceRewriter rewrite = [this, &name, &from](const std::string& reference) -> std::optional<std::string> {
    const std::optional<EntryReference> read = ReadEntryReference(name, reference);
    if (!read) return std::nullopt;
    const auto stored = m_stored.find(AsciiUpper(read->target));
    if (stored == m_stored.end()) return std::nullopt;
    const std::string path =
        !read->written.empty() && read->written.front() == '/' ? "/" + stored->second : RelativePath(from, stored->second);
    std::string rewritten = AddressOfEntryPath(path) + read->rest;
    if (rewritten == read->written + read->rest) return std::nullopt;
    return rewritten;
  };
  return RewriteEntryReferences(name, content, rewrite);
}

std::optional<std::string> EscapedNames::StoredForLine(const std::string& line) const {
  // A line names its page trimmed, unless the name itself has blanks at
  // its ends.
  auto found = m_stored.find(AsciiUpper(line));
  if (found == m_stored.end()) found = m_stored.find(AsciiUpper(Trimmed(line)));
  if (found == m_stored.end()) return std::nullopt;
  return found->second;
}

std::string EscapedNames::RewritePageList(const std::string& text) const {
  if (Empty()) return text;
  std::string out;
  for (const auto& [line, end] : LinesWithEnds(text)) {
    const std::optional<std::string> stored = StoredForLine(line);
    // A replaced line is the stored name alone, without blanks that stood around the old one; its
    // line end stays.
    out += (stored ? *stored : line) + end;
  }
  return out;
}

std::string EscapedNames::RewriteSettings(const std::string& text) const {
  if (Empty()) return text;
  std::string out;
  bool inSettings = false;
  for (const auto& [line, end] : LinesWithEnds(text)) {
    const std::string trimmed = Trimmed(line);
    // The size is tested first: front() and back() need a non-empty string, and size() - 2 must
    // not wrap around.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      // Each section header sets the flag anew, so a home line in another section is left alone.
      inSettings = SameAscii(Trimmed(trimmed.substr(1, trimmed.size() - 2)), "cSettings");
    } else if (const std::size_t equals = line.find('=');
               inSettings && equals != std::string::npos && SameAscii(Trimmed(line.substr(0, equals)), "home")) {
      // Only what follows the equals sign is replaced; the key keeps its spelling and spacing.
      if (const std::optional<std::string> stored = StoredForLine(line.substr(equals + 1))) {
        out += line.substr(0, equals + 1) + *stored + end;
        continue;
      }
    }
    out += line + end;
  }
  return out;
}

std::vector<std::string> EscapedNames::Notes() const {
  std::vector<std::string> notes;
  for (const auto& [name, stored] : m_changed) {
    notes.push_back(name + " is stored as " + stored +
                    ": the book's archive cannot hold its name as it is; the links to it are rewritten");
  }
  return notes;
}

// A percent sign is encoded too, so that decoding the address once gives the path back: "a%20b"
// becomes "a%2520b", and a blank (0x20) becomes "%20" from its two half-bytes. Slashes and bytes
// from 0x80 up pass unchanged.
std::string AddressOfEntryPath(const std::string& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string address;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '#' || c == '?' || byte <= 0x20 || byte == 0x7F) {
      address += '%';
      address += kDigits[byte >> 4];
      address += kDigits[byte & 0x0F];
    } else {
      address += c;
    }
  }
  return address;
}

}  // namespace pack
