#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Small helpers over libxml2 trees for the import readers. Only the import
// sources include this header.
namespace pack::importxml {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The most text a document's entity references may stand for. Entities are
// not expanded in the tree, but reading a node's text expands them, and a
// few kilobytes of declarations can stand for gigabytes.
constexpr std::size_t kMostEntityText = std::size_t{16} << 20;

// A well-formed XML document read without network, DTD or entity
// expansion; null when it does not parse. Raises PackError (naming no file)
// for one whose entity references stand for more than kMostEntityText bytes.
DocPtr ParseXml(const std::string& text);
// An HTML document read with the HTML parser; null for one it makes nothing of.
DocPtr ParseHtml(const std::string& text);

std::string_view Name(const xmlChar* name);
// ASCII letter case ignored; b is in small letters.
bool SameName(std::string_view a, const char* b);
// The attribute's value, whatever its namespace; empty when absent.
std::string Attribute(const xmlNode* node, const char* name);
// The text of the node and everything below it.
std::string NodeText(const xmlNode* node);
// The text with every run of white space made one blank, trimmed.
std::string CollapseSpaces(const std::string& text);
// Whether a blank-separated list of words (an attribute's "nav toc") holds
// word, given in capitals, in any letter case.
bool HasWord(const std::string& words, const std::string& word);

// Calls visit(element) for every element at or below node, in document order.
template <typename Visit>
void ForEachElement(xmlNode* node, const Visit& visit) {
  for (xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    visit(child);
    ForEachElement(child->children, visit);
  }
}

}  // namespace pack::importxml
