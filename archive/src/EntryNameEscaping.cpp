#include "archive/EntryNameEscaping.h"

#include <algorithm>

#include "archive/EntryMarkers.h"
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace archive {

namespace {

constexpr unsigned char kTerminator = SimExe::kNameTerminator;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

void AppendEscape(std::string& out, char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// Whether the name, inside its markers, makes the reader see a marker
// that is not one: it holds an opening or closing text, it ends with the
// start of an opening text (the next entry's completes it), or it begins
// with the end of one (after the closing text before it). The marker
// texts are compared with the reader's one copy of them.
bool MakesStrayMarker(std::string_view name) {
  const std::string_view opening(SimExe::kEntryOpening, SimExe::kMarkerTextLength);
  const std::string_view closing(SimExe::kEntryClosing, SimExe::kMarkerTextLength);
  return name.find(opening) != std::string_view::npos || name.find(closing) != std::string_view::npos ||
         name.ends_with(opening.substr(0, 3)) || name.starts_with(opening.substr(1));
}

}  // namespace

bool ArchiveCanHoldName(std::string_view name) {
  return !name.empty() && name.find(static_cast<char>(kTerminator)) == std::string_view::npos &&
         !IsBlankOrControl(name.front()) && !IsBlankOrControl(name.back()) && !MakesStrayMarker(name);
}

std::string EscapedEntryName(std::string_view name) {
  if (name.empty() || ArchiveCanHoldName(name)) return std::string(name);
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end && IsBlankOrControl(name[begin])) ++begin;
  while (end > begin && IsBlankOrControl(name[end - 1])) --end;
  // A marker made of the name goes with its "#" escaped.
  const bool escapeHashes = MakesStrayMarker(name);
  std::string out;
  for (std::size_t i = 0; i < begin; ++i) AppendEscape(out, name[i]);
  for (std::size_t i = begin; i < end;) {
    const std::size_t length = std::max<std::size_t>(1, platform::system::Utf8SequenceLength(name, i));
    const std::string_view character = name.substr(i, std::min(length, end - i));
    if (character.find(static_cast<char>(kTerminator)) != std::string_view::npos ||
        (escapeHashes && character == "#")) {
      for (char c : character) AppendEscape(out, c);
    } else {
      out.append(character);
    }
    i += character.size();
  }
  for (std::size_t i = end; i < name.size(); ++i) AppendEscape(out, name[i]);
  return out;
}

std::string AuthorEntryName(std::string_view stored) {
  if (stored.find('%') == std::string_view::npos) return std::string(stored);
  std::string author = platform::system::DecodeUrlEscapes(stored);
  if (author != stored && EscapedEntryName(author) == stored) return author;
  return std::string(stored);
}

std::vector<std::string> StoredNameCandidates(std::string_view requested) {
  std::vector<std::string> candidates;
  const auto add = [&candidates](std::string name) {
    if (!ArchiveCanHoldName(name)) return;
    if (std::find(candidates.begin(), candidates.end(), name) == candidates.end())
      candidates.push_back(std::move(name));
  };
  add(std::string(requested));
  add(EscapedEntryName(requested));
  if (requested.find('%') != std::string_view::npos) {
    std::string decoded = platform::system::DecodeUrlEscapes(requested);
    if (AuthorEntryName(decoded) != decoded) add(std::move(decoded));
  }
  return candidates;
}

}  // namespace archive
