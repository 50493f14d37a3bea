/*
 * Shows a bitmap and, with auto size on, resizes the control to it while keeping its top left
 * corner; a new picture refits, a stretch change only notifies.
 */
#include "platform/ui/Image.h"

namespace platform::ui {

void TImage::SetPicture(const TBitmap& picture) {
  m_picture = picture;
  Notify(TChange::Picture);
  FitPicture();
}

void TImage::SetStretch(bool stretch) {
  m_stretch = stretch;
  Notify(TChange::Picture);
}

void TImage::SetAutoSize(bool autoSize) {
  m_autoSize = autoSize;
  FitPicture();
}

void TImage::FitPicture() {
  // An empty picture leaves the control's size alone.
  if (m_autoSize && !m_picture.Empty()) SetBounds(Left(), Top(), m_picture.Width(), m_picture.Height());
}

}  // namespace platform::ui
