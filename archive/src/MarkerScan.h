#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/EntryMarkers.h"

namespace SimExe::detail {

// Calls onOpening(p) for every position p in [from, limit) where the opening
// text starts and onClosing(p) where the closing text starts, in increasing
// order, overlapping occurrences included. Both texts end in "!#", so the
// scan looks for that pair sixteen bytes at a time and checks the two bytes
// in front. The leading bytes are read from the shared constants at run time.
template <typename OnOpening, typename OnClosing>
void ForEachMarkerBetween(std::string_view image, std::size_t from, std::size_t limit, OnOpening onOpening,
                          OnClosing onClosing) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  const std::size_t size = image.size();
  if (size < kMarkerTextLength) return;
  if (limit > size - kMarkerTextLength + 1) limit = size - kMarkerTextLength + 1;
  if (from >= limit) return;
  const unsigned char open0 = static_cast<unsigned char>(kEntryOpening[0]);
  const unsigned char open1 = static_cast<unsigned char>(kEntryOpening[1]);
  const unsigned char bang = static_cast<unsigned char>(kEntryClosing[2]);
  const unsigned char hash = static_cast<unsigned char>(kEntryClosing[3]);
  const unsigned char close0 = static_cast<unsigned char>(kEntryClosing[0]);
  const unsigned char close1 = static_cast<unsigned char>(kEntryClosing[1]);

  // q is the position of the "!" of a candidate; its marker starts at q - 2.
  auto examine = [&](std::size_t q) {
    const std::size_t p = q - 2;
    if (bytes[p] == open0 && bytes[p + 1] == open1) {
      onOpening(p);
    } else if (bytes[p] == close0 && bytes[p + 1] == close1) {
      onClosing(p);
    }
  };
  // Candidates q run from from + 2 to limit + 1.
  std::size_t q = from + 2;
  const std::size_t qEnd = limit + 2;
#if defined(__SSE2__)
  const __m128i bangs = _mm_set1_epi8(static_cast<char>(bang));
  const __m128i hashes = _mm_set1_epi8(static_cast<char>(hash));
  // Each round reads bytes q .. q + 32, all inside the image.
  while (q + 33 <= size && q + 32 <= qEnd) {
    const auto* at = reinterpret_cast<const __m128i*>(bytes + q);
    const __m128i a0 = _mm_loadu_si128(at);
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q + 1));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q + 16));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + q + 17));
    const __m128i hit0 = _mm_and_si128(_mm_cmpeq_epi8(a0, bangs), _mm_cmpeq_epi8(b0, hashes));
    const __m128i hit1 = _mm_and_si128(_mm_cmpeq_epi8(a1, bangs), _mm_cmpeq_epi8(b1, hashes));
    const __m128i any = _mm_or_si128(hit0, hit1);
    if (_mm_movemask_epi8(any) != 0) {
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit0)) |
                      (static_cast<unsigned>(_mm_movemask_epi8(hit1)) << 16);
      while (mask != 0) {
        examine(q + static_cast<std::size_t>(__builtin_ctz(mask)));
        mask &= mask - 1;
      }
    }
    q += 32;
  }
#endif
  for (; q < qEnd; ++q) {
    if (bytes[q] == bang && bytes[q + 1] == hash) examine(q);
  }
}

// The same over [0, limit).
template <typename OnOpening, typename OnClosing>
void ForEachMarker(std::string_view image, std::size_t limit, OnOpening onOpening, OnClosing onClosing) {
  ForEachMarkerBetween(image, 0, limit, onOpening, onClosing);
}

}  // namespace SimExe::detail
