#include "ImportXml.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cctype>
#include <cstring>

namespace pack::importxml {

namespace {

// No document type is added to a page that has none: that would change how
// the browser lays it out.
constexpr int kHtmlOptions =
    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD;
// No network, no DTD loading and no entity expansion: a document cannot
// reach anything outside itself.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

DocPtr ParseXml(const std::string& text) {
  DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kXmlOptions));
  if (doc && !xmlDocGetRootElement(doc.get())) doc.reset();
  return doc;
}

DocPtr ParseHtml(const std::string& text) {
  return DocPtr(htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kHtmlOptions));
}

std::string_view Name(const xmlChar* name) { return name ? reinterpret_cast<const char*>(name) : ""; }

bool SameName(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

std::string Attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attr = node->properties; attr; attr = attr->next)
    if (SameName(Name(attr->name), name)) return NodeText(reinterpret_cast<const xmlNode*>(attr));
  return "";
}

std::string NodeText(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string CollapseSpaces(const std::string& text) {
  std::string collapsed;
  bool blank = false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ') {
      blank = !collapsed.empty();
      continue;
    }
    if (blank) collapsed += ' ';
    blank = false;
    collapsed += c;
  }
  return collapsed;
}

}  // namespace pack::importxml
