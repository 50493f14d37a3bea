#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

// The marker texts of a book as it is written, so that the writer can answer
// "where is the first opening (or closing) text followed by these bytes?"
// the way the reader's search from the first byte answers it, without
// keeping the book. Every occurrence of either text is kept with the bytes
// that follow it, up to the longest name of the book plus one.
class MarkerLog {
 public:
  enum class Text { Opening, Closing };

  explicit MarkerLog(std::size_t longestName);

  // The next bytes of the book.
  void Feed(std::string_view bytes);
  // Forgets everything from position size on. tail holds the (up to three)
  // bytes just before size, for texts that straddle the cut.
  void CutTo(std::uint64_t size, std::string_view tail);

  // The first position of the text followed by exactly these bytes.
  std::optional<std::uint64_t> First(Text text, std::string_view following) const;
  // Every position of the opening text, in order.
  const std::vector<std::uint64_t>& Openings() const { return m_openings; }
  std::uint64_t Size() const { return m_size; }

 private:
  struct Occurrence {
    std::uint64_t position;
    Text text;
    std::string following;
  };
  void Record(std::uint64_t position, Text text);
  void Complete(Occurrence occurrence);

  std::size_t m_keep;
  std::uint64_t m_size = 0;
  std::string m_tail;  // the last bytes fed, up to three
  // Occurrences whose following bytes are all there, by those bytes.
  std::map<std::string, std::vector<std::uint64_t>> m_complete[2];
  // Occurrences still waiting for following bytes, in order.
  std::vector<Occurrence> m_pending;
  std::vector<std::uint64_t> m_openings;
};

}  // namespace archive
