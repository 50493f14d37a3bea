#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The rules of path text, in one place for every module: what is absolute,
// how a folder and a name are joined, and how a path becomes a file: URL and
// back. Paths are UTF-8 text on every system.
namespace platform::system {

// The two sets of rules. Each call takes the running system's by default;
// the other set can be asked for by name, so that both can be checked
// anywhere.
enum class PathStyle { Posix, Windows };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The separator the system writes: "\" on Windows, "/" elsewhere.
char PathSeparator(PathStyle style = kNativePathStyle);

// "/" everywhere; "\" as well on Windows.
bool IsPathSeparator(char c, PathStyle style = kNativePathStyle);

// How many leading characters of path are its root: "/" on Linux; on
// Windows a drive ("C:\", or "C:" alone, which is relative to that drive's
// working folder), a share ("\\server\share\"), a device or long-path
// prefix ("\\?\C:\"), or a single separator (the root of the working
// folder's drive). 0 when the path has no root.
std::size_t RootLength(std::string_view path, PathStyle style = kNativePathStyle);

// True when the path does not depend on the working folder: "/..." on
// Linux; on Windows a drive with its separator, a share or a single leading
// separator. "C:x" is relative on Windows (the drive's own working folder).
bool IsAbsolutePath(std::string_view path, PathStyle style = kNativePathStyle);

// True when the path names a root itself, however many closing separators
// and "." levels follow it: "/", "/./"; "C:\", "C:/.", "\\server\share\".
// The path is read as written: ".." levels are the caller's to resolve.
bool IsRootPath(std::string_view path, PathStyle style = kNativePathStyle);

// folder, then name below it, with one separator between them (the
// system's, unless folder already ends with one). An absolute name or an
// empty folder gives name as it is; an empty name gives folder.
std::string JoinPath(std::string_view folder, std::string_view name, PathStyle style = kNativePathStyle);

// The path with one closing separator (the system's, unless it already ends
// with one); an empty path stays empty.
std::string WithClosingSeparator(std::string path, PathStyle style = kNativePathStyle);

// True when name, one level of a path, names an entry of its own inside
// its folder. Linux: anything but "", "." and "..". Windows also refuses
// what the system takes for something else: a device name (CON, PRN, AUX,
// NUL, COM0 to COM9 and LPT0 to LPT9 with the superscript digits too, in
// any letter case, with or without an extension), and a name of dots and blanks alone (the system drops closing
// dots and blanks, so "..." and ".. " would be "." or ".." to it).
bool IsPlainName(std::string_view name, PathStyle style = kNativePathStyle);

// The path with every separator written as "/" (on Linux "\" is part of a
// name and stays).
std::string WithForwardSlashes(std::string path, PathStyle style = kNativePathStyle);

// The file: URL of an absolute path: "/" separators, every byte outside the
// characters a URL path may hold written as %XX (so "#", "?", "%" and
// non-ASCII bytes are escaped). Windows drives become "file:///C:/...",
// shares "file://server/share/...". Empty for a path that is not absolute,
// or one without a drive or share on Windows (it names no fixed place).
std::string FileUrlFromPath(std::string_view path, PathStyle style = kNativePathStyle);

// Every "%XX" escape decoded; a "%" without two hexadecimal digits stays.
std::string DecodeUrlEscapes(std::string_view text);

// The local path of a file: URL, escapes decoded, query and fragment left
// out; the inverse of FileUrlFromPath. Only the local host is accepted
// ("file:///..." or "file://localhost/..."), and on Windows a share
// ("file://server/share/..." gives "//server/share/..."). A Windows drive
// path keeps the URL's "/" separators ("C:/dir/x.htm"), which the system
// takes as its own. Empty when the URL is not a file: URL of an absolute
// path.
std::string PathFromFileUrl(std::string_view url, PathStyle style = kNativePathStyle);

// Paths meet std::filesystem as UTF-8 on every system: a path built from a
// plain std::string would be read in the 8-bit code page on Windows, where
// non-ASCII names then name other files or none.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace platform::system
