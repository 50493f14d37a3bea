#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// A picture control: the picture at its own size from the top-left corner,
// or stretched over the whole control.
class TImage : public TControl {
 public:
  const char* Kind() const override { return "Image"; }
  const TBitmap& Picture() const { return m_picture; }
  void SetPicture(const TBitmap& picture);
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool stretch);
  // With AutoSize the control takes the picture's size.
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool autoSize);

 private:
  void FitPicture();
  TBitmap m_picture;
  bool m_stretch = false;
  bool m_autoSize = false;
};

}  // namespace platform::ui
