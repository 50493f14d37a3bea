// Both sets of path rules are checked on every system: they are text rules
// and need no file of the system they describe.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/Paths.h"
#include "testsupport/TempDir.h"

using namespace platform::system;

namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWindows = PathStyle::Windows;

// A root is a path with nothing left after its root part once "." levels and repeated separators
// are ignored, so "/./" counts and "/tmp/book" does not. In this table each root is also absolute.
TEST(Paths, WhatIsAbsoluteAndWhatIsARoot) {
  struct Case {
    const char* path;
    PathStyle style;
    bool absolute;
    bool root;
  };
  // On Windows "\Users" counts as absolute though it names no drive, while "C:book" does not,
  // since it starts from the working folder of that drive.
  const Case cases[] = {
      {"/tmp/book", kPosix, true, false},
      {"/", kPosix, true, true},
      {"/./", kPosix, true, true},
      {"//", kPosix, true, true},
      {"tmp/book", kPosix, false, false},
      {"", kPosix, false, false},
      {"C:\\book", kPosix, false, false},  // a name like any other on Linux
      {"\\book", kPosix, false, false},
      {"C:\\Users\\book", kWindows, true, false},
      {"c:/Users/book", kWindows, true, false},
      {"C:\\", kWindows, true, true},
      {"C:/.", kWindows, true, true},
      {"C:\\.\\\\", kWindows, true, true},
      {"C:", kWindows, false, false},  // the working folder of drive C
      {"C:book", kWindows, false, false},
      {"\\Users", kWindows, true, false},  // the working folder's drive
      {"\\", kWindows, true, true},
      {"\\\\server\\share\\book", kWindows, true, false},
      {"\\\\server\\share", kWindows, true, true},
      {"//server/share/", kWindows, true, true},
      {"\\\\?\\C:\\book", kWindows, true, false},
      {"\\\\?\\C:\\", kWindows, true, true},
      {"\\\\?\\UNC\\server\\share\\", kWindows, true, true},
      {"book\\page.htm", kWindows, false, false},
      {"..\\book", kWindows, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.path, c.style), c.absolute) << c.path;
    EXPECT_EQ(IsRootPath(c.path, c.style), c.root) << c.path;
  }
}

TEST(Paths, RootLength) {
  struct Case {
    const char* path;
    PathStyle style;
    std::size_t length;
  };
  // The closing separator counts when it is there: "\\server\share\" is 2 + 6 + 1 + 5 + 1 = 15,
  // and 14 without it. The prefix "\\?\" adds 4 to the 3 of "C:\", which gives 7. "C:x" has a root
  // of 2 though it is not absolute, so a length above 0 does not prove an absolute path.
  const Case cases[] = {
      {"/tmp", kPosix, 1},
      {"tmp", kPosix, 0},
      {"C:\\x", kWindows, 3},
      {"C:x", kWindows, 2},
      {"\\x", kWindows, 1},
      {"\\\\server\\share\\x", kWindows, 15},
      {"\\\\server\\share", kWindows, 14},
      {"\\\\?\\C:\\x", kWindows, 7},
      {"\\\\?\\UNC\\server\\share\\x", kWindows, 21},
      {"\\\\.\\pipe\\x", kWindows, 9},
      {"x", kWindows, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RootLength(c.path, c.style), c.length) << c.path;
}

TEST(Paths, JoinPutsOneSeparatorBetween) {
  struct Case {
    const char* folder;
    const char* name;
    PathStyle style;
    const char* joined;
  };
  // A name with a root of its own replaces the folder, even "D:x", which is not absolute. "C:"
  // gets no separator, because "C:\book" would be a different place from "C:book". A separator
  // already there is kept as written, and an empty name leaves the folder unchanged.
  const Case cases[] = {
      {"/tmp", "book", kPosix, "/tmp/book"},
      {"/tmp/", "book", kPosix, "/tmp/book"},
      {"/tmp", "/etc/x", kPosix, "/etc/x"},  // an absolute name stands alone
      {"", "book", kPosix, "book"},
      {"/tmp", "", kPosix, "/tmp"},
      {"C:\\Temp", "book", kWindows, "C:\\Temp\\book"},
      {"C:/Temp/", "book", kWindows, "C:/Temp/book"},
      {"C:\\Temp\\", "book", kWindows, "C:\\Temp\\book"},
      {"C:", "book", kWindows, "C:book"},
      {"C:\\Temp", "D:\\x", kWindows, "D:\\x"},
      {"C:\\Temp", "D:x", kWindows, "D:x"},
      {"C:\\Temp", "\\x", kWindows, "\\x"},
      {"/tmp", "a\\b", kPosix, "/tmp/a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name, c.style), c.joined) << c.folder << " + " << c.name;
  EXPECT_EQ(WithClosingSeparator("/tmp", kPosix), "/tmp/");
  EXPECT_EQ(WithClosingSeparator("/tmp/", kPosix), "/tmp/");
  EXPECT_EQ(WithClosingSeparator("C:\\Temp", kWindows), "C:\\Temp\\");
  EXPECT_EQ(WithClosingSeparator("C:/Temp/", kWindows), "C:/Temp/");
  // An empty folder stays empty; a separator added to it would turn it into a root.
  EXPECT_EQ(WithClosingSeparator("", kWindows), "");
  EXPECT_EQ(WithForwardSlashes("C:\\Temp\\TMP1-2\\", kWindows), "C:/Temp/TMP1-2/");
  // In the Posix style a backslash is an ordinary character of a name, so changing it would name
  // another file.
  EXPECT_EQ(WithForwardSlashes("/tmp/a\\b/", kPosix), "/tmp/a\\b/");
}

// Each name is judged under both styles, since a name that Posix takes can mean something else to
// Windows.
TEST(Paths, PlainNamesOfOneLevel) {
  struct Case {
    const char* name;
    bool posix;
    bool windows;
  };
  // Windows keeps device names such as CON and NUL for itself whatever extension follows, so the
  // part before the dot decides, without its closing spaces: "NUL .txt" is refused. That part must
  // match whole, which is why "COM10", "CONSOLE.HTM" and "ICON.GIF" pass.
  const Case cases[] = {
      {"INDEX.HTM", true, true},
      {"", false, false},
      {".", false, false},
      {"..", false, false},
      {"...", true, false},   // ".." to Windows, which drops the closing dot
      {".. ", true, false},
      {".htaccess", true, true},
      {"CON", true, false},
      {"con.htm", true, false},
      {"NUL .txt", true, false},
      {"COM1", true, false},
      {"lpt9.gif", true, false},
      {"COM0", true, false},
      {"LPT\xC2\xB9.TXT", true, false},  // a superscript one
      {"COM10", true, true},
      {"CONSOLE.HTM", true, true},
      {"ICON.GIF", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainName(c.name, kPosix), c.posix) << c.name;
    EXPECT_EQ(IsPlainName(c.name, kWindows), c.windows) << c.name;
  }
}

// Turns each path into a URL and the URL back into a path. For Windows the way back gives forward
// slashes and loses the "\\?\" prefix, so the result names the same file but need not be the same
// text.
TEST(Paths, FileUrlsBothWays) {
  struct Case {
    const char* path;
    PathStyle style;
    const char* url;
    const char* back;  // what the URL reads back as
  };
  // The characters %, # and ? must be escaped, as they would otherwise start an escape, a fragment
  // or a query when the URL is read. Bytes above ASCII are escaped one by one, so the two bytes C3
  // A9 become %C3%A9. A server name moves into the host part of the URL.
  const Case cases[] = {
      {"/tmp/book/INDEX.HTM", kPosix, "file:///tmp/book/INDEX.HTM", "/tmp/book/INDEX.HTM"},
      {"/tmp/my book/100%/#1?\xC3\xA9.htm", kPosix, "file:///tmp/my%20book/100%25/%231%3F%C3%A9.htm",
       "/tmp/my book/100%/#1?\xC3\xA9.htm"},
      {"/", kPosix, "file:///", "/"},
      {"/tmp/a\\b", kPosix, "file:///tmp/a%5Cb", "/tmp/a\\b"},
      {"C:\\Temp\\TMP1-2\\INDEX.HTM", kWindows, "file:///C:/Temp/TMP1-2/INDEX.HTM", "C:/Temp/TMP1-2/INDEX.HTM"},
      {"C:/Users/J\xC3\xBCrgen/a b.htm", kWindows, "file:///C:/Users/J%C3%BCrgen/a%20b.htm",
       "C:/Users/J\xC3\xBCrgen/a b.htm"},
      {"\\\\server\\share\\x.htm", kWindows, "file://server/share/x.htm", "//server/share/x.htm"},
      {"\\\\?\\C:\\x.htm", kWindows, "file:///C:/x.htm", "C:/x.htm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileUrlFromPath(c.path, c.style), c.url) << c.path;
    EXPECT_EQ(PathFromFileUrl(c.url, c.style), c.back) << c.url;
  }
  // What names no fixed place has no URL.
  for (const char* path : {"relative.htm", "", "C:x.htm", "\\x.htm"})
    EXPECT_EQ(FileUrlFromPath(path, kWindows), "") << path;
  EXPECT_EQ(FileUrlFromPath("relative.htm", kPosix), "");
  // To the Posix rules this is a relative name like any other, so it has no URL either.
  EXPECT_EQ(FileUrlFromPath("C:\\x", kPosix), "");
}

// An empty answer means that the URL has no path under the given style. The scheme and "localhost"
// are matched without regard to case, and a query or fragment is cut off.
TEST(Paths, OnlyLocalAbsoluteFileUrlsHaveAPath) {
  struct Case {
    const char* url;
    PathStyle style;
    const char* path;
  };
  // Another host is refused for Posix but becomes a network share for Windows. "C|" is read as
  // "C:", and "c:" gains a slash, since without it the path would mean the working folder of that
  // drive. In "%zz%4" the first escape has no hex digits and the second is one digit short.
  const Case cases[] = {
      {"FILE:///tmp/x.htm", kPosix, "/tmp/x.htm"},
      {"file://localhost/tmp/x.htm", kPosix, "/tmp/x.htm"},
      {"file://LocalHost/tmp/x.htm", kPosix, "/tmp/x.htm"},
      {"file:///tmp/x.htm?q=1#part", kPosix, "/tmp/x.htm"},
      {"file:///tmp/%zz%4", kPosix, "/tmp/%zz%4"},  // a broken escape stays as written
      {"file://otherhost/tmp/x.htm", kPosix, ""},
      {"file://localhost", kPosix, ""},
      {"file:relative.htm", kPosix, ""},
      {"http://quillbook/x.htm", kPosix, ""},
      {"file:///C|/Temp/x.htm", kWindows, "C:/Temp/x.htm"},
      {"file:///c:", kWindows, "c:/"},
      {"file://localhost/C:/x.htm", kWindows, "C:/x.htm"},
      {"file://server/share/x.htm", kWindows, "//server/share/x.htm"},
      {"file:///tmp/x.htm", kWindows, "/tmp/x.htm"},  // the working folder's drive
      {"file:relative.htm", kWindows, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathFromFileUrl(c.url, c.style), c.path) << c.url;
}

TEST(Paths, TheSystemsOwnRulesAreTheDefault) {
#if defined(_WIN32)
  EXPECT_TRUE(IsAbsolutePath("C:\\x"));
  EXPECT_EQ(PathSeparator(), '\\');
#else
  EXPECT_FALSE(IsAbsolutePath("C:\\x"));
  EXPECT_EQ(PathSeparator(), '/');
#endif
  // A real path of the system has to pass under the default style, not just the samples above.
  EXPECT_TRUE(IsAbsolutePath(Utf8FromPath(std::filesystem::temp_directory_path())));
}

TEST(Paths, NonAsciiNamesReachTheFileSystemAsTheyAreWritten) {
  // "Jürgen €.htm" in UTF-8: on Windows a plain std::string would be read in
  // the 8-bit code page and name another file.
  testsupport::TempDir dir;
  const std::string name = "J\xC3\xBCrgen \xE2\x82\xAC.htm";
  // The name is converted by PathFromUtf8 before it is joined, so the file system gets the right
  // characters.
  const std::filesystem::path path = dir.Path() / PathFromUtf8(name);
  testsupport::WriteFile(path, "page");
  // The names are read from the folder itself. Opening the file by the same path would succeed
  // even if the conversion had produced a wrong name both times.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(Utf8FromPath(entry.path().filename()));
  // Comparing whole lists also proves that exactly one file was made.
  EXPECT_EQ(names, std::vector<std::string>{name});
  // The full path must survive the way to UTF-8 and back, not only its last part.
  EXPECT_EQ(PathFromUtf8(Utf8FromPath(path)), path);
}

}  // namespace
