/*
 * Holds a small button's look; flat and layout changes notify as style, a new glyph as picture.
 */
#include "platform/ui/SpeedButton.h"

namespace platform::ui {

TSpeedButton::TSpeedButton() { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetFlat(bool flat) {
  m_flat = flat;
  Notify(TChange::Style);
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  m_layout = layout;
  Notify(TChange::Style);
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  m_glyph = glyph;
  Notify(TChange::Picture);
}

}  // namespace platform::ui
