// The HTML side of PageReferences, on libxml2's forgiving HTML parser.
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include "pack/PageReferences.h"
#include "platform/system/Text.h"

namespace pack {

namespace {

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

  void AddStyleReferences(std::string_view css) {
    for (std::string& reference : StyleSheetReferences(css)) references.push_back(std::move(reference));
  }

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
      if (attribute == "STYLE") page.AddStyleReferences(Latin1Bytes(at[1]));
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
      page.AddStyleReferences(page.style);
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
  htmlParserCtxtPtr context =
      htmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
  if (!context) return events;
  context->_private = &events;
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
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

bool HtmlParserAvailable() { return true; }

void PrepareHtmlParser() { xmlInitParser(); }

std::vector<std::string> HtmlReferences(std::string_view page) { return ReadPage(page).references; }

std::string HtmlTitle(std::string_view page) { return ReadPage(page).title; }

}  // namespace pack
