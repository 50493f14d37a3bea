/*
 * A container control with an outer bevel, raised unless set otherwise; its children come from
 * TWinControl.
 */
#pragma once

#include "platform/ui/Control.h"

namespace platform::ui {

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  const char* Kind() const override { return "Panel"; }
  TBevelCut BevelOuter() const { return m_bevelOuter; }
  void SetBevelOuter(TBevelCut bevel);

 private:
  TBevelCut m_bevelOuter = TBevelCut::bvRaised;
};

}  // namespace platform::ui
