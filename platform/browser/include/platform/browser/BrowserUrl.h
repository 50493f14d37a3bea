#pragma once

#include <string>

#include "platform/system/Text.h"

namespace platform::browser {

std::string Utf16ToUtf8(const platform::system::WideString& text);
platform::system::WideString Utf8ToUtf16(const std::string& text);

// The URL a navigation loads for the text it was given: a bare absolute
// path names a local file and becomes a file: URL (a "#" in it begins the
// fragment); anything else is kept.
std::string UrlFromText(const std::string& text);

// True when the URL's scheme is `scheme`, letters in any case.
bool HasScheme(const std::string& url, const std::string& scheme);

// The local path of a file: URL with its escapes decoded; empty when the
// URL is not a file: URL with an absolute path.
std::string FilePathFromUrl(const std::string& url);

}  // namespace platform::browser
