/*
 * Replaces byte strings inside texts and compares 8-bit texts without regard to letter case. The
 * comparison widens both texts to code points and folds them one by one. Its locale is chosen on
 * first use and kept for the rest of the run.
 */
#include "ReaderText.h"

#include <locale>
#include <stdexcept>

#include "platform/system/CodePage.h"

namespace Unit1 {

namespace {

// The user's locale when it can be made, else one that folds every
// Unicode letter, else the classic one (which folds only A to Z).
const std::locale& FoldingLocale() {
  static const std::locale locale = [] {
    for (const char* name : {"", "C.UTF-8"}) {
      try {
        std::locale candidate(name);
        // A locale can be made and still fold only A to Z, as "C" does, hence this probe; a name
        // that cannot be made throws, and the next is tried.
        if (std::use_facet<std::ctype<wchar_t>>(candidate).tolower(L'\u00C4') == L'\u00E4') return candidate;
      } catch (const std::runtime_error&) {
      }
    }
    return std::locale::classic();
  }();
  return locale;
}

// UTF-16 to code points; a lone surrogate stays as its own unit.
std::u32string CodePoints(const std::u16string& text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

}  // namespace

std::string RemoveAll(std::string_view text, std::string_view what) { return ReplaceAll(text, what, ""); }

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  // An empty what would match without moving from on, and the loop would never end.
  if (what.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
    result.append(text, from, at - from);
    result.append(with);
    // Text put in is not searched again: "aaa" with "aa" replaced by "a" gives "aa".
    from = at + what.size();
  }
  result.append(text, from, std::string_view::npos);
  return result;
}

bool SameTextLocale(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::u32string left = CodePoints(platform::system::AnsiToWide(a));
  const std::u32string right = CodePoints(platform::system::AnsiToWide(b));
  // Folding maps one character to one, so texts of unequal length cannot match.
  if (left.size() != right.size()) return false;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(FoldingLocale());
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto l = static_cast<wchar_t>(left[i]);
    const auto r = static_cast<wchar_t>(right[i]);
    if (l != r && ctype.tolower(l) != ctype.tolower(r)) return false;
  }
  return true;
}

}  // namespace Unit1
