#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/Control.h"

namespace platform::ui {

enum class TButtonLayout { blGlyphLeft, blGlyphTop };

// A flat tool button that draws a glyph above its caption, both centred;
// the glyph's bottom-left colour shows the parent's background.
class TSpeedButton : public TControl {
 public:
  TSpeedButton();
  const char* Kind() const override { return "SpeedButton"; }

  bool Flat() const { return m_flat; }
  void SetFlat(bool flat);
  TButtonLayout Layout() const { return m_layout; }
  void SetLayout(TButtonLayout layout);
  const TBitmap& Glyph() const { return m_glyph; }
  void SetGlyph(const TBitmap& glyph);
  // The glyph as drawn: transparent where it has its bottom-left colour.
  TBitmap DrawnGlyph() const { return m_glyph.WithTransparentColor(); }

 private:
  bool m_flat = true;
  TButtonLayout m_layout = TButtonLayout::blGlyphTop;
  TBitmap m_glyph;
};

}  // namespace platform::ui
