#pragma once

#include <cstddef>

// The byte texts that frame an archive entry.
namespace SimExe {

// The opening text of an entry marker, followed by a zero byte. The reader's
// program file must hold these four bytes exactly once ahead of the archive,
// so this is the only copy: code compares against it at run time instead of
// spelling the bytes out, which would let the compiler put them into the
// machine code as an immediate operand.
extern const char kEntryOpening[];

// The closing text of an end marker.
extern const char kEntryClosing[];

inline constexpr std::size_t kMarkerTextLength = 4;

// The byte that ends the name in an entry marker.
inline constexpr unsigned char kNameTerminator = 0xB6;

}  // namespace SimExe
