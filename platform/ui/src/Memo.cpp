/*
 * Stores text as separate lines and joins them on request; each change of lines or style is
 * followed by Notify.
 */
#include "platform/ui/Memo.h"

namespace platform::ui {

TMemo::TMemo() {
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
}

void TMemo::Add(const std::string& line) {
  m_lines.push_back(line);
  Notify(TChange::Text);
}

void TMemo::Clear() {
  m_lines.clear();
  Notify(TChange::Text);
}

// Line breaks go only between lines: "a" and "b" give "a\nb". No lines and one blank line both
// give an empty string.
std::string TMemo::Text() const {
  std::string text;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += m_lines[i];
  }
  return text;
}

void TMemo::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  Notify(TChange::Style);
}

void TMemo::SetAlignment(TAlignment alignment) {
  m_alignment = alignment;
  Notify(TChange::Style);
}

void TMemo::SetBordered(bool bordered) {
  m_bordered = bordered;
  Notify(TChange::Style);
}

void TMemo::SetVerticalScrollBar(bool on) {
  m_vscroll = on;
  Notify(TChange::Style);
}

}  // namespace platform::ui
