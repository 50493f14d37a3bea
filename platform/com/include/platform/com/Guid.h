#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// A 128-bit identifier of a class or an interface.
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr std::strong_ordering operator<=>(const GUID&, const GUID&) = default;
};

using CLSID = GUID;
using IID = GUID;

inline constexpr GUID GUID_NULL{};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capital hexadecimal digits.
std::string GuidToString(const GUID& guid);

// Reads the braced form; hexadecimal digits in either case. Nothing for any
// other text (missing braces, wrong group lengths, stray characters).
std::optional<GUID> GuidFromString(std::string_view text);

struct GuidHash {
  std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace platform::com
