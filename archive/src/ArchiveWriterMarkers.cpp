/*
 * Remembers where the two marker texts occur in a growing run of bytes, and what follows each, so
 * that a first-occurrence search need not read the book again. Feed finds the texts, including
 * those that span two calls, and hands each occurrence its following bytes as they arrive. An
 * occurrence waits in m_pending until it has m_keep of them, then moves to an ordered map under
 * those bytes. First searches both places. CutTo takes back the end of the log, which can turn
 * completed occurrences into waiting ones.
 */
#include "ArchiveWriterMarkers.h"

#include <algorithm>

#include "archive/EntryMarkers.h"

namespace archive {
namespace {

constexpr std::size_t kTextLength = SimExe::kMarkerTextLength;

std::string_view TextBytes(MarkerLog::Text text) {
  return {text == MarkerLog::Text::Opening ? SimExe::kEntryOpening : SimExe::kEntryClosing, kTextLength};
}

std::size_t Slot(MarkerLog::Text text) { return text == MarkerLog::Text::Opening ? 0 : 1; }

}  // namespace

// One byte more than the longest name leaves room for the terminator that follows it in an entry
// marker, the longest text First is asked for.
MarkerLog::MarkerLog(std::size_t longestName) : m_keep(longestName + 1) {}

void MarkerLog::Record(std::uint64_t position, Text text) {
  if (text == Text::Opening) m_openings.push_back(position);
  m_pending.push_back(Occurrence{position, text, {}});
}

void MarkerLog::Complete(Occurrence occurrence) {
  m_complete[Slot(occurrence.text)][std::move(occurrence.following)].push_back(occurrence.position);
}

void MarkerLog::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  const std::uint64_t start = m_size;

  // Texts that begin in the bytes fed before and end in these.
  std::string seam = m_tail;
  seam.append(bytes.substr(0, std::min<std::size_t>(bytes.size(), kTextLength - 1)));
  // The tail is shorter than a marker text, so a match starting in it must end in the new bytes,
  // and the search below cannot find it again. With start 1000, a tail of 3 bytes and a match at
  // 1, the position is 998.
  for (std::size_t at = 0; at < m_tail.size() && at + kTextLength <= seam.size(); ++at) {
    for (const Text text : {Text::Opening, Text::Closing}) {
      if (seam.compare(at, kTextLength, TextBytes(text)) == 0) Record(start - m_tail.size() + at, text);
    }
  }
  for (const Text text : {Text::Opening, Text::Closing}) {
    const std::string_view needle = TextBytes(text);
    for (std::size_t at = bytes.find(needle); at != std::string_view::npos; at = bytes.find(needle, at + 1)) {
      Record(start + at, text);
    }
  }
  // Openings are recorded in increasing order, the seam's first; the order
  // of waiting occurrences does not matter.

  m_size += bytes.size();
  // Every waiting occurrence takes what it still lacks from these bytes.
  std::vector<Occurrence> waiting;
  for (Occurrence& occurrence : m_pending) {
    // A waiting occurrence already has every byte up to the old end, so from is never below start
    // and the offset cannot wrap.
    const std::uint64_t from = occurrence.position + kTextLength + occurrence.following.size();
    if (from < m_size) {
      const std::size_t offset = static_cast<std::size_t>(from - start);
      occurrence.following.append(bytes.substr(offset, m_keep - occurrence.following.size()));
    }
    if (occurrence.following.size() == m_keep) {
      Complete(std::move(occurrence));
    } else {
      waiting.push_back(std::move(occurrence));
    }
  }
  m_pending = std::move(waiting);

  std::string tail = m_tail;
  tail.append(bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), kTextLength - 1)));
  m_tail = tail.substr(tail.size() - std::min<std::size_t>(tail.size(), kTextLength - 1));
}

// The log keeps only the last few bytes, so the caller supplies those before the cut. An
// occurrence whose own text reaches past size is dropped; one that only loses following bytes is
// trimmed and waits for new ones.
void MarkerLog::CutTo(std::uint64_t size, std::string_view tail) {
  std::vector<Occurrence> kept;
  const auto keep = [&](Occurrence occurrence) {
    if (occurrence.position + kTextLength > size) return;
    const std::uint64_t room = size - occurrence.position - kTextLength;
    if (occurrence.following.size() > room) occurrence.following.resize(static_cast<std::size_t>(room));
    kept.push_back(std::move(occurrence));
  };
  for (Occurrence& occurrence : m_pending) keep(std::move(occurrence));
  for (const Text text : {Text::Opening, Text::Closing}) {
    auto& complete = m_complete[Slot(text)];
    for (auto it = complete.begin(); it != complete.end();) {
      std::vector<std::uint64_t>& positions = it->second;
      // Positions are in increasing order: the ones the cut touches are last.
      while (!positions.empty() && positions.back() + kTextLength + it->first.size() > size) {
        keep(Occurrence{positions.back(), text, it->first});
        positions.pop_back();
      }
      it = positions.empty() ? complete.erase(it) : std::next(it);
    }
  }
  // Occurrences are completed in the order they wait, so sorting them here keeps each position
  // list increasing, which First and the loop above rely on.
  std::sort(kept.begin(), kept.end(), [](const Occurrence& a, const Occurrence& b) { return a.position < b.position; });
  m_pending = std::move(kept);
  while (!m_openings.empty() && m_openings.back() + kTextLength > size) m_openings.pop_back();
  m_size = size;
  m_tail = std::string(tail.substr(tail.size() - std::min<std::size_t>(tail.size(), kTextLength - 1)));
}

std::optional<std::uint64_t> MarkerLog::First(Text text, std::string_view following) const {
  std::optional<std::uint64_t> first;
  const auto consider = [&](std::uint64_t position) {
    if (!first || position < *first) first = position;
  };
  const auto& complete = m_complete[Slot(text)];
  // Keys with the same beginning stand together in the ordered map, so the walk starts at the
  // first candidate and stops at the first key that differs. The front of each list is its lowest
  // position.
  for (auto it = complete.lower_bound(std::string(following));
       it != complete.end() && std::string_view(it->first).substr(0, following.size()) == following; ++it) {
    consider(it->second.front());
  }
  // Waiting occurrences count too: the end marker just written at the end of the book may have
  // nothing but its name after it.
  for (const Occurrence& occurrence : m_pending) {
    if (occurrence.text == text && std::string_view(occurrence.following).substr(0, following.size()) == following &&
        occurrence.following.size() >= following.size()) {
      consider(occurrence.position);
    }
  }
  return first;
}

}  // namespace archive
