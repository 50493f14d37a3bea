#pragma once

#include <optional>
#include <string>

#include "pack/ImportCss.h"

namespace pack {

// Pages are read with libxml2's parsers; every href, src, poster, data and
// background attribute, every style attribute and every style element's
// url(...) goes through the rewriter.

// An HTML page with its references rewritten, or nothing when no reference
// changed (the page is then kept byte for byte).
std::optional<std::string> RewriteHtmlPage(const std::string& page, const ReferenceRewriter& rewrite);

// An XHTML page written out as HTML, since its entry is served as HTML: void
// elements as <br>, every other element with its end tag, script and style
// text as it is, UTF-8 with a <meta charset> that says so. A page that is
// not well-formed XML is read with the HTML parser instead.
std::string XhtmlPageToHtml(const std::string& page, const ReferenceRewriter& rewrite);

// Whether a page is written in XML syntax: an XML declaration first, or the
// XHTML namespace declared near its start. Such a page, kept as it is, is
// sniffed in folder mode as XHTML and shown with XML's rules.
bool IsXmlSyntaxPage(const std::string& page);

}  // namespace pack
