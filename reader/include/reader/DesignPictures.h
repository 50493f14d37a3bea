#pragma once

#include "platform/ui/Bitmap.h"

namespace Unit1 {

// The pictures the toolbar shows when the book brings none: a glyph for each
// of the nine buttons (n from 1 to 9) and the 200 by 48 logo. Each is drawn
// on a background of its own bottom-left colour, which the button shows as
// transparent.
platform::ui::TBitmap DesignGlyph(int n);
platform::ui::TBitmap DesignLogo();

}  // namespace Unit1
