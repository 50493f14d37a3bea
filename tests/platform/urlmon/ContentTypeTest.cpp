/*
 * Checks which content type SniffContentType picks from the first bytes of a body and the name it
 * came under. Each row of the table is one test, and rows that set bytes against name fix which of
 * the two wins.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/urlmon/ContentType.h"

using platform::urlmon::SniffContentType;

namespace {

using namespace std::string_literals;

struct SniffCase {
  const char* name;
  std::string bytes;
  // May be a bare name, a path, a whole address with query or fragment, or empty.
  const char* file;
  const char* type;
};

void PrintTo(const SniffCase& c, std::ostream* out) { *out << c.name; }

class ContentTypeSniff : public ::testing::TestWithParam<SniffCase> {};

TEST_P(ContentTypeSniff, FromBytesAndExtension) {
  EXPECT_EQ(SniffContentType(GetParam().bytes, GetParam().file), GetParam().type);
}

// The s suffix keeps the zero bytes; made from a plain literal, the string would end at the first
// of them.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string kBmp = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"s;

// Image signatures beat the name: GIF bytes under a.htm stay image/gif. For text the extension
// beats the content: readme.txt holding an html tag stays text/plain, and PAGE.HTM with plain
// words is text/html. Extensions ignore case and anything from a question mark or hash on, so
// app.JS?v=2 counts as js. Without a known extension the content decides, and what is neither
// known nor text becomes application/octet-stream. In the Mp4 row the literal is split because the
// f that follows would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeSniff,
    ::testing::Values(
        SniffCase{"Png", kPng, "pic", "image/png"},
        SniffCase{"GifUnderAnyName", "GIF89a\x01\0\x01\0"s, "http://quillbook/a.htm", "image/gif"},
        SniffCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "", "image/jpeg"},
        SniffCase{"Bmp", kBmp, "b1.moxe", "image/bmp"},
        // a text that happens to begin with "BM" is no bitmap
        SniffCase{"TextStartingWithBM", "BMW cars are fast, they say, and loud.", "notes", "text/plain"},
        SniffCase{"Webp", "RIFF\x10\0\0\0WEBPVP8 "s, "", "image/webp"},
        SniffCase{"Icon", "\0\0\1\0\1\0\x10\x10"s, "favicon", "image/x-icon"},
        // A media element plays only what it is told it may play.
        SniffCase{"WaveByContent", "RIFF\x24\0\0\0WAVEfmt "s, "sound", "audio/wav"},
        SniffCase{"Mp3ByExtension", "ID3\x03\0\0\0"s, "Sounds/Beep.MP3", "audio/mpeg"},
        SniffCase{"WebmByExtension", "\x1A\x45\xDF\xA3"s, "film.webm", "video/webm"},
        SniffCase{"Mp4ByExtension", "\0\0\0\x18" "ftypmp42"s, "film.mp4", "video/mp4"},
        SniffCase{"SvgByExtension", "<svg xmlns='http://www.w3.org/2000/svg'/>", "pics/logo.SVG", "image/svg+xml"},
        SniffCase{"SvgByContent", "<?xml version='1.0'?>\n<svg xmlns='x'></svg>", "logo", "image/svg+xml"},
        SniffCase{"Css", "body { color: red }", "style/main.css", "text/css"},
        SniffCase{"JavaScript", "var a = 1;", "http://quillbook/js/app.JS?v=2", "text/javascript"},
        SniffCase{"Json", "{\"a\": 1}", "data.json#top", "application/json"},
        SniffCase{"HtmlByExtension", "plain words", "PAGE.HTM", "text/html"},
        SniffCase{"TextByExtension", "<html> shown as text", "readme.txt", "text/plain"},
        SniffCase{"HtmlByContent", "\r\n  <!DOCTYPE html><html></html>", "page", "text/html"},
        SniffCase{"HtmlTagInCapitals", "<HTML>\n<BODY>x</BODY>", "http://quillbook/", "text/html"},
        SniffCase{"HtmlAfterUtf8Mark", "\xEF\xBB\xBF<p>hello</p>"s, "", "text/html"},
        SniffCase{"HtmlAfterSomeText", "Title line\n<html><body>x</body></html>", "", "text/html"},
        SniffCase{"Utf16Html", "\xFF\xFE<\0h\0t\0m\0l\0>\0"s, "", "text/html"},
        // "<br" opens a page; "<brand" does not
        SniffCase{"TagNeedsItsEnd", "<brand new>", "", "text/plain"},
        SniffCase{"PlainText", "Chapter one.\nIt was a dark night.", "", "text/plain"},
        SniffCase{"EmptyWithoutName", "", "", "text/plain"},
        SniffCase{"Binary", "\x01\x02\x03\x04\0\0zz"s, "blob", "application/octet-stream"},
        SniffCase{"UnknownExtensionBinary", "\0\x10\x20\x30"s, "data.bin", "application/octet-stream"}),
    [](const ::testing::TestParamInfo<SniffCase>& info) { return std::string(info.param.name); });

}  // namespace
