#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Finding entries in an image the way the reader's lookup rules say: the
// first "#1!#" + name + 0xB6 and the first "!2!#" + name, each searched from
// the image's first byte.
namespace SimExe {

// Where an entry's compressed data lie. When the end marker is missing or
// does not come after the data start, dataEnd equals dataStart.
struct EntryLocation {
  std::size_t dataStart = 0;
  std::size_t dataEnd = 0;
};

// An index of the marker positions of one image, built in a single pass so
// that a lookup does not search the whole image. Its answers are exactly
// those of the two searches from the first byte. The image must outlive it.
class EntryIndex {
 public:
  explicit EntryIndex(std::string_view image);

  // The entry stored under exactly these bytes (no case folding here), or
  // nothing when the image holds no entry marker for them.
  std::optional<EntryLocation> Locate(std::string_view storedName) const;

  // Opening and closing texts found in the image, overlapping ones included.
  std::size_t MarkerCount() const { return m_markerCount; }
  // Bytes the index keeps.
  std::size_t MemoryBytes() const;

  // Names longer than this are answered by searching the image directly.
  static constexpr std::size_t kLongestIndexedName = 1024;
  // Images larger than this are scanned on several cores, one stretch of
  // about this size per thread at least.
  static constexpr std::size_t kBytesPerScanThread = std::size_t{4} << 20;

 private:
  // A distinct name that follows an opening text, by the first place it does.
  struct Name {
    std::uint64_t opening;   // position of the opening text
    std::uint64_t closing;   // first closing text followed by the name, or kNone
    std::uint32_t length;
    std::uint32_t parent;    // longest other name that is a prefix of this one, or kNoParent
  };
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  static constexpr std::uint32_t kNoParent = ~std::uint32_t{0};

  struct Found;
  static void Scan(std::string_view image, std::size_t from, std::size_t to, Found& found);
  std::string_view NameBytes(const Name& name) const;
  EntryLocation LocationOf(std::uint64_t opening, std::size_t length, std::uint64_t closing) const;

  std::string_view m_image;
  std::vector<Name> m_names;  // sorted by their bytes
  std::size_t m_markerCount = 0;
};

}  // namespace SimExe
