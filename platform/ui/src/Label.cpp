/*
 * Sizes itself to its caption when auto size is on, refitting after each caption, font or auto
 * size change.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Application.h"

namespace platform::ui {

TLabel::TLabel() { SetBounds(0, 0, 0, 13); }

void TLabel::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
  FitText();
}

void TLabel::SetFont(const TFont& font) {
  TControl::SetFont(font);
  FitText();
}

void TLabel::SetAutoSize(bool autoSize) {
  m_autoSize = autoSize;
  FitText();
}

void TLabel::SetTransparent(bool transparent) {
  m_transparent = transparent;
  Notify(TChange::Color);
}

void TLabel::FitText() {
  // Without an application the old size stays. Otherwise a font height of 11 gives a label 13
  // high.
  if (!m_autoSize || !HasApplication()) return;
  SetBounds(Left(), Top(), TextWidth(Caption()), Font().Height + 2);
}

}  // namespace platform::ui
