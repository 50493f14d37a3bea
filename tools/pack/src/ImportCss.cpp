/*
 * Copies a style sheet through unchanged, except that the references in url(...) and in a quoted
 * @import go to a caller's function, which may replace them. A single cursor walks the text once
 * and whatever it passes is appended to the output, so syntax the scan does not know survives as
 * it stands. Comments and other strings are stepped over whole, which keeps a url( inside them
 * from being taken for a reference.
 */
#include "pack/ImportCss.h"

#include <cctype>

namespace pack {

namespace {

bool IsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Bytes from 0x80 up count as name characters, so a UTF-8 letter right before "url(" makes it the
// tail of a longer name.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The word must be given in lower case, since only the text's side is lowered.
bool MatchesWordAt(const std::string& text, std::size_t at, const char* word) {
  for (std::size_t i = 0; word[i]; ++i) {
    if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
      return false;
  }
  return true;
}

// The end of the quoted string that opens at `at` (just past its closing
// quote, or the text's end when it is not closed); a backslash escapes the
// next character.
std::size_t StringEnd(const std::string& text, std::size_t at) {
  const char quote = text[at];
  std::size_t i = at + 1;
  while (i < text.size() && text[i] != quote && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
  // Skipping two characters for a backslash that ends the text lands one past the end, hence the
  // min.
  return i < text.size() && text[i] == quote ? i + 1 : std::min(i, text.size());
}

// Good for one Run, which moves the output away. The text and the rewriter are held by reference
// and must outlive the object.
class CssRewrite {
 public:
  CssRewrite(const std::string& css, const ReferenceRewriter& rewrite) : m_css(css), m_rewrite(rewrite) {}

  std::string Run() {
    while (m_at < m_css.size()) {
      const char c = m_css[m_at];
      if (c == '/' && m_at + 1 < m_css.size() && m_css[m_at + 1] == '*') {
        // The search starts after the two opening characters, so their star cannot also serve as
        // the closing one. An unclosed comment takes the rest of the text.
        const std::size_t close = m_css.find("*/", m_at + 2);
        CopyTo(close == std::string::npos ? m_css.size() : close + 2);
      } else if (c == '"' || c == '\'') {
        CopyTo(StringEnd(m_css, m_at));
      } else if (c == '@' && MatchesWordAt(m_css, m_at + 1, "import") && !NameCharAt(m_at + 7)) {
        CopyTo(m_at + 7);
        SkipSpaces();
        // Without a quote here, as in @import url(a.css), the next turn of the loop finds the url(
        // and handles it.
        if (m_at < m_css.size() && (m_css[m_at] == '"' || m_css[m_at] == '\'')) RewriteQuoted();
      } else if ((c == 'u' || c == 'U') && MatchesWordAt(m_css, m_at, "url(") &&
                 (m_at == 0 || !IsNameChar(m_css[m_at - 1]))) {
        CopyTo(m_at + 4);
        SkipSpaces();
        if (m_at < m_css.size() && (m_css[m_at] == '"' || m_css[m_at] == '\'')) {
          RewriteQuoted();
        } else {
          // An unquoted reference ends at a space or ")". For "url()" it is empty, and the
          // rewriter is still asked.
          std::size_t end = m_at;
          while (end < m_css.size() && m_css[end] != ')' && !IsCssSpace(m_css[end])) ++end;
          Emit(m_css.substr(m_at, end - m_at));
          m_at = end;
        }
      } else {
        CopyTo(m_at + 1);
      }
    }
    return std::move(m_out);
  }

 private:
  bool NameCharAt(std::size_t at) const { return at < m_css.size() && IsNameChar(m_css[at]); }

  void CopyTo(std::size_t end) {
    m_out.append(m_css, m_at, end - m_at);
    m_at = end;
  }

  void SkipSpaces() {
    std::size_t end = m_at;
    while (end < m_css.size() && IsCssSpace(m_css[end])) ++end;
    CopyTo(end);
  }

  // A quoted reference at m_at: only its inside is rewritten.
  void RewriteQuoted() {
    const std::size_t end = StringEnd(m_css, m_at);
    // The length test keeps a lone quote at the end of the text from counting as its own closing
    // quote.
    const bool closed = end - m_at >= 2 && m_css[end - 1] == m_css[m_at];
    m_out += m_css[m_at];
    const std::size_t inside = m_at + 1;
    m_at = inside;
    Emit(m_css.substr(inside, (closed ? end - 1 : end) - inside));
    m_at = end;
    if (closed) m_out += m_css[end - 1];
  }

  // No value from the rewriter means the reference stays as written.
  void Emit(const std::string& reference) {
    const std::optional<std::string> rewritten = m_rewrite(reference);
    m_out += rewritten ? *rewritten : reference;
  }

  const std::string& m_css;
  const ReferenceRewriter& m_rewrite;
  std::size_t m_at = 0;
  std::string m_out;
};

}  // namespace

std::string RewriteCssReferences(const std::string& css, const ReferenceRewriter& rewrite) {
  return CssRewrite(css, rewrite).Run();
}

}  // namespace pack
