#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

enum class TBevelShape { bsBox, bsTopLine };

// A sunken line or box that separates groups of controls.
class TBevel : public TControl {
 public:
  const char* Kind() const override { return "Bevel"; }
  TBevelShape Shape() const { return m_shape; }
  void SetShape(TBevelShape shape);

 private:
  TBevelShape m_shape = TBevelShape::bsTopLine;
};

}  // namespace platform::ui
