/*
 * Turns the paths written in a book's files into entry names and back. Entry names are split at
 * "/" into parts, worked on as a list and joined again, without touching the file system. A
 * reference is first trimmed and sorted out as external or not, then its path is percent-decoded
 * and resolved against the folder of the entry that holds it. An empty optional means that there
 * is no usable entry name.
 */
#include "pack/ImportPaths.h"

#include <algorithm>
#include <vector>

#include "platform/system/Paths.h"

namespace pack {

namespace {

std::vector<std::string> SplitParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Drops "." parts, so "./a/b" gives "a/b", but refuses "..", a leading "/" and empty parts, so
// "a//b" and "a/" give nothing.
std::optional<std::string> SafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> kept;
  for (const std::string& part : SplitParts(name)) {
    if (part == "..") return std::nullopt;
    if (part == ".") continue;
    if (part.empty()) return std::nullopt;
    kept.push_back(part);
  }
  if (kept.empty()) return std::nullopt;
  return JoinParts(kept);
}

// Changes only the bytes a to z, so the length stays the same and UTF-8 sequences are left alone.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string PercentDecode(const std::string& text) { return platform::system::DecodeUrlEscapes(text); }

bool IsExternalReference(const std::string& reference) {
  if (reference.rfind("//", 0) == 0) return true;
  // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
  if (reference.empty() || !IsAsciiLetter(reference.front())) return false;
  // The scan ends at the first character a scheme cannot hold: "mailto:x" is external, "notes/a:b"
  // is not, as "/" comes before the colon.
  for (char c : reference) {
    if (c == ':') return true;
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// A leading "/" starts at the book's root, anything else in fromEntry's folder: from "t/a.htm",
// "../i/p.png" gives "i/p.png". One more ".." would climb above the root and gives nothing.
std::optional<std::string> ResolveEntryPath(const std::string& fromEntry, const std::string& path) {
  std::vector<std::string> parts;
  std::string relative = path;
  if (!relative.empty() && relative.front() == '/') {
    relative.erase(0, 1);
  } else {
    parts = SplitParts(fromEntry);
    parts.pop_back();  // the entry's own name
  }
  for (const std::string& part : SplitParts(relative)) {
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (part != "." && !part.empty()) {
      parts.push_back(part);
    }
  }
  if (parts.empty()) return std::nullopt;
  return JoinParts(parts);
}

std::optional<EntryReference> ReadEntryReference(const std::string& fromEntry, const std::string& reference) {
  std::size_t begin = 0;
  std::size_t end = reference.size();
  while (begin < end && static_cast<unsigned char>(reference[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(reference[end - 1]) <= ' ') --end;
  const std::string trimmed = reference.substr(begin, end - begin);
  if (trimmed.empty() || trimmed.front() == '#' || IsExternalReference(trimmed)) return std::nullopt;
  // Cut before decoding, so that an escaped "%23" stays part of the file name instead of starting
  // a fragment.
  const std::size_t pathEnd = std::min(trimmed.find_first_of("?#"), trimmed.size());
  EntryReference read{trimmed.substr(0, pathEnd), {}, trimmed.substr(pathEnd)};
  const std::optional<std::string> target = ResolveEntryPath(fromEntry, PercentDecode(read.written));
  if (!target) return std::nullopt;
  read.target = *target;
  return read;
}

std::string RelativePath(const std::string& fromEntry, const std::string& toEntry) {
  std::vector<std::string> from = SplitParts(fromEntry);
  from.pop_back();  // the entry's own name
  const std::vector<std::string> to = SplitParts(toEntry);
  // The target's last part is never counted as common, so the result always ends in the file's
  // name. From "a/b/x.htm" to "a/c/y.htm" one part is common, which gives "../c/y.htm".
  std::size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::vector<std::string> parts(from.size() - common, "..");
  parts.insert(parts.end(), to.begin() + static_cast<std::ptrdiff_t>(common), to.end());
  return JoinParts(parts);
}

}  // namespace pack
