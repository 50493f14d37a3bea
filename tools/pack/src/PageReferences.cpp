#include "pack/PageReferences.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <memory>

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

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

void Walk(xmlNode* node, std::vector<std::string>& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      const std::string name = platform::system::UpperCaseAscii(reinterpret_cast<const char*>(attribute->name));
      if (name != "HREF" && name != "SRC" && name != "STYLE") continue;
      const std::unique_ptr<xmlChar, XmlFree> value(xmlNodeListGetString(node->doc, attribute->children, 1));
      if (!value) continue;
      if (name == "STYLE") {
        AddStyleReferences(Latin1Bytes(value.get()), out);
      } else {
        out.push_back(Latin1Bytes(value.get()));
      }
    }
    if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("style")) == 0) {
      const std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(node));
      if (text) AddStyleReferences(Latin1Bytes(text.get()), out);
    }
    Walk(node->children, out);
  }
}

}  // namespace

bool IsHtmlName(std::string_view name) {
  const std::string extension = Extension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".XHTML" || extension == ".XHT";
}

bool IsStyleSheetName(std::string_view name) { return Extension(name) == ".CSS"; }

void PrepareHtmlParser() { xmlInitParser(); }

namespace {

std::unique_ptr<xmlDoc, DocumentFree> ParsePage(std::string_view page) {
  if (page.empty()) return nullptr;
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      HTML_PARSE_IGNORE_ENC;
  return std::unique_ptr<xmlDoc, DocumentFree>(
      htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "ISO-8859-1", options));
}

xmlNode* FindElement(xmlNode* node, const char* name) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0) {
      return node;
    }
    if (xmlNode* found = FindElement(node->children, name)) return found;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> HtmlReferences(std::string_view page) {
  std::vector<std::string> references;
  if (const auto doc = ParsePage(page)) Walk(xmlDocGetRootElement(doc.get()), references);
  return references;
}

std::string HtmlTitle(std::string_view page) {
  const auto doc = ParsePage(page);
  xmlNode* title = doc ? FindElement(xmlDocGetRootElement(doc.get()), "title") : nullptr;
  if (!title) return {};
  const std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(title));
  return text ? Latin1Bytes(text.get()) : std::string();
}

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
