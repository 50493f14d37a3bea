#pragma once

#include <string>
#include <string_view>

// The names of the reader's own entries, for the reader and the tools alike.
namespace SimExe {

// The extension that makes an entry internal: never a page, never extracted.
inline constexpr char kInternalExtension[] = ".MOXE";

inline constexpr char kSettingsEntry[] = "XSE1.MOXE";
inline constexpr char kPageListEntry[] = "XSE2.MOXE";
inline constexpr char kSplashPictureEntry[] = "XSE0.MOXE";
inline constexpr char kSplashSecondsEntry[] = "XSEI.MOXE";
inline constexpr char kLogoEntry[] = "LOGO.MOXE";

// The glyph of toolbar button 1 to 9: "B1.MOXE" to "B9.MOXE".
inline std::string GlyphEntry(int button) {
  return std::string("B").append(1, static_cast<char>('0' + button)).append(kInternalExtension);
}

}  // namespace SimExe
