#include "archive/EntryIndex.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "MarkerScan.h"
#include "ScanStretches.h"
#include "archive/EntryMarkers.h"
#include "platform/system/FreeMemory.h"

namespace SimExe {
namespace {

std::size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// The first sixteen bytes of a text, zero-padded, as two numbers that
// compare as the bytes do. Two texts whose keys differ compare as their keys.
struct SortKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  auto operator<=>(const SortKey&) const = default;
};

SortKey KeyOf(std::string_view text) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), sizeof bytes));
  SortKey key;
  for (int i = 0; i < 8; ++i) key.high = (key.high << 8) | bytes[i];
  for (int i = 8; i < 16; ++i) key.low = (key.low << 8) | bytes[i];
  return key;
}

// The first occurrence of pattern in image. Boyer-Moore-Horspool skips
// ahead by up to the pattern's length, so a search through a whole book
// stays far from the byte-by-byte worst case.
std::size_t FindFrom(std::string_view image, std::string_view pattern) {
  const auto hit =
      std::search(image.begin(), image.end(), std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
  return hit == image.end() ? std::string_view::npos : static_cast<std::size_t>(hit - image.begin());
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

// Room kept for one marker per so many bytes of a scanned stretch.
constexpr std::size_t kReservedBytesPerMarker = 2048;

// The lists that building the index needed go back to the system: only
// the index itself stays resident for the rest of the program.
template <typename... Lists>
void ReleaseScratch(Lists&... lists) {
  ((lists = Lists{}), ...);
  platform::system::ReturnFreeMemoryToSystem();
}

}  // namespace

// The markers of one stretch of the image, in file order.
struct EntryIndex::Found {
  std::vector<Name> names;
  std::vector<std::uint64_t> closings;
  std::size_t markers = 0;
};

void EntryIndex::Scan(std::string_view image, std::size_t from, std::size_t to, Found& found) {
  detail::ForEachMarkerBetween(
      image, from, to,
      [&](std::size_t p) {
        ++found.markers;
        // The name runs to the next terminator; a name holding a terminator
        // can never match here, and longer names are searched directly.
        const std::size_t nameStart = p + kMarkerTextLength;
        const std::size_t window = std::min(image.size() - nameStart, kLongestIndexedName + 1);
        const void* end = std::memchr(image.data() + nameStart, kNameTerminator, window);
        if (end == nullptr) return;
        const auto length = static_cast<std::uint32_t>(static_cast<const char*>(end) - (image.data() + nameStart));
        found.names.push_back(Name{p, kNone, length, kNoParent});
      },
      [&](std::size_t p) {
        ++found.markers;
        found.closings.push_back(p);
      });
}

EntryIndex::EntryIndex(std::string_view image) : m_image(image) {
  // A large image is scanned in stretches on several cores: reading the
  // pages of a mapped book is most of the cost. Each marker is found in
  // the stretch where it starts, so the stretches put together in order
  // give the single pass's lists.
  const std::size_t stretches = detail::ScanStretchCount(image.size(), kBytesPerScanThread);
  // The lists are made here, with room for a marker every few kilobytes,
  // so that the threads fill memory of this thread's pool and leave none
  // of their own behind.
  std::vector<Found> parts(stretches);
  for (Found& part : parts) {
    part.names.reserve(image.size() / stretches / kReservedBytesPerMarker + 64);
    part.closings.reserve(image.size() / stretches / kReservedBytesPerMarker + 64);
  }
  detail::ScanInStretches(image.size(), stretches, [&parts, image](std::size_t k, std::size_t from, std::size_t to) {
    Scan(image, from, to, parts[k]);
  });
  std::vector<std::uint64_t> closings;
  for (Found& part : parts) {
    m_markerCount += part.markers;
    m_names.insert(m_names.end(), part.names.begin(), part.names.end());
    closings.insert(closings.end(), part.closings.begin(), part.closings.end());
    part = Found{};
  }

  // Sorted by bytes; among equal names the first in the image stays. The
  // names lie all over the image, so their first sixteen bytes are compared
  // from a table of keys and the image is read only where two keys tie.
  std::vector<SortKey> keys(m_names.size());
  for (std::size_t i = 0; i < m_names.size(); ++i) keys[i] = KeyOf(NameBytes(m_names[i]));
  std::vector<std::uint32_t> order(m_names.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    const int bytes = NameBytes(m_names[a]).compare(NameBytes(m_names[b]));
    return bytes != 0 ? bytes < 0 : a < b;
  });
  std::vector<Name> sorted;
  std::vector<SortKey> sortedKeys;
  sorted.reserve(order.size());
  sortedKeys.reserve(order.size());
  for (const std::uint32_t i : order) {
    if (!sorted.empty() && sortedKeys.back() == keys[i] && NameBytes(sorted.back()) == NameBytes(m_names[i])) continue;
    sorted.push_back(m_names[i]);
    sortedKeys.push_back(keys[i]);
  }
  m_names = std::move(sorted);
  keys = std::move(sortedKeys);
  order = {};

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
    const SortKey followKey = KeyOf(follow);
    std::size_t low = 0;
    std::size_t high = m_names.size();
    // The first name after the following text.
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const bool textBefore =
          followKey != keys[middle] ? followKey < keys[middle] : follow < NameBytes(m_names[middle]);
      if (textBefore) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (low == 0) continue;
    auto j = static_cast<std::uint32_t>(low - 1);
    const std::size_t common = CommonPrefixLength(NameBytes(m_names[j]), follow);
    while (j != kNoParent && m_names[j].length > common) j = m_names[j].parent;
    while (j != kNoParent && m_names[j].closing == kNone) {
      m_names[j].closing = c;
      j = m_names[j].parent;
    }
  }
  ReleaseScratch(keys, closings, chain);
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
