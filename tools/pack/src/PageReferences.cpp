#include "pack/PageReferences.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cctype>

#include "platform/system/Text.h"

namespace pack {

namespace {

std::string Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return platform::system::UpperCaseAscii(name.substr(dot));
}

// The parser is told the page is Latin-1, so every byte becomes the code
// point of the same number and its UTF-8 text turns back into the page's
// own bytes, whatever code page the author wrote in.
std::string Latin1Bytes(const xmlChar* utf8) {
  std::string bytes;
  for (const unsigned char* p = utf8; *p;) {
    if (*p < 0x80) {
      bytes += static_cast<char>(*p++);
    } else if ((*p & 0xE0) == 0xC0 && p[1]) {
      bytes += static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      // A character beyond Latin-1 came from an entity; keep it as UTF-8.
      bytes += static_cast<char>(*p++);
    }
  }
  return bytes;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

std::string_view TrimBlanksAndQuotes(std::string_view text) {
  while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) || text.front() == '"' || text.front() == '\'')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == '"' || text.back() == '\'')) {
    text.remove_suffix(1);
  }
  return text;
}

void AddStyleReferences(std::string_view css, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < css.size()) {
    if (css.compare(i, 2, "/*") == 0) {
      const std::size_t end = css.find("*/", i + 2);
      if (end == std::string_view::npos) return;
      i = end + 2;
    } else if (StartsWithNoCase(css, i, "url(")) {
      const std::size_t end = css.find(')', i + 4);
      if (end == std::string_view::npos) return;
      out.emplace_back(TrimBlanksAndQuotes(css.substr(i + 4, end - i - 4)));
      i = end + 1;
    } else if (StartsWithNoCase(css, i, "@import")) {
      std::size_t at = i + 7;
      while (at < css.size() && std::isspace(static_cast<unsigned char>(css[at]))) ++at;
      if (at < css.size() && (css[at] == '"' || css[at] == '\'')) {
        const std::size_t end = css.find(css[at], at + 1);
        if (end == std::string_view::npos) return;
        out.emplace_back(css.substr(at + 1, end - at - 1));
        i = end + 1;
      } else {
        i = at;  // @import url(...) is taken by the url( branch
      }
    } else {
      ++i;
    }
  }
}

// What one pass of the parser's events collects from a page. The parser
// builds no tree: it calls these as it reads, which is several times faster
// on large pages.
struct PageEvents {
  std::vector<std::string> references;
  std::string title;
  bool inTitle = false;
  bool titleDone = false;
  bool inStyle = false;
  std::string style;

  static PageEvents& Of(void* context) {
    return *static_cast<PageEvents*>(static_cast<htmlParserCtxtPtr>(context)->_private);
  }

  static void StartElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    PageEvents& page = Of(context);
    const std::string element = platform::system::UpperCaseAscii(reinterpret_cast<const char*>(name));
    for (const xmlChar** at = attributes; at && at[0]; at += 2) {
      if (!at[1]) continue;
      const std::string attribute = platform::system::UpperCaseAscii(reinterpret_cast<const char*>(at[0]));
      if (attribute == "HREF" || attribute == "SRC") page.references.push_back(Latin1Bytes(at[1]));
      if (attribute == "STYLE") AddStyleReferences(Latin1Bytes(at[1]), page.references);
    }
    if (element == "TITLE" && !page.titleDone) page.inTitle = true;
    if (element == "STYLE") page.inStyle = true;
  }

  static void EndElement(void* context, const xmlChar* name) {
    PageEvents& page = Of(context);
    const std::string element = platform::system::UpperCaseAscii(reinterpret_cast<const char*>(name));
    if (element == "TITLE" && page.inTitle) {
      page.inTitle = false;
      page.titleDone = true;
    }
    if (element == "STYLE" && page.inStyle) {
      page.inStyle = false;
      AddStyleReferences(page.style, page.references);
      page.style.clear();
    }
  }

  static void Characters(void* context, const xmlChar* text, int length) {
    PageEvents& page = Of(context);
    if (!page.inTitle && !page.inStyle) return;
    const std::string utf8(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    const std::string bytes = Latin1Bytes(reinterpret_cast<const xmlChar*>(utf8.c_str()));
    (page.inTitle ? page.title : page.style) += bytes;
  }

  static void Ignore(void*, const char*, ...) {}
};

PageEvents ReadPage(std::string_view page) {
  PageEvents events;
  if (page.empty()) return events;
  htmlSAXHandler handler{};
  handler.startElement = PageEvents::StartElement;
  handler.endElement = PageEvents::EndElement;
  handler.characters = PageEvents::Characters;
  handler.cdataBlock = PageEvents::Characters;
  handler.warning = PageEvents::Ignore;
  handler.error = PageEvents::Ignore;
  handler.fatalError = PageEvents::Ignore;
  // Latin-1, whatever the page declares: see Latin1Bytes.
  htmlParserCtxtPtr context = htmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
  if (!context) return events;
  context->_private = &events;
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                  HTML_PARSE_IGNORE_ENC);
  constexpr std::size_t kChunk = 1 << 20;
  for (std::size_t at = 0; at < page.size(); at += kChunk) {
    const std::string_view chunk = page.substr(at, kChunk);
    htmlParseChunk(context, chunk.data(), static_cast<int>(chunk.size()), 0);
  }
  htmlParseChunk(context, nullptr, 0, 1);
  htmlFreeParserCtxt(context);
  return events;
}

}  // namespace

bool IsHtmlName(std::string_view name) {
  const std::string extension = Extension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".XHTML" || extension == ".XHT";
}

bool IsStyleSheetName(std::string_view name) { return Extension(name) == ".CSS"; }

void PrepareHtmlParser() { xmlInitParser(); }

std::vector<std::string> HtmlReferences(std::string_view page) { return ReadPage(page).references; }

std::string HtmlTitle(std::string_view page) { return ReadPage(page).title; }

std::vector<std::string> StyleSheetReferences(std::string_view sheet) {
  std::vector<std::string> references;
  AddStyleReferences(sheet, references);
  return references;
}

std::vector<std::string> EntryReferences(std::string_view name, std::string_view content) {
  if (IsHtmlName(name)) return HtmlReferences(content);
  if (IsStyleSheetName(name)) return StyleSheetReferences(content);
  return {};
}

}  // namespace pack
