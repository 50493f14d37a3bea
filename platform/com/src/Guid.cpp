/*
 * Turns GUIDs into their braced text form and back, and hashes them. Parsing checks the length,
 * the braces and the dashes first and then reads digits at fixed offsets, which is why the digit
 * reader does no bounds check of its own. Text is written with upper-case digits, while both cases
 * are read.
 */
#include "platform/com/Guid.h"

#include <cstdio>

namespace platform::com {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads count hex digits at text[at]; false when any is not a digit.
bool ReadHex(std::string_view text, std::size_t at, std::size_t count, std::uint64_t& value) {
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexValue(text[at + i]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up by four bits: "1F" gives 1 * 16 + 15 = 31.
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace

std::string GuidToString(const GUID& guid) {
  // 38 characters and the terminating zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

std::optional<GUID> GuidFromString(std::string_view text) {
  // {8-4-4-4-12}: 38 characters with the braces.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  for (std::size_t dash : {9u, 14u, 19u, 24u})
    if (text[dash] != '-') return std::nullopt;
  GUID guid;
  std::uint64_t value = 0;
  if (!ReadHex(text, 1, 8, value)) return std::nullopt;
  guid.Data1 = static_cast<std::uint32_t>(value);
  if (!ReadHex(text, 10, 4, value)) return std::nullopt;
  guid.Data2 = static_cast<std::uint16_t>(value);
  if (!ReadHex(text, 15, 4, value)) return std::nullopt;
  guid.Data3 = static_cast<std::uint16_t>(value);
  // The dash at 24 separates the second pair, at 22, from the third, at 25; the last pair ends
  // just before the brace at 37.
  const std::size_t byteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!ReadHex(text, byteStarts[i], 2, value)) return std::nullopt;
    guid.Data4[i] = static_cast<std::uint8_t>(value);
  }
  return guid;
}

std::size_t GuidHash::operator()(const GUID& guid) const noexcept {
  std::size_t hash = guid.Data1;
  // Multiplication binds tighter than ^, so the hash is multiplied first and the next field mixed
  // in after.
  hash = hash * 1000003u ^ guid.Data2;
  hash = hash * 1000003u ^ guid.Data3;
  for (std::uint8_t byte : guid.Data4) hash = hash * 1000003u ^ byte;
  return hash;
}

}  // namespace platform::com
