#include "platform/system/Paths.h"

#include "platform/system/Text.h"

namespace platform::system {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:" at the start of the text.
bool HasDrive(std::string_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':'; }

// The end of the component that starts at from: the next separator or the
// end of the text.
std::size_t ComponentEnd(std::string_view path, std::size_t from, PathStyle style) {
  while (from < path.size() && !IsPathSeparator(path[from], style)) ++from;
  return from;
}

// After the component that starts at from, its separator too when there is one.
std::size_t PastComponent(std::string_view path, std::size_t from, PathStyle style) {
  const std::size_t end = ComponentEnd(path, from, style);
  return end < path.size() ? end + 1 : end;
}

// "\\server\share\" from its first character: the server's component, then
// the share's, each with its separator.
std::size_t ShareRootLength(std::string_view path, std::size_t serverStart, PathStyle style) {
  return PastComponent(path, PastComponent(path, serverStart, style), style);
}

std::size_t WindowsRootLength(std::string_view path) {
  constexpr PathStyle kStyle = PathStyle::Windows;
  if (path.size() >= 2 && IsPathSeparator(path[0], kStyle) && IsPathSeparator(path[1], kStyle)) {
    // "\\?\" and "\\.\" hand the rest to the system as it is: a drive, a
    // share after "UNC\", or a device name.
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsPathSeparator(path[3], kStyle)) {
      const std::string_view rest = path.substr(4);
      if (HasDrive(rest)) return 4 + (rest.size() > 2 && IsPathSeparator(rest[2], kStyle) ? 3 : 2);
      if (rest.size() >= 4 && SameTextAscii(rest.substr(0, 3), "UNC") && IsPathSeparator(rest[3], kStyle))
        return ShareRootLength(path, 8, kStyle);
      return PastComponent(path, 4, kStyle);
    }
    return ShareRootLength(path, 2, kStyle);
  }
  if (HasDrive(path)) return path.size() > 2 && IsPathSeparator(path[2], kStyle) ? 3 : 2;
  if (!path.empty() && IsPathSeparator(path[0], kStyle)) return 1;
  return 0;
}

bool IsAllowedInUrlPath(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '/': case '!': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '@':
      return true;
    default:
      return false;
  }
}

// The text with every separator written as "/" and every byte a URL path
// cannot hold escaped.
std::string EscapeForUrl(std::string_view path, PathStyle style) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(IsPathSeparator(ch, style) ? '/' : ch);
    if (IsAllowedInUrlPath(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}


}  // namespace

std::string DecodeUrlEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

char PathSeparator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

bool IsPathSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

std::size_t RootLength(std::string_view path, PathStyle style) {
  if (style == PathStyle::Windows) return WindowsRootLength(path);
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

bool IsAbsolutePath(std::string_view path, PathStyle style) {
  const std::size_t root = RootLength(path, style);
  if (root == 0) return false;
  // "C:" names the working folder of drive C.
  return !(style == PathStyle::Windows && root == 2 && HasDrive(path));
}

bool IsRootPath(std::string_view path, PathStyle style) {
  if (!IsAbsolutePath(path, style)) return false;
  for (std::size_t at = RootLength(path, style); at < path.size();) {
    const std::size_t end = ComponentEnd(path, at, style);
    const std::string_view component = path.substr(at, end - at);
    if (!component.empty() && component != ".") return false;
    at = end + 1;
  }
  return true;
}

std::string JoinPath(std::string_view folder, std::string_view name, PathStyle style) {
  if (name.empty()) return std::string(folder);
  // A name with a root of its own ("C:x" too) does not go below the folder.
  if (folder.empty() || RootLength(name, style) > 0) return std::string(name);
  std::string path(folder);
  const bool closed = IsPathSeparator(path.back(), style) || (style == PathStyle::Windows && path.back() == ':');
  if (!closed) path += PathSeparator(style);
  path += name;
  return path;
}

std::string WithClosingSeparator(std::string path, PathStyle style) {
  if (!path.empty() && !IsPathSeparator(path.back(), style)) path += PathSeparator(style);
  return path;
}

std::string WithForwardSlashes(std::string path, PathStyle style) {
  for (char& c : path)
    if (IsPathSeparator(c, style)) c = '/';
  return path;
}

bool IsPlainName(std::string_view name, PathStyle style) {
  if (name.empty() || name == "." || name == "..") return false;
  if (style == PathStyle::Posix) return true;
  if (name.find_first_not_of(". ") == std::string_view::npos) return false;
  // "name:stream" names a stream of the file, "dir::$INDEX_ALLOCATION" the
  // folder itself.
  if (name.find(':') != std::string_view::npos) return false;
  // The device names stand before the first dot, closing blanks dropped.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (SameTextAscii(stem, device)) return false;
  // COM and LPT with a digit, or with a superscript one, its UTF-8 "\xC2\xB9".
  if (stem.size() < 4 || !(SameTextAscii(stem.substr(0, 3), "COM") || SameTextAscii(stem.substr(0, 3), "LPT")))
    return true;
  const std::string_view number = stem.substr(3);
  const bool digit = number.size() == 1 && number[0] >= '0' && number[0] <= '9';
  const bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
  return !digit && !superscript;
}

std::string FileUrlFromPath(std::string_view path, PathStyle style) {
  if (!IsAbsolutePath(path, style)) return {};
  if (style == PathStyle::Posix) return "file://" + EscapeForUrl(path, style);
  std::string_view rest = path;
  // The long-path prefix only tells the system to take the path as it is.
  if (rest.size() >= 4 && IsPathSeparator(rest[0], style) && IsPathSeparator(rest[1], style) && rest[2] == '?' &&
      IsPathSeparator(rest[3], style)) {
    rest.remove_prefix(4);
    if (rest.size() >= 4 && SameTextAscii(rest.substr(0, 3), "UNC") && IsPathSeparator(rest[3], style)) {
      rest.remove_prefix(4);
      return "file://" + EscapeForUrl(rest, style);
    }
  }
  if (HasDrive(rest)) return "file:///" + EscapeForUrl(rest, style);
  if (rest.size() >= 3 && IsPathSeparator(rest[0], style) && IsPathSeparator(rest[1], style) &&
      rest[2] != '.' && rest[2] != '?')
    return "file:" + EscapeForUrl(rest, style);
  return {};
}

std::string PathFromFileUrl(std::string_view url, PathStyle style) {
  if (url.size() < 7 || !SameTextAscii(url.substr(0, 7), "file://")) return {};
  std::string_view rest = url.substr(7);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  const std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  std::string path;
  if (host.empty() || SameTextAscii(host, "localhost")) {
    path = DecodeUrlEscapes(tail);
    // "/C:/dir" and the older "/C|/dir" name drive C.
    if (style == PathStyle::Windows && path.size() >= 3 && path[0] == '/' && IsDriveLetter(path[1]) &&
        (path[2] == ':' || path[2] == '|')) {
      path.erase(0, 1);
      path[1] = ':';
      if (path.size() == 2) path += '/';
    }
  } else if (style == PathStyle::Windows) {
    path = "//" + DecodeUrlEscapes(host) + DecodeUrlEscapes(tail);
  }
  return IsAbsolutePath(path, style) ? path : std::string();
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace platform::system
