#include "ImportXml.h"

#include <libxml/HTMLparser.h>
#include <libxml/entities.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "pack/PackError.h"

namespace pack::importxml {

namespace {

// No document type is added to a page that has none: that would change how
// the browser lays it out.
constexpr int kHtmlOptions =
    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD;
// No network, no DTD loading and no entity expansion: a document cannot
// reach anything outside itself.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Counts the text that entity references stand for, each entity's share
// worked out once; stops counting once past the limit.
class EntityText {
 public:
  explicit EntityText(xmlDoc* doc) : m_doc(doc) {}

  bool Exceeds(std::size_t limit) {
    m_limit = limit;
    return Count(xmlDocGetRootElement(m_doc), false) > limit;
  }

 private:
  // The text below the nodes from node on; with countText false only what
  // entity references add.
  std::size_t Count(xmlNode* node, bool countText) {
    std::size_t total = 0;
    for (xmlNode* child = node; child && total <= m_limit; child = child->next) {
      switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          if (countText && child->content) total += std::strlen(reinterpret_cast<const char*>(child->content));
          break;
        case XML_ENTITY_REF_NODE:
          total += EntitySize(xmlGetDocEntity(m_doc, child->name));
          break;
        case XML_ELEMENT_NODE:
          for (xmlAttr* attr = child->properties; attr; attr = attr->next) total += Count(attr->children, countText);
          total += Count(child->children, countText);
          break;
        default:
          break;
      }
    }
    return total;
  }

  std::size_t EntitySize(xmlEntity* entity) {
    if (!entity) return 0;
    const auto known = m_sizes.find(entity);
    if (known != m_sizes.end()) return known->second;
    // Taken as over the limit while it is counted: a reference to itself
    // cannot recurse for ever.
    m_sizes[entity] = m_limit + 1;
    const std::size_t size =
        entity->children ? Count(entity->children, true) : static_cast<std::size_t>(entity->length);
    // Capped, so that sums of nested shares cannot overflow.
    m_sizes[entity] = std::min(size, m_limit + 1);
    return m_sizes[entity];
  }

  xmlDoc* m_doc;
  std::size_t m_limit = 0;
  std::map<xmlEntity*, std::size_t> m_sizes;
};

}  // namespace

DocPtr ParseXml(const std::string& text) {
  DocPtr doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kXmlOptions));
  if (doc && !xmlDocGetRootElement(doc.get())) doc.reset();
  if (doc && doc->intSubset && EntityText(doc.get()).Exceeds(kMostEntityText)) {
    throw PackError("its entities stand for more than " + std::to_string(kMostEntityText >> 20) +
                    " MiB of text, more than an imported document may expand to");
  }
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

bool HasWord(const std::string& words, const std::string& word) {
  std::size_t start = 0;
  while (start < words.size()) {
    const std::size_t end = std::min(words.find_first_of(" \t\r\n", start), words.size());
    std::string found = words.substr(start, end - start);
    for (char& c : found)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (found == word) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace pack::importxml
