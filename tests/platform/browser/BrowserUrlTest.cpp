#include <gtest/gtest.h>

#include "platform/browser/BrowserUrl.h"

namespace pb = platform::browser;

namespace {

// An absolute path needs a drive on Windows; every case is otherwise the
// same on both systems.
#if defined(_WIN32)
const std::string kDrive = "C:";
#else
const std::string kDrive;
#endif

// A local absolute path written with "/" separators, and its file: URL.
std::string Path(const std::string& posix) { return kDrive + posix; }
std::string FileUrl(const std::string& posix) { return "file://" + (kDrive.empty() ? "" : "/" + kDrive) + posix; }

struct UrlCase {
  const char* name;
  std::string text;
  std::string url;
};

class UrlFromTextTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlFromTextTest, GivesTheUrlANavigationLoads) { EXPECT_EQ(pb::UrlFromText(GetParam().text), GetParam().url); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlFromTextTest,
    testing::Values(
        // A bare absolute path is a local file.
        UrlCase{"Path", Path("/tmp/book/INDEX.HTM"), FileUrl("/tmp/book/INDEX.HTM")},
        // Blanks, percent signs and non-ASCII bytes are escaped; the path can be read back.
        UrlCase{"PathEscaped", Path("/tmp/my book/100%/\xC3\xA9.htm"), FileUrl("/tmp/my%20book/100%25/%C3%A9.htm")},
        // A "#" begins the fragment, as in a page's link: the home entry "start.htm#top".
        UrlCase{"PathWithFragment", Path("/tmp/my book/start.htm#top"), FileUrl("/tmp/my%20book/start.htm#top")},
        UrlCase{"HttpKept", "http://quillbook/INDEX.HTM", "http://quillbook/INDEX.HTM"},
        UrlCase{"FileUrlKept", FileUrl("/tmp/x.htm"), FileUrl("/tmp/x.htm")},
        UrlCase{"RelativeKept", "tmp/x.htm", "tmp/x.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilePathFromUrl, ReadsBackWhatUrlFromTextWrote) {
  for (const std::string& path : {Path("/tmp/my book/100%/\xC3\xA9.htm"), Path("/a?c"), Path("/")})
    EXPECT_EQ(pb::FilePathFromUrl(pb::UrlFromText(path)), path);
}

TEST(FilePathFromUrl, AcceptsOnlyLocalAbsoluteFileUrls) {
  const struct {
    std::string url;
    std::string path;
  } kCases[] = {
      {FileUrl("/tmp/x.htm"), Path("/tmp/x.htm")},
      {"FILE://" + FileUrl("/tmp/x.htm").substr(7), Path("/tmp/x.htm")},
      {"file://localhost" + FileUrl("/tmp/x.htm").substr(7), Path("/tmp/x.htm")},
      {FileUrl("/tmp/x.htm#part"), Path("/tmp/x.htm")},
#if defined(_WIN32)
      // Another host is a share on Windows.
      {"file://otherhost/tmp/x.htm", "//otherhost/tmp/x.htm"},
#else
      {"file://otherhost/tmp/x.htm", ""},
#endif
      {"file:relative.htm", ""},
      {"http://quillbook/x.htm", ""},
      // A broken escape stays as written.
      {FileUrl("/tmp/%zz%4"), Path("/tmp/%zz%4")},
  };
  for (const auto& c : kCases) EXPECT_EQ(pb::FilePathFromUrl(c.url), c.path) << c.url;
}

TEST(HasScheme, ComparesTheSchemeInAnyCaseAndNothingElse) {
  EXPECT_TRUE(pb::HasScheme("http://quillbook/", "http"));
  EXPECT_TRUE(pb::HasScheme("HTTP://quillbook/", "http"));
  EXPECT_FALSE(pb::HasScheme("https://quillbook/", "http"));
  EXPECT_FALSE(pb::HasScheme("httpx:", "http"));
  EXPECT_FALSE(pb::HasScheme("http", "http"));
  EXPECT_FALSE(pb::HasScheme("qbfile:///tmp/", "file"));
}

TEST(Utf, RoundTripsEveryPlane) {
  const std::u16string wide = u"http://quillbook/\u00e9\u4e2d\U0001F600.htm";
  const std::string narrow = pb::Utf16ToUtf8(wide);
  EXPECT_EQ(narrow, "http://quillbook/\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80.htm");
  EXPECT_EQ(pb::Utf8ToUtf16(narrow), wide);
}

TEST(Utf, ReplacesWhatHasNoForm) {
  EXPECT_EQ(pb::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(pb::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(pb::Utf8ToUtf16("\xE4\xB8x"), u"\uFFFD\uFFFDx");
}

}  // namespace

TEST(DecodeNonAsciiEscapes, GivesBackTheNameAsThePageWroteIt) {
  const struct {
    std::string url;
    std::string decoded;
  } kCases[] = {
      {"http://quillbook/caf%C3%A9.htm", "http://quillbook/caf\xC3\xA9.htm"},
      {"http://quillbook/caf%c3%a9.htm", "http://quillbook/caf\xC3\xA9.htm"},
      // ASCII escapes stay: the handler decodes "%20" itself and nothing else.
      {"http://quillbook/a%20b%2Fc%25.htm", "http://quillbook/a%20b%2Fc%25.htm"},
      // Octets that are not UTF-8 text stay escaped.
      {"http://quillbook/%E9t%E9.htm", "http://quillbook/%E9t%E9.htm"},
      {"http://quillbook/%C3", "http://quillbook/%C3"},
      {"http://quillbook/%C3%A9%FF.htm", "http://quillbook/%C3%A9%FF.htm"},
  };
  for (const auto& c : kCases) EXPECT_EQ(pb::DecodeNonAsciiEscapes(c.url), c.decoded) << c.url;
}
