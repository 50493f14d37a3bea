#include "platform/urlmon/ContentType.h"

#include <array>
#include <utility>
#include "platform/system/Text.h"

namespace platform::urlmon {
namespace {

// How far into the body the text checks look.
constexpr std::size_t kSniffLength = 1024;

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// A picture's or a sound's signature at the start of the body.
const char* PictureType(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv)) return "image/gif";
  if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (bytes.size() >= 12 && StartsWith(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (bytes.size() >= 12 && StartsWith(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WAVE"sv) return "audio/wav";
  // "BM" alone starts ordinary words; the file header's reserved fields are zero.
  if (bytes.size() >= 26 && StartsWith(bytes, "BM"sv) && bytes.substr(6, 4) == "\0\0\0\0"sv) return "image/bmp";
  // Icon directory: reserved 0, type 1, at least one image.
  if (bytes.size() >= 6 && StartsWith(bytes, "\0\0\1\0"sv) && (bytes[4] != 0 || bytes[5] != 0))
    return "image/x-icon";
  return nullptr;
}

// The extension of the last part of a path or URL, lower-cased, without
// its query or fragment.
std::string Extension(std::string_view name) {
  const std::size_t end = name.find_first_of("?#");
  if (end != std::string_view::npos) name = name.substr(0, end);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return platform::system::LowerCaseAscii(name.substr(dot + 1));
}

const char* TypeOfExtension(const std::string& extension) {
  static const std::array<std::pair<const char*, const char*>, 27> kTypes{{
      {"htm", "text/html"},
      {"html", "text/html"},
      {"txt", "text/plain"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"jpe", "image/jpeg"},
      {"bmp", "image/bmp"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"oga", "audio/ogg"},
      {"opus", "audio/ogg"},
      {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"},
      {"ogv", "video/ogg"},
      {"webm", "video/webm"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"xml", "text/xml"},
  }};
  for (const auto& [known, type] : kTypes)
    if (extension == known) return type;
  return nullptr;
}

// The body's opening as ASCII text: a UTF-8 byte-order mark is dropped, and
// UTF-16 text (with its mark) keeps every character's low byte.
std::string OpeningText(std::string_view bytes, bool& isText) {
  using namespace std::string_view_literals;
  isText = true;
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
  else if (StartsWith(bytes, "\xFF\xFE"sv) || StartsWith(bytes, "\xFE\xFF"sv)) {
    const std::size_t low = bytes[0] == '\xFF' ? 0 : 1;
    std::string text;
    for (std::size_t i = 2 + low; i < bytes.size() && text.size() < kSniffLength; i += 2) text.push_back(bytes[i]);
    return platform::system::LowerCaseAscii(text);
  }
  bytes = bytes.substr(0, kSniffLength);
  for (unsigned char c : bytes) {
    // Control characters other than tab, line breaks, form feed and escape do not occur in text.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) {
      isText = false;
      break;
    }
  }
  return platform::system::LowerCaseAscii(bytes);
}

// Markup that opens an HTML page, after leading blanks; each is followed by
// a blank or ">" (or, for a comment, nothing).
bool OpensAsHtml(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n\f");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (StartsWith(text, "<!--")) return true;
  static const char* const kTags[] = {"<!doctype html", "<html", "<head", "<script", "<iframe", "<h1", "<div",
                                      "<font", "<table", "<a", "<style", "<title", "<b", "<body", "<br", "<p"};
  for (const char* tag : kTags) {
    const std::string_view name(tag);
    if (StartsWith(text, name) && text.size() > name.size()) {
      const char after = text[name.size()];
      if (after == ' ' || after == '>' || after == '\t' || after == '\n' || after == '\r' || after == '\f') return true;
    }
  }
  return false;
}

// Pages that begin with some text before their markup still show as pages.
bool ContainsHtmlMarkup(std::string_view text) {
  for (const char* tag : {"<!doctype html", "<html", "<head", "<body"})
    if (text.find(tag) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string SniffContentType(std::string_view bytes, std::string_view name) {
  if (const char* picture = PictureType(bytes)) return picture;
  if (const char* known = TypeOfExtension(Extension(name))) return known;
  bool isText = true;
  const std::string text = OpeningText(bytes, isText);
  if (!isText) return "application/octet-stream";
  if (text.find("<svg") != std::string::npos && !ContainsHtmlMarkup(text)) return "image/svg+xml";
  if (OpensAsHtml(text) || ContainsHtmlMarkup(text)) return "text/html";
  return "text/plain";
}

}  // namespace platform::urlmon
