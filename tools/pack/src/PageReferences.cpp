/*
 * Collects the addresses that a page or style sheet refers to, choosing the method by the
 * extension of the entry's name. Style sheets are read here in one forward pass, and their
 * references come back as written, in order, duplicates included. HTML is handed to
 * HtmlReferences, or gives an empty list when no HTML parser is available; other names give an
 * empty list too.
 */
#include "pack/PageReferences.h"

#include <cctype>

#include "platform/system/Text.h"

namespace pack {

namespace {

// A dot counts only after the last slash or backslash: "x.y/page" has no extension, "x/page.htm"
// gives ".HTM". The result is in capitals, so compare it with capitals.
std::string Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return platform::system::UpperCaseAscii(name.substr(dot));
}

// Only text is lowered, so word must be in small letters. at must not exceed text.size(), or the
// subtraction wraps round.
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

// Comments are tested first, so a url( inside one is not taken. An unclosed comment, bracket or
// quote ends the scan and keeps what was found before it.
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

}  // namespace

bool IsHtmlName(std::string_view name) {
  const std::string extension = Extension(name);
  return extension == ".HTM" || extension == ".HTML" || extension == ".XHTML" || extension == ".XHT";
}

bool IsStyleSheetName(std::string_view name) { return Extension(name) == ".CSS"; }

std::vector<std::string> StyleSheetReferences(std::string_view sheet) {
  std::vector<std::string> references;
  AddStyleReferences(sheet, references);
  return references;
}

std::vector<std::string> EntryReferences(std::string_view name, std::string_view content) {
  if (IsHtmlName(name)) return HtmlParserAvailable() ? HtmlReferences(content) : std::vector<std::string>();
  if (IsStyleSheetName(name)) return StyleSheetReferences(content);
  return {};
}

}  // namespace pack
