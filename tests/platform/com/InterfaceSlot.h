#pragma once

#include <cstddef>
#include <cstring>

namespace comtest {

#if defined(__GXX_ABI_VERSION)
// Under the Itanium C++ ABI (g++ on Linux and mingw-w64 alike) a pointer to
// a virtual member holds 1 + the byte offset of its slot in the table.
template <class Member>
std::ptrdiff_t SlotOf(Member member) {
  std::ptrdiff_t words[sizeof(Member) / sizeof(std::ptrdiff_t)];
  static_assert(sizeof words == sizeof member);
  std::memcpy(words, &member, sizeof member);
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
#endif

}  // namespace comtest
