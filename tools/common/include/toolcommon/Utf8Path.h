#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace toolcommon {

// The tools carry paths as UTF-8 text. std::filesystem reads a narrow string
// in the system's 8-bit code page on Windows, which loses every name outside
// it, so paths meet std::filesystem only through these.

// The path that UTF-8 text names.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path as UTF-8 text, with the system's own separators.
std::string Utf8FromPath(const std::filesystem::path& path);

// The path as UTF-8 text with "/" between its levels, the form of entry
// names.
std::string GenericUtf8FromPath(const std::filesystem::path& path);

}  // namespace toolcommon
