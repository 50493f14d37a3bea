/*
 * Writes a contents page as HTML from a tree of titled lines, and picks a file name for it that is
 * still free. ContentsPageHtml puts the head and the style sheet links around the nested lists
 * that WriteList makes by calling itself for the lines below a line. Addresses are made relative
 * to the page's own name, so that name must be settled before the page is written.
 */
#include "pack/ContentsPage.h"

#include <set>

#include "pack/ImportPaths.h"
#include "pack/NameEscaping.h"

namespace pack {

namespace {

// Each character is looked at once, so the "&" of an added "&lt;" is not escaped again. Quotes
// need it only inside an attribute.
std::string EscapeHtml(const std::string& text, bool attribute) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

// The address of a target ("a/b.htm#sec") as written in the page pageName.
std::string LinkTo(const std::string& pageName, const std::string& target) {
  // "a/b.htm#sec" splits into "a/b.htm" and "#sec". Only the entry is made relative and escaped;
  // the anchor is put back as it was. A target of "#sec" alone stays a link within the page.
  const std::size_t anchor = target.find('#');
  const std::string entry = target.substr(0, anchor);
  const std::string rest = anchor == std::string::npos ? "" : target.substr(anchor);
  return (entry.empty() ? "" : AddressOfEntryPath(RelativePath(pageName, entry))) + rest;
}

void WriteList(const std::string& pageName, const std::vector<ContentsLine>& lines, int depth, std::string& out) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "<ul>\n";
  for (const ContentsLine& line : lines) {
    out += indent + "  <li>";
    // A line without a title shows its target, so the link still has text to click.
    const std::string title = EscapeHtml(line.title.empty() ? line.target : line.title, false);
    if (line.target.empty())
      out += "<span>" + title + "</span>";
    else
      out += "<a href=\"" + EscapeHtml(LinkTo(pageName, line.target), true) + "\">" + title + "</a>";
    if (!line.below.empty()) {
      out += "\n";
      // Two steps deeper, because the inner list lies inside the "li", itself one step inside this
      // list. At depth 0 the inner "ul" is indented by four blanks.
      WriteList(pageName, line.below, depth + 2, out);
      out += indent + "  ";
    }
    out += "</li>\n";
  }
  out += indent + "</ul>\n";
}

}  // namespace

std::string ContentsPageHtml(const std::string& pageName, const std::string& title,
                             const std::vector<ContentsLine>& contents, const std::vector<std::string>& styleSheets) {
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeHtml(title, false) +
                    "</title>\n";
  for (const std::string& sheet : styleSheets)
    out += "<link rel=\"stylesheet\" href=\"" + EscapeHtml(LinkTo(pageName, sheet), true) + "\">\n";
  out += "</head>\n<body>\n<nav class=\"contents\">\n<h1>" + EscapeHtml(title, false) + "</h1>\n";
  WriteList(pageName, contents, 0, out);
  out += "</nav>\n</body>\n</html>\n";
  return out;
}

std::string FreeContentsPageName(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  for (const std::string& name : names) taken.insert(AsciiUpper(name));
  std::string name = "contents.htm";
  // Letter case is ignored: with "Contents.HTM" and "contents-2.htm" taken, the answer is
  // "contents-3.htm". The loop ends because the taken names are finite.
  for (int n = 2; taken.count(AsciiUpper(name)); ++n) name = "contents-" + std::to_string(n) + ".htm";
  return name;
}

std::size_t CountLines(const std::vector<ContentsLine>& contents) {
  std::size_t count = 0;
  // A line with two lines below it counts as three; an empty list gives 0 and ends the recursion.
  for (const ContentsLine& line : contents) count += 1 + CountLines(line.below);
  return count;
}

}  // namespace pack
