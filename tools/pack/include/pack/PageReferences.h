#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pack {

// True for the entries whose references are followed: HTML pages and style
// sheets, by their extension.
bool IsHtmlName(std::string_view name);
bool IsStyleSheetName(std::string_view name);

// Whether this build holds the HTML parser. Without it (the Windows build)
// HtmlReferences and HtmlTitle raise PackError saying that reading HTML
// pages is not available, and EntryReferences gives none for a page.
bool HtmlParserAvailable();

// The href and src values of every element of an HTML page, and the url()
// and @import references of its <style> elements and style attributes, in
// document order, as the page's bytes spell them. Uses libxml2's forgiving
// HTML parser; a page it cannot make sense of gives what it could read.
std::vector<std::string> HtmlReferences(std::string_view page);

// The text of the page's <title> in the page's own bytes; empty when it has
// none.
std::string HtmlTitle(std::string_view page);

// The url() and @import references of a style sheet, comments skipped.
std::vector<std::string> StyleSheetReferences(std::string_view sheet);

// The references of an entry by its name's kind; none for other entries,
// and none for HTML pages in a build without the HTML parser.
std::vector<std::string> EntryReferences(std::string_view name, std::string_view content);

// Makes the HTML parser ready for use from several threads; call once on
// the main thread before any.
void PrepareHtmlParser();

}  // namespace pack
