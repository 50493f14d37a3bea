#pragma once

#include <cstdint>

namespace platform::system {

// Byte number n (counted from 1) of the program's own module image as it is
// mapped in memory: byte 1 is the first byte of its header, so bytes 1 to 4
// read "\x7fELF" on Linux and bytes 1 to 2 "MZ" on Windows. For n below 1
// the answer is the low byte of n itself.
// Raises Exception ("Module image offset out of range") for an n past the
// mapped image or inside a hole between its segments.
std::uint8_t LoadedImageByte(std::int64_t n);

}  // namespace platform::system
