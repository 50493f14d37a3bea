#include "archive/EntryIndex.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "MarkerScan.h"
#include "archive/EntryMarkers.h"

namespace SimExe {
namespace {

std::size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

std::size_t FindFrom(std::string_view image, std::string_view pattern) {
  const void* hit = memmem(image.data(), image.size(), pattern.data(), pattern.size());
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - image.data());
}

// The two searches from the first byte, for names the index does not hold.
std::optional<EntryLocation> LocateBySearch(std::string_view image, std::string_view storedName) {
  std::string opening(kEntryOpening, kMarkerTextLength);
  opening.append(storedName);
  opening.push_back(static_cast<char>(kNameTerminator));
  const std::size_t found = FindFrom(image, opening);
  if (found == std::string_view::npos) return std::nullopt;
  EntryLocation location;
  location.dataStart = found + opening.size();
  location.dataEnd = location.dataStart;
  std::string closing(kEntryClosing, kMarkerTextLength);
  closing.append(storedName);
  const std::size_t end = FindFrom(image, closing);
  if (end != std::string_view::npos && end > location.dataStart) location.dataEnd = end;
  return location;
}

}  // namespace

EntryIndex::EntryIndex(std::string_view image) : m_image(image) {
  std::vector<std::uint64_t> closings;
  detail::ForEachMarker(
      image, image.size(),
      [&](std::size_t p) {
        ++m_markerCount;
        // The name runs to the next terminator; a name holding a terminator
        // can never match here, and longer names are searched directly.
        const std::size_t nameStart = p + kMarkerTextLength;
        const std::size_t window = std::min(image.size() - nameStart, kLongestIndexedName + 1);
        const void* end = std::memchr(image.data() + nameStart, kNameTerminator, window);
        if (end == nullptr) return;
        const auto length = static_cast<std::uint32_t>(static_cast<const char*>(end) - (image.data() + nameStart));
        m_names.push_back(Name{p, kNone, length, kNoParent});
      },
      [&](std::size_t p) {
        ++m_markerCount;
        closings.push_back(p);
      });

  // Sorted by bytes; among equal names the first in the image stays.
  std::stable_sort(m_names.begin(), m_names.end(),
                   [&](const Name& a, const Name& b) { return NameBytes(a) < NameBytes(b); });
  m_names.erase(std::unique(m_names.begin(), m_names.end(),
                            [&](const Name& a, const Name& b) { return NameBytes(a) == NameBytes(b); }),
                m_names.end());
  m_names.shrink_to_fit();

  // In sorted order a name's prefixes come before it, so a stack holds the
  // chain of prefixes of the name last seen.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t i = 0; i < m_names.size(); ++i) {
    const std::string_view bytes = NameBytes(m_names[i]);
    while (!chain.empty() && !bytes.starts_with(NameBytes(m_names[chain.back()]))) chain.pop_back();
    m_names[i].parent = chain.empty() ? kNoParent : chain.back();
    chain.push_back(i);
  }

  // The end marker of a name is the first closing text followed by it. Each
  // closing text, in file order, claims every name not yet claimed that the
  // following bytes start with: those are the longest such name and its
  // chain of prefixes. A claimed name's prefixes were claimed with it, so the
  // walk stops at the first claimed one.
  for (const std::uint64_t c : closings) {
    const std::size_t followStart = c + kMarkerTextLength;
    const std::string_view follow =
        image.substr(followStart, std::min(image.size() - followStart, kLongestIndexedName));
    auto after = std::upper_bound(m_names.begin(), m_names.end(), follow,
                                  [&](std::string_view text, const Name& name) { return text < NameBytes(name); });
    if (after == m_names.begin()) continue;
    auto j = static_cast<std::uint32_t>(after - m_names.begin() - 1);
    const std::size_t common = CommonPrefixLength(NameBytes(m_names[j]), follow);
    while (j != kNoParent && m_names[j].length > common) j = m_names[j].parent;
    while (j != kNoParent && m_names[j].closing == kNone) {
      m_names[j].closing = c;
      j = m_names[j].parent;
    }
  }
}

std::string_view EntryIndex::NameBytes(const Name& name) const {
  return m_image.substr(name.opening + kMarkerTextLength, name.length);
}

EntryLocation EntryIndex::LocationOf(std::uint64_t opening, std::size_t length, std::uint64_t closing) const {
  EntryLocation location;
  location.dataStart = opening + kMarkerTextLength + length + 1;
  location.dataEnd = location.dataStart;
  if (closing != kNone && closing > location.dataStart) location.dataEnd = closing;
  return location;
}

std::optional<EntryLocation> EntryIndex::Locate(std::string_view storedName) const {
  if (storedName.size() > kLongestIndexedName ||
      storedName.find(static_cast<char>(kNameTerminator)) != std::string_view::npos) {
    return LocateBySearch(m_image, storedName);
  }
  auto found = std::lower_bound(m_names.begin(), m_names.end(), storedName,
                                [&](const Name& name, std::string_view text) { return NameBytes(name) < text; });
  if (found == m_names.end() || NameBytes(*found) != storedName) return std::nullopt;
  return LocationOf(found->opening, found->length, found->closing);
}

std::size_t EntryIndex::MemoryBytes() const { return sizeof(*this) + m_names.capacity() * sizeof(Name); }

}  // namespace SimExe
