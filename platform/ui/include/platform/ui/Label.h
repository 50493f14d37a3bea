#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

// A line of text; with AutoSize (the default) it is as wide as its text.
class TLabel : public TControl {
 public:
  TLabel();
  const char* Kind() const override { return "Label"; }
  void SetCaption(const std::string& caption) override;
  void SetFont(const TFont& font) override;
  bool AutoSize() const { return m_autoSize; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool transparent);

 private:
  void FitText();
  bool m_autoSize = true;
  bool m_transparent = true;
};

}  // namespace platform::ui
