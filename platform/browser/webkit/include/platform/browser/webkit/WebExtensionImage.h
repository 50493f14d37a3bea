#pragma once

#include <string_view>

namespace platform::browser::webkit {

// The web extension module the program carries, as the build made it, and
// the SHA-256 of those bytes in small hex digits. The source is made by the
// build (cmake/EmbedWebExtension.cmake).
std::string_view WebExtensionImage();
std::string_view WebExtensionImageSha256();

}  // namespace platform::browser::webkit
