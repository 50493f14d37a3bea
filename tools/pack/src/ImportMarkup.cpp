#include "pack/ImportMarkup.h"

#include <libxml/HTMLtree.h>
#include <libxml/xmlIO.h>

#include <string_view>

#include "ImportXml.h"
#include "pack/PackError.h"

namespace pack {

namespace {

using namespace importxml;

constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

bool IsReferenceAttribute(std::string_view name) {
  for (const char* known : {"href", "src", "poster", "data", "background"})
    if (SameName(name, known)) return true;
  return false;
}

// An element without a namespace counts as HTML, since trees from the HTML parser carry none.
// Elements of other vocabularies, such as SVG, do not.
bool IsHtmlElement(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE && (!node->ns || Name(node->ns->href) == kXhtmlNamespace);
}

// Rewrites references in the tree below node; answers whether any changed.
bool RewriteTree(xmlNode* node, const ReferenceRewriter& rewrite) {
  bool changed = false;
  // Takes node and its following siblings; the call further down goes into each child list. A null
  // node is an empty list and answers false.
  for (xmlNode* child = node; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // Attributes are looked at on elements of every namespace, so a link inside embedded SVG is
    // rewritten too.
    for (xmlAttr* attr = child->properties; attr; attr = attr->next) {
      const std::string_view name = Name(attr->name);
      const bool reference = IsReferenceAttribute(name);
      if (!reference && !SameName(name, "style")) continue;
      const std::string value = NodeText(reinterpret_cast<xmlNode*>(attr));
      std::optional<std::string> rewritten;
      if (reference) {
        rewritten = rewrite(value);
      } else {
        std::string css = RewriteCssReferences(value, rewrite);
        // The CSS rewriter always returns a text, so comparing it with the old value is how a
        // change is noticed.
        if (css != value) rewritten = std::move(css);
      }
      if (!rewritten) continue;
      // Passing the attribute's own namespace makes libxml2 replace the value of this attribute
      // instead of adding a second one, so the walk along attr->next stays valid.
      xmlSetNsProp(child, attr->ns, attr->name, reinterpret_cast<const xmlChar*>(rewritten->c_str()));
      changed = true;
    }
    if (IsHtmlElement(child) && SameName(Name(child->name), "style")) {
      const std::string css = NodeText(child);
      const std::string rewritten = RewriteCssReferences(css, rewrite);
      if (rewritten != css) {
        // The old text is removed node by node and a plain text node put in its place. Such a node
        // takes the CSS literally, so an "&" in it is not read as the start of an entity.
        while (child->children) {
          xmlNode* old = child->children;
          xmlUnlinkNode(old);
          xmlFreeNode(old);
        }
        xmlAddChild(child, xmlNewDocTextLen(child->doc, reinterpret_cast<const xmlChar*>(rewritten.data()),
                                            static_cast<int>(rewritten.size())));
        changed = true;
      }
    }
    if (RewriteTree(child->children, rewrite)) changed = true;
  }
  return changed;
}

bool IsUtf8Name(const xmlChar* encoding) {
  const std::string_view name = Name(encoding);
  return SameName(name, "utf-8") || SameName(name, "utf8");
}

std::string DumpHtml(xmlDoc* doc) {
  // A page that declares UTF-8 with <meta charset> stays UTF-8 text: the
  // writer below would turn every other character into a character
  // reference, which the all-pages search does not read as the character.
  if (IsUtf8Name(doc->encoding)) {
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out) throw PackError("the page cannot be written out as HTML");
    htmlDocContentDumpFormatOutput(out, doc, "UTF-8", 0);
    xmlOutputBufferFlush(out);
    std::string html(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)), xmlOutputBufferGetSize(out));
    xmlOutputBufferClose(out);
    return html;
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  htmlDocDumpMemoryFormat(doc, &bytes, &size, 0);
  if (!bytes) throw PackError("the page cannot be written out as HTML");
  std::string html(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  xmlFree(bytes);
  return html;
}

// Writes a parsed XHTML tree in HTML syntax.
class HtmlWriter {
 public:
  std::string Write(xmlNode* root) {
    m_out = "<!DOCTYPE html>\n";
    WriteNode(root, false);
    m_out += '\n';
    return std::move(m_out);
  }

 private:
  // Elements that have no end tag in HTML; writing one would be an error to an HTML parser.
  static bool IsVoid(std::string_view name) {
    for (const char* known : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                              "param", "source", "track", "wbr"})
      if (SameName(name, known)) return true;
    return false;
  }

  // A meta element that names a character set: the text is UTF-8 now, so
  // only the writer's own declaration is kept.
  static bool DeclaresCharset(xmlNode* node) {
    if (!IsHtmlElement(node) || !SameName(Name(node->name), "meta")) return false;
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
      const std::string_view name = Name(attr->name);
      if (SameName(name, "charset")) return true;
      if (SameName(name, "http-equiv") &&
          SameName(NodeText(reinterpret_cast<xmlNode*>(attr)), "content-type"))
        return true;
    }
    return false;
  }

  // Puts the prefix back, as in "xlink:href", because libxml2 keeps it apart from the local name.
  static std::string QualifiedName(const xmlNs* ns, const xmlChar* name) {
    std::string qualified;
    if (ns && ns->prefix) qualified.append(Name(ns->prefix)).append(":");
    return qualified.append(Name(name));
  }

  // Text escapes "&", "<" and ">"; an attribute value, in quotes, "&" and '"'.
  void Escape(std::string_view text, bool inAttribute) {
    for (char c : text) {
      switch (c) {
        case '&':
          m_out += "&amp;";
          break;
        case '<':
          m_out += inAttribute ? "<" : "&lt;";
          break;
        case '>':
          m_out += inAttribute ? ">" : "&gt;";
          break;
        case '"':
          m_out += inAttribute ? "&quot;" : "\"";
          break;
        default:
          m_out += c;
      }
    }
  }

  void WriteAttribute(const std::string& name, std::string_view value) {
    m_out.append(" ").append(name).append("=\"");
    Escape(value, true);
    m_out += '"';
  }

  // rawText is true only for the direct children of an HTML script or style element. Node types
  // not listed, such as processing instructions, are dropped.
  void WriteNode(xmlNode* node, bool rawText) {
    switch (node->type) {
      case XML_ELEMENT_NODE:
        WriteElement(node);
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (rawText)
          m_out.append(Name(node->content));
        else
          Escape(Name(node->content), false);
        break;
      case XML_ENTITY_REF_NODE:
        // An entity of the page's own document type: its text.
        if (rawText)
          m_out.append(NodeText(node));
        else
          Escape(NodeText(node), false);
        break;
      case XML_COMMENT_NODE:
        m_out.append("<!--").append(Name(node->content)).append("-->");
        break;
      default:
        break;
    }
  }

  void WriteElement(xmlNode* node) {
    if (DeclaresCharset(node)) return;
    const std::string name = QualifiedName(node->ns, node->name);
    m_out.append("<").append(name);
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next) {
      // The XHTML namespace is what an HTML page is in anyway; declared, it
      // has a page file sniffed as XHTML and parsed as XML.
      if (!ns->prefix && Name(ns->href) == kXhtmlNamespace) continue;
      WriteAttribute(ns->prefix ? "xmlns:" + std::string(Name(ns->prefix)) : "xmlns", Name(ns->href));
    }
    for (xmlAttr* attr = node->properties; attr; attr = attr->next)
      WriteAttribute(QualifiedName(attr->ns, attr->name), NodeText(reinterpret_cast<xmlNode*>(attr)));
    const bool html = IsHtmlElement(node);
    if (html && IsVoid(Name(node->name))) {
      m_out += '>';
      return;
    }
    if (!html && !node->children) {
      m_out += "/>";
      return;
    }
    m_out += '>';
    if (html && SameName(Name(node->name), "head")) m_out += "<meta charset=\"utf-8\">";
    const bool rawText =
        html && (SameName(Name(node->name), "script") || SameName(Name(node->name), "style"));
    for (xmlNode* child = node->children; child; child = child->next) WriteNode(child, rawText);
    m_out.append("</").append(name).append(">");
  }

  std::string m_out;
};

// What the HTML parser keeps of a page in XML syntax that it could not read
// as XML: the XML declaration and the XHTML namespace go, as they would have
// the page file sniffed as XHTML; a page without a document type gets the
// HTML one, so that it is laid out in standards mode as XHTML pages are.
void DropXmlSyntax(xmlDoc* doc) {
  for (xmlNode* node = doc->children; node;) {
    xmlNode* next = node->next;
    if (node->type == XML_PI_NODE && SameName(Name(node->name), "xml")) {
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
    node = next;
  }
  if (xmlNode* root = xmlDocGetRootElement(doc)) {
    xmlAttr* xmlns = xmlHasProp(root, reinterpret_cast<const xmlChar*>("xmlns"));
    if (xmlns && NodeText(reinterpret_cast<xmlNode*>(xmlns)) == kXhtmlNamespace) xmlRemoveProp(xmlns);
  }
  if (!xmlGetIntSubset(doc)) xmlCreateIntSubset(doc, reinterpret_cast<const xmlChar*>("html"), nullptr, nullptr);
}

}  // namespace

// No value means nothing changed or the page could not be parsed; the caller then keeps the
// original bytes instead of a reformatted copy.
std::optional<std::string> RewriteHtmlPage(const std::string& page, const ReferenceRewriter& rewrite) {
  const DocPtr doc = ParseHtml(page);
  if (!doc || !RewriteTree(xmlDocGetRootElement(doc.get()), rewrite)) return std::nullopt;
  return DumpHtml(doc.get());
}

bool IsXmlSyntaxPage(const std::string& page) {
  std::size_t at = page.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (at < page.size() && static_cast<unsigned char>(page[at]) <= ' ') ++at;
  if (page.compare(at, 5, "<?xml") == 0) return true;
  // Only the start of the page is looked at: the root element's namespace
  // is declared in its first tag.
  const std::string_view head = std::string_view(page).substr(0, 4096);
  return head.find(kXhtmlNamespace) != std::string_view::npos;
}

std::string XhtmlPageToHtml(const std::string& page, const ReferenceRewriter& rewrite) {
  const DocPtr xml = ParseXml(page);
  if (!xml) {
    const DocPtr html = ParseHtml(page);
    if (!html) return page;
    RewriteTree(xmlDocGetRootElement(html.get()), rewrite);
    DropXmlSyntax(html.get());
    return DumpHtml(html.get());
  }
  RewriteTree(xmlDocGetRootElement(xml.get()), rewrite);
  return HtmlWriter().Write(xmlDocGetRootElement(xml.get()));
}

}  // namespace pack
