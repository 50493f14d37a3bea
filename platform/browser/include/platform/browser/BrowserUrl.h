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

// The URL as a page wrote it: escaped octets of a character beyond ASCII
// (valid UTF-8) become that character again ("caf%C3%A9.htm" is
// "café.htm"); every other escape, "%20" among them, stays as it is.
std::string DecodeNonAsciiEscapes(const std::string& url);

}  // namespace platform::browser
